#include "TarnwickApp/Secret/SecretPromptView.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Secret/PhraseSetup.h"
#include "TarnwickApp/Secret/RequestForm.h"
#include "TarnwickApp/Secret/UnsharedWindow.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int padding = 28;

} // namespace

SecretPromptView::SecretPromptView(Model& model, QWidget* parent) : QWidget(parent), model_(model) {
    build();
    connect(&model_, &Model::secretRequestsChanged, this, &SecretPromptView::track);
    for (auto changed :
         {&Model::secretRequestsChanged, &Model::secretStageChanged, &Model::secretFailureChanged,
          &Model::secretBusyChanged, &Model::languageChanged})
        connect(&model_, changed, this, &SecretPromptView::render);
    render();
}

void SecretPromptView::build() {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::bg());
    setPalette(background);
    new UnsharedWindow(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(Theme::gap());
    banner_ = new Banner(this);
    unavailable_ = textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false, this);
    unavailable_->setObjectName(QStringLiteral("unavailable"));
    locked_ = textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false, this);
    locked_->setObjectName(QStringLiteral("locked"));
    phraseSetup_ = new PhraseSetup(model_, this);
    phraseSetup_->setObjectName(QStringLiteral("phraseSetup"));
    form_ = new RequestForm(model_, this);
    form_->setObjectName(QStringLiteral("requestForm"));
    for (QWidget* item : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(unavailable_),
                          static_cast<QWidget*>(locked_), static_cast<QWidget*>(phraseSetup_),
                          static_cast<QWidget*>(form_), buildEmpty()})
        layout->addWidget(item);
    layout->addStretch();
}

QWidget* SecretPromptView::buildEmpty() {
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("empty"));
    auto* layout = new QVBoxLayout(empty_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap());
    emptyText_ = textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false, empty_);
    close_ = new SecondaryButton(QString(), false, empty_);
    close_->setObjectName(QStringLiteral("close"));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
    layout->addWidget(emptyText_);
    layout->addWidget(close_, 0, Qt::AlignLeft);
    return empty_;
}

void SecretPromptView::render() {
    const Lookup lookup{model_.languageCode()};
    const std::optional<Failure>& failure = model_.secretFailure();
    banner_->setVisible(failure.has_value());
    if (failure)
        banner_->set(Tone::negative, QStringLiteral("exclamationmark.triangle"),
                     model_.secretMessage(*failure));

    const SecretPromptStage& stage = model_.secretStage();
    using Kind = SecretPromptStage::Kind;
    const bool prompt = stage.kind() == Kind::prompt;
    const bool pending = !model_.secretRequests().isEmpty();
    unavailable_->setVisible(stage.kind() == Kind::unavailable);
    unavailable_->setText(lookup.plain(
        QStringLiteral("This release of Project Tarnwick cannot keep your phrase yet, so it shows "
                       "no secret prompt. Store a key yourself with vault.py put in your own "
                       "shell.")));
    locked_->setVisible(stage.kind() == Kind::locked);
    locked_->setText(lookup.plain(
        QStringLiteral("Your keyring is locked, so this window cannot show your phrase and takes "
                       "no key. Unlock the keyring, for example by saving your phrase in "
                       "Settings, and the request appears here.")));
    phraseSetup_->setVisible(stage.kind() == Kind::needsPhrase);
    phraseSetup_->render();
    form_->setVisible(prompt && pending);
    if (prompt && pending)
        form_->present(model_.secretRequests().first(), stage.phrase());
    empty_->setVisible(prompt && !pending);
    emptyText_->setText(lookup.plain(QStringLiteral("This request is no longer waiting.")));
    close_->setText(lookup.plain(QStringLiteral("Close")));

    const bool phraseSaved = shownStage_ == Kind::needsPhrase && prompt;
    shownStage_ = stage.kind();
    if (phraseSaved && pending)
        form_->focusKey();
    else if (phraseSaved)
        close_->setFocus(Qt::OtherFocusReason);
}

void SecretPromptView::track() {
    if (!appeared_)
        return;
    const std::optional<QString> current = firstId();
    if (current == shownId_)
        return;
    form_->wipe();
    const bool lastWentAway = shownId_ && !current;
    shownId_ = current;
    if (lastWentAway)
        window()->close();
}

std::optional<QString> SecretPromptView::firstId() const {
    const QList<SecretRequest>& requests = model_.secretRequests();
    if (requests.isEmpty())
        return std::nullopt;
    return requests.first().requestId;
}

// A window brought back from the taskbar shows the same request as before.
void SecretPromptView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    appeared_ = true;
    shownId_ = firstId();
}

// Whatever was typed goes with the window; the next opening starts afresh.
void SecretPromptView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    appeared_ = false;
    form_->wipe();
    phraseSetup_->reset();
}

} // namespace tarnwick
