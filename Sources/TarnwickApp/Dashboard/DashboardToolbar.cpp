#include "TarnwickApp/Dashboard/DashboardToolbar.h"

#include "TarnwickApp/Dashboard/DashboardTasks.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/RingedToolButton.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Look/ToolbarFocus.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QAction>
#include <QDesktopServices>
#include <QPointer>
#include <QStackedWidget>

namespace tarnwick {
namespace {

void label(QAction* action, const Lookup& lookup, const QString& title, const QString& help) {
    action->setText(lookup.plain(title));
    action->setToolTip(lookup.plain(help));
}

} // namespace

DashboardToolbar::DashboardToolbar(Model& model, WebController& web, OpenWindow openWindow,
                                   QWidget* parent)
    : QToolBar(parent), model_(model), web_(web), openWindow_(std::move(openWindow)) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    back_ = item(QStringLiteral("chevron.left"), &DashboardToolbar::goBack);
    forward_ = item(QStringLiteral("chevron.right"), &DashboardToolbar::goForward);
    auto* spacer = new QWidget();
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    overview_ = item(QStringLiteral("house"), &DashboardToolbar::showOverview);
    // Reload gives way to a small progress indicator while the page loads.
    reload_ = new QAction(tarnwick::symbol(QStringLiteral("arrow.clockwise"), Theme::text()),
                          QString(), this);
    connect(reload_, &QAction::triggered, this, &DashboardToolbar::reloadPage);
    auto* reloadButton = new RingedToolButton(toolbarRingRadius);
    reloadButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reloadButton->setAutoRaise(true);
    reloadButton->setDefaultAction(reload_);
    reloadPlace_ = new QStackedWidget();
    reloadPlace_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    reloadPlace_->addWidget(reloadButton);
    reloadPlace_->addWidget(new BusyIndicator());
    addWidget(reloadPlace_);
    openInBrowser_ = item(QStringLiteral("safari"), &DashboardToolbar::openPageInBrowser);
    assistant_ =
        item(QStringLiteral("bubble.left.and.text.bubble.right"), &DashboardToolbar::openAssistant);
    letToolbarTakeFocus(*this);
    redraw();
}

QAction* DashboardToolbar::item(const QString& symbolName, void (DashboardToolbar::*triggered)()) {
    QAction* action = addAction(tarnwick::symbol(symbolName, Theme::text()), QString());
    connect(action, &QAction::triggered, this, triggered);
    return action;
}

void DashboardToolbar::setUpdateAction(QAction* action) {
    insertAction(overview_, action);
    letToolbarTakeFocus(*this);
}

void DashboardToolbar::redraw() {
    const Lookup lookup{model_.languageCode()};
    label(back_, lookup, QStringLiteral("Back"), QStringLiteral("Back (Ctrl+[)"));
    label(forward_, lookup, QStringLiteral("Forward"), QStringLiteral("Forward (Ctrl+])"));
    label(overview_, lookup, QStringLiteral("Overview"), QStringLiteral("Overview (Ctrl+Shift+H)"));
    label(reload_, lookup, QStringLiteral("Reload"), QStringLiteral("Reload (Ctrl+R)"));
    label(openInBrowser_, lookup, QStringLiteral("Open in Browser"),
          QStringLiteral("Open this page in the default browser"));
    label(assistant_, lookup, QStringLiteral("Assistant"),
          QStringLiteral("Ask about your projects (Ctrl+Shift+A)"));
    const bool hasPages = model_.dashboardMode().origin().has_value();
    back_->setEnabled(web_.canGoBack());
    forward_->setEnabled(web_.canGoForward());
    overview_->setEnabled(hasPages);
    openInBrowser_->setEnabled(hasPages);
    // The progress indicator takes no focus: a focused Reload hands it on to the next button
    // before it gives way, where the stack would leave it on the indicator.
    const int reloadPage = web_.isLoading() ? 1 : 0;
    QWidget* reloadButton = reloadPlace_->widget(0);
    if (reloadPage == 1 && reloadPage != reloadPlace_->currentIndex() &&
        window()->focusWidget() == reloadButton)
        focusButtonAfter(*this, reloadButton);
    reloadPlace_->setCurrentIndex(reloadPage);
}

bool DashboardToolbar::reloadShowsProgress() const {
    return reloadPlace_->currentIndex() == 1;
}

void DashboardToolbar::goBack() {
    web_.view()->back();
}

void DashboardToolbar::goForward() {
    web_.view()->forward();
}

void DashboardToolbar::showOverview() {
    if (web_.origin())
        web_.load(*web_.origin());
}

void DashboardToolbar::reloadPage() {
    refreshThenReload(&model_, &web_);
}

void DashboardToolbar::openPageInBrowser() {
    if (const std::optional<QUrl> url = web_.currentURL())
        QDesktopServices::openUrl(*url);
}

void DashboardToolbar::openAssistant() {
    if (openWindow_)
        openWindow_(QStringLiteral("assistant"));
}

} // namespace tarnwick
