#include "TarnwickApp/Model/DashboardMode.h"

namespace tarnwick {

std::optional<DashboardOrigin> DashboardMode::origin() const {
    if (const auto* live = std::get_if<Live>(&value))
        return live->origin;
    if (const auto* files = std::get_if<Files>(&value))
        return files->origin;
    return std::nullopt;
}

} // namespace tarnwick
