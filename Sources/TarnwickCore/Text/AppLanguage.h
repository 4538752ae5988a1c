#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

// The interface-language choice of the settings.
enum class AppLanguage { system, english, russian };

// In the order the settings picker shows them.
inline constexpr std::array<AppLanguage, 3> allAppLanguages{
    AppLanguage::system, AppLanguage::english, AppLanguage::russian};

QString rawValue(AppLanguage language);
// Exact and case-sensitive; any other text gives nothing.
std::optional<AppLanguage> appLanguage(const QString& rawValue);

} // namespace tarnwick
