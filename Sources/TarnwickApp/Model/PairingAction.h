#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// One button of the pairing window and the ceremony step it sends.
struct PairingAction {
    QString label;
    QString op;
    std::optional<QString> role;
    bool prominent = false;
    bool enabled = true;

    bool operator==(const PairingAction&) const = default;
};

} // namespace tarnwick
