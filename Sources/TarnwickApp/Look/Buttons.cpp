#include "TarnwickApp/Look/Buttons.h"

#include "TarnwickApp/Look/ButtonFace.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Hover.h"
#include "TarnwickApp/Look/TextStyle.h"

#include "TarnwickPlatform/DesktopMotion.h"

namespace tarnwick {

namespace {

std::optional<bool>& reduceMotionOverride() {
    static std::optional<bool> value;
    return value;
}

QSize paddedContent(const QPushButton* button, int horizontal, int vertical) {
    const QSize content = buttonContent(button);
    return {content.width() + 2 * horizontal, content.height() + 2 * vertical};
}

// The resting and the hovered face mixed by the hover's progress; a press shows the
// hovered face at once.
template <typename FaceOf>
ButtonFace currentFace(const QPushButton* button, const Hover* hover, FaceOf faceOf) {
    const bool enabled = button->isEnabled();
    const ButtonFace rest = faceOf(ButtonState{enabled, false, false});
    if (button->isDown())
        return faceOf(ButtonState{enabled, true, true});
    ButtonFace face = rest;
    face.fill = blend(rest.fill, faceOf(ButtonState{enabled, true, false}).fill, hover->progress());
    return face;
}

} // namespace

bool reduceMotion() {
    if (reduceMotionOverride())
        return *reduceMotionOverride();
    return DesktopMotion::shared().reduced();
}

void setReduceMotion(std::optional<bool> on) {
    reduceMotionOverride() = on;
}

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), hover_(new Hover(this)) {
    setFont(tarnwick::font(TextStyle::body, QFont::DemiBold));
    setAttribute(Qt::WA_Hover);
    trackFocusRing(this);
}

QSize PrimaryButton::sizeHint() const {
    return paddedContent(this, 14, 6);
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    drawButton(this, currentFace(this, hover_, primaryFace));
}

void PrimaryButton::enterEvent(QEnterEvent* event) {
    hover_->setHovering(true);
    QPushButton::enterEvent(event);
}

void PrimaryButton::leaveEvent(QEvent* event) {
    hover_->setHovering(false);
    QPushButton::leaveEvent(event);
}

SecondaryButton::SecondaryButton(const QString& text, bool destructive, QWidget* parent)
    : QPushButton(text, parent), destructive_(destructive), hover_(new Hover(this)) {
    setAttribute(Qt::WA_Hover);
    trackFocusRing(this);
}

void SecondaryButton::setDestructive(bool on) {
    destructive_ = on;
    update();
}

QSize SecondaryButton::sizeHint() const {
    return paddedContent(this, 12, 5);
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    const auto faceOf = [this](ButtonState state) { return secondaryFace(state, destructive_); };
    drawButton(this, currentFace(this, hover_, faceOf));
}

void SecondaryButton::enterEvent(QEnterEvent* event) {
    hover_->setHovering(true);
    QPushButton::enterEvent(event);
}

void SecondaryButton::leaveEvent(QEvent* event) {
    hover_->setHovering(false);
    QPushButton::leaveEvent(event);
}

} // namespace tarnwick
