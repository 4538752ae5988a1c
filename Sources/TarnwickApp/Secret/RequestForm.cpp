#include "TarnwickApp/Secret/RequestForm.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickCore/Secrets/SecretText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {
namespace {

constexpr int spacing = 12;
constexpr int columnSpacing = 14;
constexpr int rowSpacing = 6;
constexpr int buttonSpacing = 10;
constexpr int spaceAboveButtons = 8;

WrappingLabel* named(WrappingLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

RequestForm::RequestForm(Model& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    buildDetails();
    layout->addWidget(details_);

    phraseLine_ = named(textLabel(tarnwick::font(TextStyle::callout, QFont::DemiBold),
                                  toneColor(Tone::info), false, this),
                        "phraseLine");
    hideFromAccessibility(phraseLine_);
    warning_ = named(textLabel(tarnwick::font(TextStyle::caption), Theme::muted(), false, this),
                     "warning");
    key_ = new SecureField(this);
    key_->setObjectName(QStringLiteral("key"));
    connect(key_, &QLineEdit::textChanged, this, &RequestForm::renderKeyState);
    lineRule_ =
        named(textLabel(tarnwick::font(TextStyle::callout), toneColor(Tone::warning), false, this),
              "lineRule");
    vaultNote_ =
        named(textLabel(tarnwick::font(TextStyle::caption), Theme::muted(), false, this), "vault");
    for (QWidget* item :
         std::initializer_list<QWidget*>{phraseLine_, warning_, key_, lineRule_, vaultNote_})
        layout->addWidget(item);

    cancel_ = new SecondaryButton(QString(), false, this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    save_ = new PrimaryButton(QString(), this);
    save_->setObjectName(QStringLiteral("save"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(buttonSpacing);
    for (QPushButton* button : {cancel_, save_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addSpacing(spaceAboveButtons);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        key_->wipe();
        answer(std::nullopt);
    });
    connect(save_, &QPushButton::clicked, this, [this] { answer(key_->takeText()); });
}

void RequestForm::buildDetails() {
    details_ = new QScrollArea(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setFrameShape(QFrame::NoFrame);
    // The details scroll with the wheel; the keyboard goes to the key field as the window opens.
    details_->setFocusPolicy(Qt::NoFocus);
    details_->setWidgetResizable(true);
    details_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details_->viewport()->setAutoFillBackground(false);
    detailsContent_ = new QWidget();
    detailsContent_->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(detailsContent_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(spacing);
    heading_ =
        named(textLabel(tarnwick::font(TextStyle::title2, QFont::DemiBold), Theme::text(), false),
              "heading");
    markAsHeading(heading_);
    content->addWidget(heading_);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnStretch(1, 1);
    const auto row = [&](WrappingLabel*& label, WrappingLabel*& value, const char* name,
                         bool selectable) {
        label = textLabel(tarnwick::font(TextStyle::callout), Theme::muted(), false);
        label->setWordWrap(false);
        value = named(textLabel(tarnwick::font(TextStyle::body), Theme::text(), selectable), name);
        const int at = grid->rowCount();
        grid->addWidget(label, at, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, at, 1, Qt::AlignTop);
    };
    row(projectLabel_, project_, "project", true);
    row(slotLabel_, slot_, "slot", true);
    row(providerLabel_, provider_, "provider", false);
    row(whyLabel_, why_, "why", false);
    content->addLayout(grid);

    replaceWarning_ =
        named(textLabel(tarnwick::font(TextStyle::callout), toneColor(Tone::warning), false),
              "replaceWarning");
    content->addWidget(replaceWarning_);
    content->addStretch();
    details_->setWidget(detailsContent_);
}

void RequestForm::present(const SecretRequest& request, const QString& phrase) {
    request_ = request;
    phrase_ = phrase;
    render();
}

void RequestForm::render() {
    const Lookup lookup{model_.languageCode()};
    renderDetails();
    phraseLine_->setText(lookup.text(QStringLiteral("Your phrase: “{phrase}”"),
                                     {{QStringLiteral("phrase"), phrase_}}));
    const QString warning =
        lookup.plain(QStringLiteral("If this window does not show your phrase, it is not "
                                    "Tarnwick. Cancel it."));
    warning_->setText(warning);
    warning_->setAccessibleName(lookup.plain(QStringLiteral("Your phrase is shown on screen")) +
                                QStringLiteral(". ") + warning);
    key_->setTitle(lookup.plain(QStringLiteral("Paste the key")));
    lineRule_->setText(lookup.plain(QStringLiteral("The key must be one line.")));
    vaultNote_->setText(
        lookup.plain(QStringLiteral("It is stored in the vault, not in the agent's chat.")));
    cancel_->setText(lookup.plain(QStringLiteral("Cancel")));
    save_->setText(
        lookup.plain(request_.replaces ? QStringLiteral("Replace") : QStringLiteral("Save")));
    renderKeyState();
}

void RequestForm::renderDetails() {
    const Lookup lookup{model_.languageCode()};
    heading_->setText(lookup.text(QStringLiteral("{agent} asks for a key"),
                                  {{QStringLiteral("agent"), request_.agent}}));
    projectLabel_->setText(lookup.plain(QStringLiteral("Project")));
    project_->setText(request_.project);
    slotLabel_->setText(lookup.plain(QStringLiteral("Slot")));
    slot_->setText(request_.env + QStringLiteral(" / ") + request_.name);
    providerLabel_->setText(lookup.plain(QStringLiteral("Provider")));
    provider_->setText(request_.provider.value_or(QString()));
    providerLabel_->setVisible(request_.provider.has_value());
    provider_->setVisible(request_.provider.has_value());
    whyLabel_->setText(lookup.plain(QStringLiteral("Why")));
    why_->setText(QStringLiteral("“") + request_.reason + QStringLiteral("”"));
    replaceWarning_->setVisible(request_.replaces);
    replaceWarning_->setText(lookup.text(
        QStringLiteral("This slot already holds a value, last changed {when}. Saving replaces it; "
                       "the old value is archived."),
        {{QStringLiteral("when"), request_.lastChange.value_or(QStringLiteral("?"))}}));
    fitDetails();
}

void RequestForm::renderKeyState() {
    const std::optional<SecretValue::Problem> problem = SecretValue::problem(key_->text());
    lineRule_->setVisible(!key_->text().isEmpty() && problem == SecretValue::Problem::lineBreak);
    cancel_->setEnabled(!model_.secretBusy());
    save_->setEnabled(!model_.secretBusy() && !problem);
}

void RequestForm::wipe() {
    key_->wipe();
}

void RequestForm::focusKey() {
    key_->setFocus(Qt::OtherFocusReason);
}

void RequestForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitDetails();
}

// As tall as the details need at the present width, up to the height where they scroll.
void RequestForm::fitDetails() {
    const int needed = detailsContent_->layout()->totalHeightForWidth(details_->width());
    details_->setFixedHeight(std::min(detailsHeight, std::max(needed, 0)));
}

// The model wipes the key once the answer is sent.
void RequestForm::answer(std::optional<QString> value) {
    model_.answerSecret(request_, std::move(value));
}

} // namespace tarnwick
