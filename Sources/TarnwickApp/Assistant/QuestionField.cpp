#include "TarnwickApp/Assistant/QuestionField.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace tarnwick {
namespace {
constexpr int fewestLines = 2;
constexpr int mostLines = 5;
} // namespace

QuestionField::QuestionField(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTextEdit::textChanged, this, [this] {
        fit();
        emit edited(text());
    });
    fit();
}

QString QuestionField::text() const {
    // The raw text keeps no-break spaces, which the plain-text form would turn into blanks.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    raw.replace(QChar::LineSeparator, u'\n');
    return raw;
}

void QuestionField::setText(const QString& text) {
    if (text == this->text())
        return;
    const QSignalBlocker quiet(this);
    setPlainText(text);
    moveCursor(QTextCursor::End);
    fit();
}

QSize QuestionField::sizeHint() const {
    const qreal content = document()->size().height();
    const int lineHeight = fontMetrics().lineSpacing();
    const int lines = std::clamp(int(std::ceil(content / lineHeight)), fewestLines, mostLines);
    return {QTextEdit::sizeHint().width(), heightFor(lines)};
}

QSize QuestionField::minimumSizeHint() const {
    return {QTextEdit::minimumSizeHint().width(), heightFor(fewestLines)};
}

int QuestionField::heightFor(int lines) const {
    const QMargins frame = contentsMargins() + viewportMargins();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) +
           frame.top() + frame.bottom();
}

void QuestionField::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fit();
}

void QuestionField::fit() {
    const int wanted = sizeHint().height();
    if (height() != wanted)
        setFixedHeight(wanted);
}

} // namespace tarnwick
