#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace tarnwick::PropertyList {

// Parses an XML or binary property list. Dictionaries become QVariantMap, arrays QVariantList,
// strings QString, Booleans bool, integers quint64, reals double and data QByteArray; any other
// node becomes an invalid QVariant. Nothing when the bytes are not a property list, or one
// beyond the bounds of PropertyListBounds.h.
std::optional<QVariant> parse(const QByteArray& bytes);

} // namespace tarnwick::PropertyList
