#pragma once

#include "TarnwickApp/Shell/AppContext.h"

namespace tarnwick {

class WindowRegistry;

// Registers the application's windows in the registry, the dashboard first.
void addScenes(WindowRegistry& registry, const AppContext& context);

} // namespace tarnwick
