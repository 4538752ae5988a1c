#include "TarnwickApp/Dashboard/DashboardView.h"

#include "TarnwickApp/Dashboard/DashboardPanels.h"
#include "TarnwickApp/Dashboard/DashboardToolbar.h"
#include "TarnwickApp/Dashboard/LoadFailureCard.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Dashboard/WebViewHost.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/ToolbarFocus.h"
#include "TarnwickApp/Look/WindowStyle.h"
#include "TarnwickApp/Look/Windows.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/PermissionBanner.h"
#include "TarnwickApp/Upkeep/UpdateAlert.h"
#include "TarnwickApp/Upkeep/UpdateToolbarButton.h"
#include "TarnwickApp/Upkeep/Updates.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace tarnwick {
namespace {

// The product's name stands as written in every language.
const QString productName = QStringLiteral("Project Tarnwick");
const QString settingsWindow = QStringLiteral("settings");

enum Page { pagesPage, checkingPage, notBuiltPage, unavailablePage };

Page pageFor(const DashboardMode& mode) {
    return std::visit(
        [](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, DashboardMode::Checking>)
                return checkingPage;
            else if constexpr (std::is_same_v<Value, DashboardMode::NotBuilt>)
                return notBuiltPage;
            else if constexpr (std::is_same_v<Value, DashboardMode::Unavailable>)
                return unavailablePage;
            else
                return pagesPage;
        },
        mode.value);
}

QCoro::Task<> refreshEverything(QPointer<Model> model) {
    co_await model->refreshDashboard();
    if (model)
        co_await model->refresh();
}

} // namespace

DashboardView::DashboardView(const AppContext& context, Windows* windows, QWidget* parent)
    : QWidget(parent), context_(context), windows_(windows), model_(*context.model),
      web_(*context.web),
      toolbar_(new DashboardToolbar(model_, web_, [this](const QString& id) { openWindow(id); })),
      banner_(new Banner()), bannerProgress_(new BusyIndicator()),
      serverButton_(new SecondaryButton()), content_(new QStackedWidget()),
      checking_(new CheckingPanel(model_)), notBuilt_(new NotBuiltPanel(model_)),
      unavailable_(new UnavailablePanel(model_, [this] { openWindow(settingsWindow); })) {
    setMinimumSize(900, 620);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(toolbar_);
    if (context_.updates)
        toolbar_->setUpdateAction(new UpdateToolbarButton(model_, *context_.updates, toolbar_));
    if (context_.loginItem)
        stack->addWidget(new PermissionBanner(model_, *context_.loginItem));
    stack->addWidget(banner_);
    banner_->setActions({bannerProgress_, serverButton_});
    content_->addWidget(webPanel());
    content_->addWidget(checking_);
    content_->addWidget(notBuilt_);
    content_->addWidget(unavailable_);
    stack->addWidget(content_, 1);
    applyWindowStyle(this);

    connect(serverButton_, &QPushButton::clicked, this,
            [this] { model_.dashboardAction(QStringLiteral("serve"), Model::serveTimeout); });
    connect(&model_, &Model::dashboardModeChanged, this, [this] {
        redraw();
        if (isVisible())
            showMode();
    });
    connect(&model_, &Model::localeSeedChanged, this, [this] {
        if (isVisible())
            showMode();
    });
    connect(&model_, &Model::dashboardBuiltAtChanged, this, &DashboardView::buildTimeChanged);
    for (const auto changed : {&Model::dashboardFailureChanged, &Model::dashboardWorkingChanged,
                               &Model::languageChanged})
        connect(&model_, changed, this, &DashboardView::redraw);
    for (const auto changed :
         {&WebController::canGoBackChanged, &WebController::canGoForwardChanged,
          &WebController::isLoadingChanged, &WebController::titleChanged,
          &WebController::loadErrorChanged})
        connect(&web_, changed, this, &DashboardView::redraw);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    model_.refreshDashboard();
            });
    shownBuiltAt_ = model_.dashboardBuiltAt();
    redraw();
}

QWidget* DashboardView::webPanel() {
    auto* panel = new QWidget();
    auto* overlay = new QGridLayout(panel);
    overlay->setContentsMargins(0, 0, 0, 0);
    host_ = new WebViewHost(web_);
    overlay->addWidget(host_, 0, 0);
    loadFailure_ = new LoadFailureCard();
    overlay->addWidget(loadFailure_, 0, 0, Qt::AlignCenter);
    connect(loadFailure_->reloadButton(), &QPushButton::clicked, &web_, &WebController::reload);
    return panel;
}

// Each time the window shows the view (not when the desktop restores it): the hooks, the
// pages of the current mode, and fresh state from the engine. The change rules run only while
// the view is shown; what changed meanwhile is taken as it stands now.
void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    shownBuiltAt_ = model_.dashboardBuiltAt();
    installHooks();
    showMode();
    redraw();
    // The window opens on its first toolbar button, ringed, so that coming back to it from
    // another window shows where the keyboard is.
    if (!window()->focusWidget())
        focusFirstButton(*toolbar_);
    refreshEverything(&model_);
}

// The web engine starts once the window's first frame is on screen: its start takes longer than
// everything else at launch, and the window does not need it until the pages are known.
void DashboardView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!web_.prepared())
        QTimer::singleShot(0, &web_, &WebController::prepare);
}

