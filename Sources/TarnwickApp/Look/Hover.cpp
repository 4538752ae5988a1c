#include "TarnwickApp/Look/Hover.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickPlatform/DesktopMotion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tarnwick {

Hover::Hover(QWidget* button)
    : QObject(button), button_(button), animation_(new QVariantAnimation(this)) {
    // Asks the desktop now, so that its answer is in before the first hover.
    DesktopMotion::shared();
    animation_->setDuration(Theme::hoverMilliseconds());
    animation_->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        button_->update();
    });
}

void Hover::setHovering(bool on) {
    if (on == hovering_)
        return;
    hovering_ = on;
    const qreal target = on ? 1.0 : 0.0;
    animation_->stop();
    if (reduceMotion()) {
        progress_ = target;
        button_->update();
        return;
    }
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

} // namespace tarnwick
