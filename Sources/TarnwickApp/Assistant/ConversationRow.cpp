#include "TarnwickApp/Assistant/ConversationRow.h"

#include "TarnwickApp/Look/AccessibleState.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace tarnwick {
namespace {

constexpr int inset = 6;
constexpr int verticalPadding = 4;
constexpr int leadingPadding = 6;
constexpr int maximumLines = 2;

// The title laid out on at most two lines, the second cut short with an ellipsis.
QStringList titleLines(const QString& title, const QFont& font, int width) {
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            const QString rest = title.mid(line.textStart()).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

ConversationRow::ConversationRow(QString id, QString title, QWidget* parent)
    : QAbstractButton(parent), id_(std::move(id)), title_(std::move(title)) {
    // Kept apart from the button's text, which would read "&" as a shortcut mark.
    setFont(tarnwick::font(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title_);
    setAccessibleSelected(this, false);
    trackFocusRing(this);
}

void ConversationRow::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    setAccessibleSelected(this, selected);
    update();
}

QSize ConversationRow::sizeHint() const {
    return {200, heightForWidth(200)};
}

int ConversationRow::heightForWidth(int width) const {
    const int textWidth = textRect(QRect(0, 0, width, 0)).width();
    const qsizetype count = std::max<qsizetype>(titleLines(title_, font(), textWidth).size(), 1);
    return int(count) * fontMetrics().lineSpacing() + 2 * verticalPadding;
}

QRect ConversationRow::textRect(const QRect& bounds) const {
    return bounds.adjusted(inset + leadingPadding, verticalPadding, -inset - leadingPadding,
                           -verticalPadding);
}

void ConversationRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF background = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(background, 8, 8);
        painter.fillPath(shape, Theme::accentSoft());
        painter.save();
        painter.setClipPath(shape);
        const qreal leading = isLeftToRight() ? background.left() : background.right() - 2;
        painter.fillRect(QRectF(leading, background.top(), 2, background.height()), Theme::focus());
        painter.restore();
    }
    if (showsFocusRing(this))
        drawFocusRing(painter, background, 8);
    QColor color = Theme::text();
    if (!isEnabled())
        color = Theme::muted();
    painter.setPen(color);
    const QRect area = textRect(rect());
    const QStringList lines = titleLines(title_, font(), area.width());
    int y = area.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), fontMetrics().lineSpacing()),
                         Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += fontMetrics().lineSpacing();
    }
}

} // namespace tarnwick
