#include "TarnwickApp/Pairing/PairingView.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int padding = 28;
constexpr int keySpacing = 6;
constexpr int buttonSpacing = 10;
constexpr int spaceAboveButtons = 8;
constexpr qreal codePoints = 44;
constexpr qreal codeLetterSpacing = 8;

using Kind = CeremonyScreen::State::Kind;

// Whether two action lists need the same buttons; only the enabled states may differ.
bool sameButtons(const QList<PairingAction>& a, const QList<PairingAction>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PairingAction& x, const PairingAction& y) {
                          return x.label == y.label && x.op == y.op && x.role == y.role &&
                                 x.prominent == y.prominent;
                      });
}

} // namespace

PairingView::PairingView(Model& model, QWidget* parent)
    : QWidget(parent), model_(model), polling_(model) {
    build();
    for (auto changed : {&Model::pairingChanged, &Model::pairingFailureChanged,
                         &Model::pairingBusyChanged, &Model::languageChanged})
        connect(&model_, changed, this, &PairingView::render);
    render();
}

void PairingView::build() {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::bg());
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(Theme::gap());
    banner_ = new Banner(this);
    layout->addWidget(banner_);
    progress_ = new BusyIndicator(this);
    progress_->setObjectName(QStringLiteral("progress"));
    layout->addWidget(progress_, 0, Qt::AlignLeft);
    layout->addWidget(buildScreen());
    layout->addStretch();
}

QWidget* PairingView::buildScreen() {
    screen_ = new QWidget(this);
    auto* screen = new QVBoxLayout(screen_);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(Theme::gap());
    const auto add = [&](const char* name, const QFont& font, const QColor& color,
                         bool selectable) {
        WrappingLabel* label = textLabel(font, color, selectable, screen_);
        label->setObjectName(QString::fromLatin1(name));
        screen->addWidget(label);
        return label;
    };
    title_ = add("title", tarnwick::font(TextStyle::title2, QFont::DemiBold), Theme::text(), false);
    markAsHeading(title_);
    body_ = add("body", tarnwick::font(TextStyle::body), Theme::muted(), true);
    QFont codeFont = fixedFont(codePoints, QFont::DemiBold, true);
    // Letter spacing is set in pixels; keep it in proportion to the code's size in points.
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing,
                              QFontInfo(codeFont).pixelSize() * codeLetterSpacing / codePoints);
    code_ = add("code", codeFont, Theme::text(), true);
    code_->setWordWrap(false);
    keys_ = new QWidget(screen_);
    keys_->setObjectName(QStringLiteral("keys"));
    auto* keyRows = new QVBoxLayout(keys_);
    keyRows->setContentsMargins(0, 0, 0, 0);
    keyRows->setSpacing(keySpacing);
    screen->addWidget(keys_);
    fingerprint_ = add("fingerprint", tarnwick::font(TextStyle::callout), Theme::muted(), true);
    passkeyNotice_ =
        add("passkeyNotice", tarnwick::font(TextStyle::callout), toneColor(Tone::warning), false);
    reason_ = add("reason", tarnwick::font(TextStyle::caption), Theme::muted(), true);
    screen->addSpacing(spaceAboveButtons);
    buttonRow_ = new QHBoxLayout();
    buttonRow_->setSpacing(buttonSpacing);
    buttonRow_->addStretch();
    screen->addLayout(buttonRow_);
    return screen_;
}

void PairingView::render() {
    const std::optional<Failure>& failure = model_.pairingFailure();
    banner_->setVisible(failure.has_value());
    if (failure)
        banner_->set(Tone::negative, QStringLiteral("exclamationmark.triangle"),
                     model_.pairingMessage(*failure));
    const std::optional<CeremonyScreen>& screen = model_.pairing();
    progress_->setVisible(!screen);
    screen_->setVisible(screen.has_value());
    if (screen)
        renderScreen(*screen);
}

