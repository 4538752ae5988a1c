#pragma once

#include <QString>

namespace tarnwick {

// Creates `path` and any missing parents with mode 0700, so that the upkeep files (the
// application log and the install lock) are readable by their owner only. True when the
// folder exists afterwards.
bool makePrivateFolder(const QString& path);

} // namespace tarnwick
