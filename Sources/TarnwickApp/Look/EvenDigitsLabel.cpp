#include "TarnwickApp/Look/EvenDigitsLabel.h"

#include <QPainter>

#include <algorithm>

namespace tarnwick {
namespace {

bool isDigit(QChar character) {
    return character >= u'0' && character <= u'9';
}

int widestDigit(const QFontMetrics& metrics) {
    int widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

EvenDigitsLabel::EvenDigitsLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

template <typename Draw> int EvenDigitsLabel::lay(Draw draw) const {
    const QFontMetrics metrics = fontMetrics();
    const int cell = widestDigit(metrics);
    const QString shown = text();
    int x = 0;
    qsizetype start = 0;
    while (start < shown.size()) {
        qsizetype end = start + 1;
        const bool digit = isDigit(shown[start]);
        while (!digit && end < shown.size() && !isDigit(shown[end]))
            ++end;
        const QString run = shown.mid(start, end - start);
        const int width = digit ? cell : metrics.horizontalAdvance(run);
        draw(run, x, width);
        x += width;
        start = end;
    }
    return x;
}

QSize EvenDigitsLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = lay([](const QString&, int, int) {});
    return {width + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void EvenDigitsLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    lay([&](const QString& run, int x, int width) {
        painter.drawText(QRect(area.left() + x, area.top(), width, area.height()),
                         Qt::AlignCenter | Qt::TextSingleLine, run);
    });
}

} // namespace tarnwick
