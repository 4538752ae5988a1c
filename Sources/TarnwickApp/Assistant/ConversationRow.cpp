#include "TarnwickApp/Assistant/ConversationRow.h"

#include "TarnwickApp/Look/AccessibleState.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/StyledText.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

namespace tarnwick {
namespace {

constexpr int inset = 6;
constexpr int verticalPadding = 4;
constexpr int leadingPadding = 6;
constexpr int maximumLines = 2;

struct TitleLine {
    QString text;
    Qt::LayoutDirection direction;
};

// The title laid out on at most two lines, the second cut short with an ellipsis; each line of
// the title a paragraph that reads in its own direction.
QList<TitleLine> titleLines(const QString& title, const QFont& font, int width) {
    const StyledText paragraphs = plainStyledText(title);
    const QStringView text(paragraphs.text);
    QList<TitleLine> lines;
    for (qsizetype start = 0; start <= text.size() && lines.size() < maximumLines;) {
        const int end = paragraphs.paragraphAround(int(start)).end;
        const Qt::LayoutDirection direction = paragraphs.directionAt(int(start));
        QTextLayout layout(text.mid(start, end - start).toString(), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qsizetype at = start + line.textStart();
            if (lines.size() == maximumLines - 1) {
                const QString rest = text.mid(at).toString().replace(QChar::LineSeparator, u' ');
                lines.append(
                    {QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width),
                     direction});
                break;
            }
            lines.append({text.mid(at, line.textLength()).trimmed().toString(), direction});
        }
        layout.endLayout();
        start = end + 1;
    }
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
    int y = area.top();
    for (const TitleLine& line : titleLines(title_, font(), area.width())) {
        QTextOption option(QStyle::visualAlignment(line.direction, Qt::AlignLeft) |
                           Qt::AlignVCenter);
        option.setTextDirection(line.direction);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(area.left(), y, area.width(), fontMetrics().lineSpacing()),
                         line.text, option);
        y += fontMetrics().lineSpacing();
    }
}

} // namespace tarnwick
