#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace tarnwick {

// A JSON object read one member at a time, so that one bad member costs only itself.
struct JsonMembers {
    // Every member that could be read. A text with bytes that are not UTF-8 is kept with
    // U+FFFD in their place, which no path check accepts, so a path stays refused rather than
    // silently replaced.
    QJsonObject members;
    // The keys of members whose text held bytes that are not UTF-8.
    QStringList notText;
    // The keys, as far as they could be read, of members that were left out: not JSON.
    QStringList setAside;
    // Whether the object's closing brace was found; a file cut short lacks it.
    bool closed = false;

    bool complete() const { return closed && notText.isEmpty() && setAside.isEmpty(); }
};

// The members of the object `json` holds, or nothing when it does not begin as an object.
std::optional<JsonMembers> readJsonMembers(const QByteArray& json);

} // namespace tarnwick
