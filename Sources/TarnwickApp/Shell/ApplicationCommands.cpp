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
    // Centred on the window it was asked from; it closes as every window does, by Escape or
    // Ctrl+W. The name and the version read the same in every language.
    auto* box = new QMessageBox(QMessageBox::Information,
                                lookup.plain(QStringLiteral("About Project Tarnwick")),
                                QStringLiteral("Project Tarnwick ") + version, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setObjectName(QStringLiteral("about"));
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box closes itself on Escape.
    WindowRegistry::addClosingKeys(box, false);
    box->open();
}

} // namespace tarnwick
