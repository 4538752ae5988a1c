#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// How the dashboard window is brought back: nothing to do, restore a minimized one, or open
// one.
struct DashboardReopen {
    enum class Case { nothing, restore, open };

    // One window as the delegate sees it. A minimized window counts as not visible.
    struct Seen {
        std::optional<QString> identifier;
        bool visible = false;
        bool miniaturized = false;
        bool operator==(const Seen&) const = default;
    };

    static Case decide(const QList<Seen>& windows);
    // "dashboard" or an identifier that begins with "dashboard-".
    static bool isDashboard(const std::optional<QString>& identifier);
};

// Whether a launch in the background still keeps dashboard and assistant windows hidden.
struct BackgroundHold {
    bool on = false;

    bool hides(const DashboardReopen::Seen& window) const;
};

} // namespace tarnwick
