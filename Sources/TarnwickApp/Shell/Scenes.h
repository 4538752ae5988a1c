#pragma once

#include "TarnwickApp/Shell/AppContext.h"

#include <QKeySequence>

namespace tarnwick {

class WindowRegistry;

// Opens the settings window. Linux has no standard key for it (`QKeySequence::Preferences` is
// empty there), so it takes the one the settings command has elsewhere.
inline const QKeySequence settingsShortcut{Qt::CTRL | Qt::Key_Comma};

// Registers the application's windows in the registry, the dashboard first.
void addScenes(WindowRegistry& registry, const AppContext& context);

} // namespace tarnwick
