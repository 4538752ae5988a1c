#include "TarnwickApp/Settings/PhraseSettings.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickCore/Secrets/SecretText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tarnwick {

PhraseSettings::PhraseSettings(Model& model, QWidget* parent)
    : QWidget(parent), model_(model),
      title_(textLabel(tarnwick::font(TextStyle::callout), Theme::text(), false, this)),
      notice_(textLabel(tarnwick::font(TextStyle::caption), Theme::muted(), false, this)),
      form_(new QWidget(this)), field_(new SecureField(form_)),
      save_(new SecondaryButton(QString(), false, form_)),
      caption_(textLabel(tarnwick::font(TextStyle::caption), Theme::muted(), false, this)) {
    title_->setFont(tarnwick::font(TextStyle::callout, QFont::DemiBold));
    field_->installEventFilter(this);

    auto* row = new QHBoxLayout(form_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(field_, 1);
    row->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(notice_), form_,
                          static_cast<QWidget*>(caption_)})
        layout->addWidget(part);

    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(&model_, &Model::phraseStageChanged, this, &PhraseSettings::redraw);
    connect(&model_, &Model::languageCodeChanged, this, &PhraseSettings::redraw);
    redraw();
}

void PhraseSettings::redraw() {
    const Lookup lookup{model_.languageCode()};
    title_->setText(lookup.plain(QStringLiteral("Secret prompt phrase")));
    const SecretPromptStage::Kind stage = model_.phraseStage().kind();
    const bool unavailable = stage == SecretPromptStage::Kind::unavailable;
    notice_->setVisible(unavailable);
    form_->setVisible(!unavailable);
    caption_->setVisible(!unavailable);
    notice_->setText(lookup.plain(QStringLiteral(
        "This release of Project Tarnwick cannot keep your phrase yet, so it shows no secret "
        "prompt. Store a key yourself with vault.py put in your own shell.")));
    field_->setTitle(lookup.plain(QStringLiteral("Your phrase")));
    save_->setText(lookup.plain(QStringLiteral("Save phrase")));
    caption_->setText(lookup.plain(captionText(stage)));
    field_->setProblem(refused_ ? caption_->text() : QString());
}

QString PhraseSettings::captionText(SecretPromptStage::Kind stage) const {
    if (refused_)
        return QStringLiteral("A phrase is 3 to 64 characters on one line.");
    if (stage == SecretPromptStage::Kind::locked)
        return QStringLiteral(
            "Your keyring is locked. Saving your phrase asks your desktop to unlock it.");
    return QStringLiteral(
        "Every genuine secret prompt shows this phrase. It is kept in your desktop's keyring.");
}

// The store is read whenever the section comes into view, on a worker: a keyring call waits on
// the session bus, which must not hold up the window.
void PhraseSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_.readPhraseStage();
}

// A phrase typed and not saved goes with the window, as in the secret window.
void PhraseSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    field_->wipe();
    refused_ = false;
    redraw();
}

// Return in the phrase field saves the phrase, and only the phrase: the window's own default
// action, which saves the engine and workspace, does not see it.
bool PhraseSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            save();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A refused phrase stays in the field for the person to correct; a saved one leaves it. Only
// the rule refuses: a second click while a save runs, or a keyring that stays locked, does not.
QCoro::Task<> PhraseSettings::save() {
    const QPointer<PhraseSettings> self(this);
    const QString typed = field_->text();
    const bool saved = co_await model_.savePhrase(typed);
    if (!self)
        co_return;
    refused_ = !saved && !Phrase::normalized(typed);
    if (saved)
        field_->wipe();
    // The same refusal again is heard again: the rule leaves the description and comes back.
    field_->setProblem(QString());
    redraw();
}

} // namespace tarnwick
