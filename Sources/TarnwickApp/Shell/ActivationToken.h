#pragma once

#include <QByteArray>

#include <functional>

namespace tarnwick {

// This launch's own activation token: the token the desktop gave for Wayland's activation,
// or else the startup identifier of X11. Empty when the launch brought none.
QByteArray launchToken();

// Takes this launch's own activation token out of the environment, where programs that the
// application starts would inherit it: the token the desktop gave for Wayland's activation, or
// else the startup identifier of X11. Empty when the launch brought none.
QByteArray takeLaunchToken();

// Runs `activate` for a launch that brought `token`: on Wayland the token is in the
// environment only while `activate` runs, so the toolkit's next activation request hands it to
// the compositor; `activate` is to request the activation and start nothing, since a program
// started meanwhile would inherit the token (engine calls copy an environment without it).
// On X11 the launcher's startup feedback for it ends. A token is good for one activation.
void activateWithToken(const QByteArray& token, const std::function<void()>& activate);

} // namespace tarnwick
