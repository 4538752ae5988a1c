#include "TarnwickApp/Dashboard/PageDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// "OK" stays as written in every language; only Cancel is looked up.
const QString ok = QStringLiteral("OK");
// As wide as a prompt's field.
constexpr int fieldWidth = 320;

QLabel* iconLabel(const QStyle* style) {
    auto* label = new QLabel;
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    label->setPixmap(style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// The page's message as it stands, never read as markup, as a browser shows it: as wide as its
// longest line up to a comfortable measure and as tall as its text up to half the screen. A
// longer text scrolls, and a line wider than the measure wraps, inside a word where it must, so
// every character can be read.
class MessageView final : public QPlainTextEdit {
public:
    explicit MessageView(const QString& message) : QPlainTextEdit(message) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        hint_ = measure(message);
    }
    QSize sizeHint() const override { return hint_; }
    // Never taller than its text: a short message leaves no gap above the buttons.
    QSize minimumSizeHint() const override {
        return {qMin(hint_.width(), fontMetrics().averageCharWidth() * 20),
                qMin(hint_.height(), fontMetrics().lineSpacing() * 3)};
    }

private:
    // Measures only as many lines as fill the room, and a very long line by its length: the
    // size costs no more than what shows.
    QSize measure(const QString& message) const {
        const QFontMetrics metrics = fontMetrics();
        const int measureWidth = metrics.averageCharWidth() * 70;
        const int room = screen()->availableGeometry().height() / 2;
        int width = 0;
        int lines = 0;
        for (const QStringView line : QStringView(message).split(QLatin1Char('\n'))) {
            const int advance = line.size() > longLine
                                    ? int(line.size()) * metrics.averageCharWidth()
                                    : metrics.horizontalAdvance(line.toString());
            width = qMax(width, qMin(advance, measureWidth));
            lines += qMax(1, (advance + measureWidth - 1) / measureWidth);
            if (lines * metrics.lineSpacing() > room)
                break;
        }
        const int scrollBar = verticalScrollBar()->sizeHint().width();
        const int height = lines * metrics.lineSpacing() + metrics.descent();
        if (height > room)
            return {width + scrollBar, room};
        return {width + metrics.averageCharWidth(), height};
    }

    static constexpr qsizetype longLine = 1'000;
    QSize hint_;
};

} // namespace

PageDialog::PageDialog(const QString& message, const std::optional<QString>& cancel,
                       const std::optional<QString>& field, QWidget* parent)
    : QDialog(parent) {
    auto* text = new QVBoxLayout;
    text->addWidget(new MessageView(message));
    if (field) {
        field_ = new QLineEdit(*field);
        field_->setMinimumWidth(fieldWidth);
        text->addWidget(field_);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel(style()));
    row->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* accept = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    if (cancel)
        buttons->addButton(*cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    // The keys answer it at once: the prompt's field, or the buttons.
    if (field_)
        field_->setFocus();
    else
        accept->setFocus();
}

QString PageDialog::fieldText() const {
    return field_ ? field_->text() : QString();
}

// Never taller than the screen it opens on: a long message scrolls inside.
void PageDialog::showEvent(QShowEvent* event) {
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    if (const QScreen* screen = anchor->screen())
        setMaximumHeight(screen->availableGeometry().height());
    QDialog::showEvent(event);
}

} // namespace tarnwick
