#include "TarnwickApp/Shell/WindowCommands.h"

#include "TarnwickApp/Shell/WindowRegistry.h"

namespace tarnwick {

WindowCommands::WindowCommands(QMenu* menu, WindowRegistry& windows, QObject* parent)
    : CommandGroup(parent) {
    for (const QString& id : windows.sceneIds()) {
        const WindowRegistry::Scene* scene = windows.scene(id);
        // Settings has its own item in the File menu.
        if (!scene->shortcut.isEmpty() && id != WindowRegistry::settings)
            add(menu, scene->titleKey, scene->shortcut, [&windows, id] { windows.open(id); });
    }
}

} // namespace tarnwick