void DashboardView::installHooks() {
    const QPointer<Model> model(&model_);
    web_.onPageLocale = [model](const QString& code) {
        if (model)
            model->adoptPageLocale(code);
    };
    web_.onLiveFailure = [model] {
        if (model)
            QTimer::singleShot(0, model, [model] { model->refreshDashboard(); });
    };
    web_.t = [model](const QString& key) {
        return model ? Lookup{model->languageCode()}.plain(key) : key;
    };
    if (Updates* updates = context_.updates) {
        updates->workInFlight = [model] {
            return model && (model->busy() || model->dashboardWorking());
        };
        // The windows live as long as this view: they go only after their windows.
        const QPointer<DashboardView> self(this);
        updates->prompt = [model, self](const QString& version, Updates::Answer answer) {
            if (model)
                UpdateAlert::show(*model, self ? self->windows_ : nullptr, version,
                                  std::move(answer));
            else
                answer(false);
        };
        updates->promptIfDue();
    }
}

void DashboardView::showMode() {
    if (const std::optional<DashboardOrigin> origin = model_.dashboardMode().origin())
        web_.show(*origin, model_.languageCode() == QStringLiteral("ru"), model_.localeSeed());
}

// A rebuild while the pages are shown: the new pages replace the old ones.
void DashboardView::buildTimeChanged() {
    const std::optional<QString>& builtAt = model_.dashboardBuiltAt();
    if (!isVisible())
        return;
    if (shownBuiltAt_ && builtAt && *shownBuiltAt_ != *builtAt)
        web_.reload();
    shownBuiltAt_ = builtAt;
}

void DashboardView::openWindow(const QString& id) const {
    if (windows_)
        windows_->open(id);
}

void DashboardView::redraw() {
    toolbar_->redraw();
    redrawBanner();
    redrawContent();
    const QString title = titleText();
    window()->setWindowTitle(title);
    nameWebView(title);
}

// The web view and the widgets inside it that take its keyboard focus are containers a screen
// reader passes through into the page: each is named after the window, not said as a filler.
void DashboardView::nameWebView(const QString& title) const {
    if (!web_.prepared())
        return;
    QList<QWidget*> parts = web_.view()->findChildren<QWidget*>();
    parts.append(web_.view());
    for (QWidget* part : parts) {
        if (part->accessibleName() != title)
            part->setAccessibleName(title);
    }
}

void DashboardView::redrawBanner() {
    const Lookup lookup{model_.languageCode()};
    const std::optional<Failure>& failure = model_.dashboardFailure();
    const std::optional<QString> failureText =
        failure ? std::optional(model_.message(failure->code, failure->detail)) : std::nullopt;
    const auto& mode = model_.dashboardMode().value;
    bannerProgress_->setVisible(model_.dashboardWorking());
    if (const auto* files = std::get_if<DashboardMode::Files>(&mode)) {
        const QString title =
            files->builtAt
                ? lookup.text(QStringLiteral("The dashboard server is not running — these are "
                                             "the saved pages from {time}."),
                              {{QStringLiteral("time"), model_.when(*files->builtAt)}})
                : lookup.plain(QStringLiteral(
                      "The dashboard server is not running — these are the saved pages."));
        QStringList detail{
            files->portBusy ? model_.message(QStringLiteral("dashboard-port-busy"), std::nullopt)
                            : lookup.plain(QStringLiteral("Reading works as usual. “Start server” "
                                                          "serves the same pages on 127.0.0.1."))};
        if (failureText)
            detail.append(*failureText);
        banner_->set(files->portBusy ? Tone::warning : Tone::neutral,
                     QStringLiteral("externaldrive"), title, detail.join(QLatin1Char('\n')));
        serverButton_->setText(lookup.plain(files->alwaysOn ? QStringLiteral("Restart server")
                                                            : QStringLiteral("Start server")));
        serverButton_->setEnabled(model_.canStartServer());
        serverButton_->show();
        banner_->show();
    } else if (std::holds_alternative<DashboardMode::Live>(mode) &&
               (model_.dashboardWorking() || failureText)) {
        banner_->set(failureText ? Tone::negative : Tone::neutral,
                     QStringLiteral("arrow.clockwise"),
                     failureText.value_or(lookup.plain(QStringLiteral("Rebuild Pages"))));
        serverButton_->hide();
        banner_->show();
    } else {
        banner_->hide();
    }
}

void DashboardView::redrawContent() {
    const Lookup lookup{model_.languageCode()};
    content_->setCurrentIndex(pageFor(model_.dashboardMode()));
    loadFailure_->set(lookup.plain(QStringLiteral("The page did not load")),
                      web_.loadError().value_or(QString()), lookup.plain(QStringLiteral("Reload")));
    loadFailure_->setVisible(web_.loadError().has_value());
    loadFailure_->raise();
    checking_->redraw();
    notBuilt_->redraw();
    unavailable_->redraw();
}

QString DashboardView::subtitle() const {
    const Lookup lookup{model_.languageCode()};
    const auto& mode = model_.dashboardMode().value;
    if (std::holds_alternative<DashboardMode::Live>(mode))
        return lookup.plain(QStringLiteral("Live"));
    if (const auto* files = std::get_if<DashboardMode::Files>(&mode)) {
        return files->builtAt
                   ? lookup.text(QStringLiteral("Saved pages · {time}"),
                                 {{QStringLiteral("time"), model_.when(*files->builtAt)}})
                   : lookup.plain(QStringLiteral("Saved pages"));
    }
    return QString();
}

QString DashboardView::titleText() const {
    const QString title = web_.title().isEmpty() ? productName : web_.title();
    const QString source = subtitle();
    return source.isEmpty() ? title : title + QStringLiteral(" — ") + source;
}

} // namespace tarnwick
