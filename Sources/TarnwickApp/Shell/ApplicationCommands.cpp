#include "TarnwickApp/Shell/ApplicationCommands.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include "TarnwickPlatform/Bundle.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>

namespace tarnwick {

ApplicationCommands::ApplicationCommands(QMenu* fileMenu, QMenu* helpMenu, Model& model,
                                         WindowOpener openWindow, QObject* parent)
    : CommandGroup(parent), model_(model) {
    fileMenu->addSeparator();
    add(fileMenu, QStringLiteral("Settings…"), settingsShortcut,
        [openWindow] { openWindow(WindowRegistry::settings); });
    fileMenu->addSeparator();
    // Also from a dialog, which is a window of its own: quitting is always at hand.
    add(fileMenu, QStringLiteral("Quit Project Tarnwick"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] {
        QApplication::quit();
    })->setShortcutContext(Qt::ApplicationShortcut);
    add(helpMenu, QStringLiteral("About Project Tarnwick"), {}, [this] { about(); });
}

void ApplicationCommands::about() const {
    const Lookup lookup{model_.languageCode()};
    const QString version =
        Bundle::main().infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
    // The name and the version read the same in every language.
    QMessageBox::about(QApplication::activeWindow(),
                       lookup.plain(QStringLiteral("About Project Tarnwick")),
                       QStringLiteral("Project Tarnwick ") + version);
}

} // namespace tarnwick
