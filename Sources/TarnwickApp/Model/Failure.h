#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// The unit in which every screen shows an error: a failure code and optional extra words.
struct Failure {
    QString code;
    std::optional<QString> detail;

    bool operator==(const Failure&) const = default;
};

} // namespace tarnwick