void PairingView::renderScreen(const CeremonyScreen& screen) {
    const Lookup lookup{model_.languageCode()};
    const Model::PairingText text = model_.pairingText(screen);
    title_->setText(text.title);
    body_->setText(text.body);

    const Kind kind = screen.state.kind();
    const bool showsCode = kind == Kind::codeShown || kind == Kind::passkey;
    code_->setVisible(screen.code && showsCode);
    code_->setText(screen.code.value_or(QString()));
    renderKeys(screen);
    fingerprint_->setVisible(screen.fingerprint && (showsCode || kind == Kind::confirmed));
    fingerprint_->setText(
        lookup.text(QStringLiteral("Network fingerprint: {fingerprint}"),
                    {{QStringLiteral("fingerprint"), screen.fingerprint.value_or(QString())}}));
    passkeyNotice_->setVisible(kind == Kind::passkey && !screen.canSign);
    passkeyNotice_->setText(lookup.plain(QStringLiteral(
        "Your passkey signs on the hub's page, which is not live yet. Nothing has been signed.")));
    reason_->setVisible(kind == Kind::refused && screen.reason);
    reason_->setText(lookup.text(QStringLiteral("Reason: {reason}"),
                                 {{QStringLiteral("reason"), screen.reason.value_or(QString())}}));
    renderButtons(model_.pairingActions(screen));
    // A person who only tabs meets the buttons, not the code above them: each says it.
    const QString described =
        code_->isVisibleTo(this)
            ? lookup.text(QStringLiteral("Code: {code}"), {{QStringLiteral("code"), code_->text()}})
            : QString();
    for (int i = 0; i + 1 < buttonRow_->count(); ++i)
        buttonRow_->itemAt(i)->widget()->setAccessibleDescription(described);
}

void PairingView::renderKeys(const CeremonyScreen& screen) {
    const bool shown = screen.state.kind() == Kind::passkey && !screen.keys.isEmpty();
    keys_->setVisible(shown);
    qDeleteAll(keys_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    if (!shown)
        return;
    for (const CeremonyScreen::Key& key : screen.keys) {
        WrappingLabel* row =
            textLabel(tarnwick::font(TextStyle::monospacedCaption), Theme::text(), true, keys_);
        row->setObjectName(key.kid);
        row->setText(key.kid + QStringLiteral("  ") + key.fingerprint);
        keys_->layout()->addWidget(row);
        row->show();
    }
}

void PairingView::renderButtons(const QList<PairingAction>& actions) {
    if (!sameButtons(actions, shownActions_)) {
        // A pressed button may still be on the stack: the old ones leave the window now and
        // are deleted later.
        while (buttonRow_->count() > 1) {
            QLayoutItem* item = buttonRow_->takeAt(0);
            item->widget()->setParent(nullptr);
            item->widget()->deleteLater();
            delete item;
        }
        int position = 0;
        for (const PairingAction& action : actions) {
            QPushButton* button = action.prominent
                                      ? static_cast<QPushButton*>(new PrimaryButton(action.label))
                                      : new SecondaryButton(action.label);
            button->setObjectName(action.op);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this,
                    [this, op = action.op, role = action.role] { model_.pairingStep(op, role); });
            buttonRow_->insertWidget(position++, button);
            button->show();
        }
        shownActions_ = actions;
    }
    for (qsizetype i = 0; i < actions.size(); ++i)
        buttonRow_->itemAt(int(i))->widget()->setEnabled(actions[i].enabled &&
                                                         !model_.pairingBusy());
    placeFocus();
}

// The window opens on a button once the step's buttons are there, ringed, and the focus comes
// back to one when the one it was on went with its step. A button that approves (the prominent
// one) gets it only when it stands alone, so a stray Space never confirms codes nobody compared.
void PairingView::placeFocus() {
    const QWidget* focus = window()->focusWidget();
    if (focus && isAncestorOf(focus) && focus->isVisibleTo(this) && focus->isEnabled())
        return;
    QWidget* first = nullptr;
    for (int i = 0; i + 1 < buttonRow_->count(); ++i) {
        QWidget* button = buttonRow_->itemAt(i)->widget();
        if (!button->isEnabled())
            continue;
        if (!shownActions_[i].prominent) {
            focusFromKeyboard(button);
            return;
        }
        first = first ? first : button;
    }
    if (first)
        focusFromKeyboard(first);
}

// Only opening and closing the window count; minimizing it does not stop the requests.
void PairingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        polling_.start();
}

void PairingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        polling_.stop();
}

} // namespace tarnwick
