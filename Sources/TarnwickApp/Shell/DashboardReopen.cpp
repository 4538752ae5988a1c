#include "TarnwickApp/Shell/DashboardReopen.h"

#include <algorithm>

namespace tarnwick {
namespace {

bool isKind(const std::optional<QString>& identifier, const QString& kind) {
    return identifier && (*identifier == kind || identifier->startsWith(kind + QLatin1Char('-')));
}

} // namespace

bool DashboardReopen::isDashboard(const std::optional<QString>& identifier) {
    return isKind(identifier, QStringLiteral("dashboard"));
}

DashboardReopen::Case DashboardReopen::decide(const QList<Seen>& windows) {
    QList<Seen> dashboards;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(dashboards),
                 [](const Seen& window) { return isDashboard(window.identifier); });
    if (std::any_of(dashboards.begin(), dashboards.end(),
                    [](const Seen& window) { return window.visible; }))
        return Case::nothing;
    if (std::any_of(dashboards.begin(), dashboards.end(),
                    [](const Seen& window) { return window.miniaturized; }))
        return Case::restore;
    return Case::open;
}

bool BackgroundHold::hides(const DashboardReopen::Seen& window) const {
    return on && window.visible &&
           (DashboardReopen::isDashboard(window.identifier) ||
            isKind(window.identifier, QStringLiteral("assistant")));
}

} // namespace tarnwick
