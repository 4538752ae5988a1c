#include "TarnwickApp/Dashboard/PageDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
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

// As tall as its text up to half the screen; longer text scrolls.
class MessageArea final : public QScrollArea {
public:
    QSize sizeHint() const override {
        QSize hint = widget()->sizeHint();
        const int room = screen()->availableGeometry().height() / 2;
        if (hint.height() > room)
            hint = QSize(hint.width() + verticalScrollBar()->sizeHint().width(), room);
        return hint;
    }
    // Never taller than its text: a short message leaves no gap above the buttons.
    QSize minimumSizeHint() const override {
        const QSize hint = sizeHint();
        return {qMin(hint.width(), fontMetrics().averageCharWidth() * 20),
                qMin(hint.height(), fontMetrics().lineSpacing() * 3)};
    }
};

// The page's message shows as it stands, never read as markup, as a browser shows it.
QScrollArea* messageArea(const QString& message) {
    auto* label = new QLabel(message);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* area = new MessageArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(label);
    return area;
}

} // namespace

PageDialog::PageDialog(const QString& message, const std::optional<QString>& cancel,
                       const std::optional<QString>& field, QWidget* parent)
    : QDialog(parent) {
    auto* text = new QVBoxLayout;
    text->addWidget(messageArea(message));
    if (field) {
        field_ = new QLineEdit(*field);
        field_->setMinimumWidth(fieldWidth);
        text->addWidget(field_);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel(style()));
    row->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    if (cancel)
        buttons->addButton(*cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    if (field_)
        field_->setFocus();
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
