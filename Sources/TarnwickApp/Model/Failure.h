#pragma once

#include "TarnwickApp/Model/Tone.h"

#include <QString>

#include <optional>

namespace tarnwick {

// The unit in which every screen shows an error: a failure code and optional extra words.
struct Failure {
    QString code;
    std::optional<QString> detail;

    // A warning for what the person can set up, negative for everything else.
    Tone tone() const;

    bool operator==(const Failure&) const = default;
};

} // namespace tarnwick
