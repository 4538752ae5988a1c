#pragma once

#include "TarnwickApp/Shell/CommandGroup.h"

namespace tarnwick {

class WindowRegistry;

// The "Window" menu: one item for each window that has a keyboard shortcut.
class WindowCommands final : public CommandGroup {
    Q_OBJECT
public:
    WindowCommands(QMenu* menu, WindowRegistry& windows, QObject* parent);
};

} // namespace tarnwick
