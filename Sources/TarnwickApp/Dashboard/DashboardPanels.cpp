#include "TarnwickApp/Dashboard/DashboardPanels.h"

#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int symbolSize = 40;
constexpr int textWidth = 560;

// The frame of every panel: its content centred between flexible space, on the window's
// background, across the whole width. Returns the content's column.
QVBoxLayout* placeholder(QWidget* panel) {
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Theme::bg());
    panel->setPalette(palette);
    auto* outer = new QVBoxLayout(panel);
    outer->addStretch();
    // Texts wrap at the panel's text width and are centred in it. The row between flexible
    // space asks the texts for their height at that width, not at the panel's.
    auto* body = new QWidget();
    body->setFixedWidth(textWidth);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(body);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    auto* column = new QVBoxLayout(body);
    column->setSpacing(14);
    return column;
}

QLabel* symbolLabel(const QString& name, const QColor& tint) {
    auto* label = new QLabel();
    label->setPixmap(tarnwick::symbol(name, tint).pixmap(symbolSize, symbolSize));
    label->setAlignment(Qt::AlignCenter);
    hideFromAccessibility(label);
    return label;
}

WrappingLabel* titleLabel() {
    auto* label = textLabel(tarnwick::font(TextStyle::title2, QFont::Bold), Theme::text(), false);
    label->setAlignment(Qt::AlignCenter);
    markAsHeading(label);
    return label;
}

WrappingLabel* centredText(WrappingLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// An engine message, with its bullets and emphasis and never a link.
WrappingLabel* messageLabel(const QFont& font, const QColor& colour) {
    return centredText(textLabel(font, colour, true));
}

QHBoxLayout* buttonRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout();
    row->setSpacing(Theme::gap() / 2);
    row->setAlignment(Qt::AlignHCenter);
    column->addLayout(row);
    return row;
}

QString failureMessage(const Model& model) {
    const std::optional<Failure>& failure = model.dashboardFailure();
    return failure ? model.message(failure->code, failure->detail) : QString();
}

} // namespace

CheckingPanel::CheckingPanel(Model& model, QWidget* parent)
    : QWidget(parent), model_(model),
      label_(textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false)) {
    QVBoxLayout* column = placeholder(this);
    column->addWidget(new BusyIndicator(), 0, Qt::AlignHCenter);
    column->addWidget(centredText(label_));
    redraw();
}

void CheckingPanel::redraw() {
    label_->setText(Lookup{model_.languageCode()}.plain(QStringLiteral("Opening the dashboard…")));
}

NotBuiltPanel::NotBuiltPanel(Model& model, QWidget* parent)
    : QWidget(parent), model_(model), title_(titleLabel()),
      note_(centredText(textLabel(tarnwick::font(TextStyle::body), Theme::muted(), false))),
      portBusy_(centredText(
          textLabel(tarnwick::font(TextStyle::callout), toneColor(Tone::warning), false))),
      build_(new PrimaryButton()), progress_(new BusyIndicator()),
      failure_(messageLabel(tarnwick::font(TextStyle::callout), toneColor(Tone::negative))) {
    QVBoxLayout* column = placeholder(this);
    column->addWidget(symbolLabel(QStringLiteral("square.grid.2x2"), Theme::muted()));
    column->addWidget(title_);
    column->addWidget(note_);
    column->addWidget(portBusy_);
    QHBoxLayout* row = buttonRow(column);
    row->addWidget(build_);
    row->addWidget(progress_);
    column->addWidget(failure_);
    connect(build_, &QPushButton::clicked, this,
            [this] { model_.dashboardAction(QStringLiteral("build"), Model::buildTimeout); });
    redraw();
}

void NotBuiltPanel::redraw() {
    const Lookup lookup{model_.languageCode()};
    const auto* notBuilt = std::get_if<DashboardMode::NotBuilt>(&model_.dashboardMode().value);
    title_->setText(lookup.plain(QStringLiteral("This workspace has no dashboard yet")));
    note_->setText(
        lookup.plain(QStringLiteral("Build it from the registry — local, no model call.")));
    portBusy_->setText(model_.message(QStringLiteral("dashboard-port-busy"), std::nullopt));
    portBusy_->setVisible(notBuilt && notBuilt->portBusy);
    build_->setText(lookup.plain(QStringLiteral("Build the dashboard")));
    build_->setEnabled(!model_.dashboardWorking());
    progress_->setVisible(model_.dashboardWorking());
    failure_->showRendered(failureMessage(model_));
    failure_->setVisible(model_.dashboardFailure().has_value());
}

UnavailablePanel::UnavailablePanel(Model& model, std::function<void()> openSettings,
                                   QWidget* parent)
    : QWidget(parent), model_(model), symbol_(new QLabel()), title_(titleLabel()),
      failure_(messageLabel(tarnwick::font(TextStyle::body), Theme::text())),
      retry_(new PrimaryButton()), settings_(new SecondaryButton()), guide_(new SecondaryButton()) {
    QVBoxLayout* column = placeholder(this);
    symbol_->setAlignment(Qt::AlignCenter);
    hideFromAccessibility(symbol_);
    column->addWidget(symbol_);
    column->addWidget(title_);
    column->addWidget(failure_);
    QHBoxLayout* row = buttonRow(column);
    row->addWidget(retry_);
    row->addWidget(settings_);
    row->addWidget(guide_);
    connect(retry_, &QPushButton::clicked, this, [this] { model_.refreshDashboard(); });
    connect(settings_, &QPushButton::clicked, this, std::move(openSettings));
    connect(guide_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(Model::installGuide)); });
    redraw();
}

QString UnavailablePanel::titleText() const {
    const std::optional<Failure>& failure = model_.dashboardFailure();
    const QString code = failure ? failure->code : QString();
    if (code == QStringLiteral("backend-missing"))
        return QStringLiteral("Tarnwick is not installed yet");
    if (code == QStringLiteral("unknown-workspace"))
        return QStringLiteral("This folder is not a workspace yet");
    return QStringLiteral("The dashboard cannot be opened");
}

void UnavailablePanel::redraw() {
    const Lookup lookup{model_.languageCode()};
    const std::optional<Failure>& failure = model_.dashboardFailure();
    const Tone tone = failure ? failure->tone() : Tone::negative;
    symbol_->setPixmap(tarnwick::symbol(QStringLiteral("exclamationmark.triangle"), toneColor(tone))
                           .pixmap(symbolSize, symbolSize));
    title_->setText(lookup.plain(titleText()));
    failure_->showRendered(failureMessage(model_));
    failure_->setVisible(failure.has_value());
    retry_->setText(lookup.plain(QStringLiteral("Retry")));
    settings_->setText(lookup.plain(QStringLiteral("Settings")));
    guide_->setText(lookup.plain(QStringLiteral("Installation guide")));
    guide_->setVisible(failure && failure->code == QStringLiteral("backend-missing"));
}

} // namespace tarnwick
