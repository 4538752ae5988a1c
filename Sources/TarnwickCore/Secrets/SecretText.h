#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// The check of a typed key before it may be sent.
namespace SecretValue {

enum class Problem { empty, lineBreak };

// The problem of a typed value, or nothing when it may be sent.
std::optional<Problem> problem(const QString& value);

} // namespace SecretValue

// The person's anti-phishing phrase: 3 to 64 user-perceived characters on one line.
namespace Phrase {

inline constexpr int minimum = 3;
inline constexpr int maximum = 64;

// The phrase to store, trimmed; nothing when it breaks the rule.
std::optional<QString> normalized(const QString& phrase);

} // namespace Phrase

} // namespace tarnwick
