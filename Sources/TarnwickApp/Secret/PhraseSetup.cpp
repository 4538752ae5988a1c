#include "TarnwickApp/Secret/PhraseSetup.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickCore/Secrets/SecretText.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int spacing = 12;

} // namespace

PhraseSetup::PhraseSetup(Model& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    title_ =
        textLabel(tarnwick::font(TextStyle::title2, QFont::DemiBold), Theme::text(), false, this);
    markAsHeading(title_);
    explanation_ = textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false, this);
    phrase_ = new SecureField(this);
    phrase_->setObjectName(QStringLiteral("phrase"));
    rule_ = textLabel(tarnwick::font(TextStyle::callout), toneColor(Tone::warning), false, this);
    rule_->setObjectName(QStringLiteral("phraseRule"));
    save_ = new PrimaryButton(QString(), this);
    save_->setObjectName(QStringLiteral("savePhrase"));
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(phrase_, &QLineEdit::returnPressed, this, [this] { save(); });
    for (QWidget* item : {static_cast<QWidget*>(title_), static_cast<QWidget*>(explanation_),
                          static_cast<QWidget*>(phrase_), static_cast<QWidget*>(rule_)})
        layout->addWidget(item);
    layout->addWidget(save_, 0, Qt::AlignLeft);
}

void PhraseSetup::render() {
    const Lookup lookup{model_.languageCode()};
    title_->setText(lookup.plain(QStringLiteral("Set your phrase")));
    explanation_->setText(lookup.plain(
        QStringLiteral("Choose a short phrase only you know. Every genuine secret prompt shows "
                       "it, so a window without it is not Tarnwick's.")));
    phrase_->setTitle(lookup.plain(QStringLiteral("Your phrase")));
    rule_->setText(lookup.plain(QStringLiteral("A phrase is 3 to 64 characters on one line.")));
    rule_->setVisible(refused_);
    phrase_->setProblem(refused_ ? rule_->text() : QString());
    save_->setText(lookup.plain(QStringLiteral("Save phrase")));
}

void PhraseSetup::reset() {
    phrase_->wipe();
    refused_ = false;
    render();
}

QCoro::Task<> PhraseSetup::save() {
    // A saved phrase turns the model's stage, and with it the window, to the request form. Only
    // the rule refuses: a second click while a save runs does not.
    const QPointer<PhraseSetup> self(this);
    const QString typed = phrase_->text();
    const bool saved = co_await model_.savePhrase(typed);
    if (!self)
        co_return;
    refused_ = !saved && !Phrase::normalized(typed);
    if (saved)
        phrase_->wipe();
    // The same refusal again is heard again: the rule leaves the description and comes back.
    phrase_->setProblem(QString());
    render();
}

} // namespace tarnwick
