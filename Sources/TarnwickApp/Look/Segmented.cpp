#include "TarnwickApp/Look/Segmented.h"

#include "TarnwickApp/Look/AccessibleState.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickCore/Palette/Palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tarnwick {

namespace {

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("separator"));
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::borderStrong());
    line->setPalette(palette);
    return line;
}

// The buttons draw only their labels; the row paints the fills and the focus ring so that
// the rounded edge stays whole over them.
QString segmentSheet(bool selected) {
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                          " padding: 5px 14px; outline: none; }")
        .arg(selected ? Theme::onAccent().name() : Theme::text().name());
}

} // namespace

Segmented::Segmented(QList<Option> options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* row = new QHBoxLayout(this);
    // The edge is drawn inside the buttons' own area: the row is exactly their size.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype index = 0; index < options_.size(); ++index) {
        if (index > 0)
            row->addWidget(separator(this));
        auto* button = new QPushButton(options_[index].label, this);
        button->setCheckable(true);
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, index] {
            setSelection(options_[index].id);
            emit selectionChanged(selection_);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        // The row draws the focus ring, so it follows its buttons' focus.
        trackFocusRing(button);
        button->installEventFilter(this);
        buttons_.append(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
}

void Segmented::setSelection(const QString& id) {
    selection_ = id;
    restyle();
}

void Segmented::restyle() {
    for (qsizetype index = 0; index < buttons_.size(); ++index) {
        const bool selected = options_[index].id == selection_;
        QPushButton* button = buttons_[index];
        button->setChecked(selected);
        setAccessibleSelected(button, selected);
        button->setFont(
            tarnwick::font(TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(segmentSheet(selected));
    }
    update();
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(shape, Palette::radiusControl, Palette::radiusControl);
    painter.fillPath(outline, Theme::panel());
    for (const QPushButton* button : buttons_) {
        if (button->isChecked()) {
            painter.setClipPath(outline);
            painter.fillRect(button->geometry(), Theme::accent());
            painter.setClipping(false);
        }
    }
    painter.setPen(QPen(Theme::borderStrong(), 1.0));
    painter.drawPath(outline);
    for (const QPushButton* button : buttons_) {
        if (showsFocusRing(button)) {
            painter.setClipPath(outline);
            drawFocusRing(painter, button->geometry(), Palette::radiusControl);
        }
    }
}

bool Segmented::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
