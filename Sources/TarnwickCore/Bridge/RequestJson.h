#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <QByteArray>

namespace tarnwick {

// The request as compact JSON text: one object of the map's texts, in the map's key order.
// Written directly rather than through a document tree, which costs more than the engine
// call's own spawn takes on a cold thread, into one buffer that never grows, so the caller can
// wipe every byte of it.
QByteArray requestJson(const TextMap& input);

} // namespace tarnwick
