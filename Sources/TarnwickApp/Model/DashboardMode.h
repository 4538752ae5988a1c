#pragma once

#include "TarnwickCore/Dashboard/Navigation.h"

#include <QDateTime>

#include <optional>
#include <variant>

namespace tarnwick {

// What the dashboard can show for the active workspace.
struct DashboardMode {
    // The engine's server runs for this workspace and serves the pages.
    struct Live {
        DashboardOrigin origin;
        bool operator==(const Live&) const = default;
    };
    // Saved pages exist in the workspace.
    struct Files {
        DashboardOrigin origin;
        std::optional<QDateTime> builtAt;
        bool alwaysOn = false;
        bool portBusy = false;
        bool operator==(const Files&) const = default;
    };
    // No usable pages.
    struct NotBuilt {
        bool portBusy = false;
        bool operator==(const NotBuilt&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    // No usable dashboard reply was obtained.
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };

    std::variant<Live, Files, NotBuilt, Checking, Unavailable> value = Checking{};

    // The base of the pages of a live or saved dashboard; none otherwise.
    std::optional<DashboardOrigin> origin() const;

    bool operator==(const DashboardMode&) const = default;
};

} // namespace tarnwick
