#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <ostream>

namespace tarnwick {

// Lets test failures show an error by its code and payload.
inline void PrintTo(const BridgeError& error, std::ostream* out) {
    *out << error.code().toStdString() << '(' << error.payload().toStdString() << ')';
}

} // namespace tarnwick
