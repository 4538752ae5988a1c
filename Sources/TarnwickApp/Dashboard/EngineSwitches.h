#pragma once

#include <QByteArray>

namespace tarnwick {

// `flags`, a command line of web engine switches, with the switch `name` added when missing.
QByteArray withSwitch(const QByteArray& flags, const QByteArray& name);

// `flags`, a command line of web engine switches, with `feature` among the enabled features:
// added to the last list of enabled features, which is the one the engine reads, or as a list
// of its own when there is none. Every other switch stays as it was.
QByteArray withEnabledFeature(const QByteArray& flags, const QByteArray& feature);

// What the web engine reads from the environment once, before its first page.
void prepareWebEngineEnvironment();

} // namespace tarnwick
