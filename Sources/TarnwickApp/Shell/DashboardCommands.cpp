#include "TarnwickApp/Shell/DashboardCommands.h"

#include "TarnwickApp/Dashboard/DashboardTasks.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>

namespace tarnwick {

DashboardCommands::DashboardCommands(QMenu* menu, Model& model, WebController* web,
                                     WindowOpener openWindow, QObject* parent)
    : CommandGroup(parent), model_(model), web_(web) {
    add(menu, QStringLiteral("Overview"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
        [this, openWindow] {
            openWindow(WindowRegistry::dashboard);
            if (web_ && web_->origin())
                web_->load(*web_->origin());
        });
    back_ = add(menu, QStringLiteral("Back"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                [this] { web_->view()->back(); });
    forward_ = add(menu, QStringLiteral("Forward"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                   [this] { web_->view()->forward(); });
    // The keys a browser on this desktop uses, beside the ones shown in the menu.
    back_->setShortcuts({back_->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left)});
    forward_->setShortcuts({forward_->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right)});
    add(menu, QStringLiteral("Reload"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { refreshThenReload(&model_, web_); });
    menu->addSeparator();
    startServer_ = add(menu, QStringLiteral("Start Server"), {}, [this] {
        model_.dashboardAction(QStringLiteral("serve"), Model::serveTimeout);
    });
    rebuild_ = add(menu, QStringLiteral("Rebuild Pages"), {},
                   [this] { rebuildThenReload(&model_, web_); });
    openInBrowser_ = add(menu, QStringLiteral("Open in Browser"), {}, [this] {
        if (const std::optional<QUrl> url = web_->currentURL())
            QDesktopServices::openUrl(*url);
    });
}

void DashboardCommands::refresh(const Lookup& lookup) {
    CommandGroup::refresh(lookup);
    back_->setEnabled(web_ && web_->canGoBack());
    forward_->setEnabled(web_ && web_->canGoForward());
    startServer_->setEnabled(model_.canStartServer());
    rebuild_->setEnabled(!model_.dashboardWorking());
    openInBrowser_->setEnabled(web_ && web_->currentURL());
}

} // namespace tarnwick
