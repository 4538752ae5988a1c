#pragma once

#include <QByteArray>

namespace tarnwick {

// Takes the activation token that a later launch brought: on Wayland the next activation
// hands it to the compositor, so the window raised for the launch may take the focus; on X11
// the launcher's startup feedback for it ends.
void useActivationToken(const QByteArray& token);

} // namespace tarnwick
