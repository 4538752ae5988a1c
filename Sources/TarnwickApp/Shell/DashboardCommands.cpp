#include "TarnwickApp/Shell/DashboardCommands.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAction>
#include <QMenu>

namespace tarnwick {

DashboardCommands::DashboardCommands(QMenu* menu, Model& model, WindowOpener openWindow,
                                     QObject* parent)
    : CommandGroup(parent), model_(model) {
    add(menu, QStringLiteral("Overview"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
        [openWindow] { openWindow(WindowRegistry::dashboard); });
    back_ = add(menu, QStringLiteral("Back"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [] {});
    forward_ =
        add(menu, QStringLiteral("Forward"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [] {});
    add(menu, QStringLiteral("Reload"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { model_.refreshDashboard(); });
    menu->addSeparator();
    startServer_ = add(menu, QStringLiteral("Start Server"), {}, [this] {
        model_.dashboardAction(QStringLiteral("serve"), Model::serveTimeout);
    });
    rebuild_ = add(menu, QStringLiteral("Rebuild Pages"), {}, [this] {
        model_.dashboardAction(QStringLiteral("build"), Model::buildTimeout);
    });
    openInBrowser_ = add(menu, QStringLiteral("Open in Browser"), {}, [] {});
}

void DashboardCommands::refresh(const Lookup& lookup) {
    CommandGroup::refresh(lookup);
    back_->setEnabled(false);
    forward_->setEnabled(false);
    startServer_->setEnabled(model_.canStartServer());
    rebuild_->setEnabled(!model_.dashboardWorking());
    openInBrowser_->setEnabled(false);
}

} // namespace tarnwick
