#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

namespace tarnwick {

// This process's environment copied byte for byte, taken on the thread that may change it,
// without the launch's activation token (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID).
// The worker that starts an engine reads this copy, never `environ`, which a setenv on the
// main thread may reallocate or free under it.
class InheritedEnvironment final {
public:
    static InheritedEnvironment current();

    // The "name=value" entries in their order; entries without "=" are no variables and are
    // left out, as a map of the environment would.
    const QByteArrayList& entries() const { return entries_; }
    // The value of `name` as getenv finds it: the first entry that sets it.
    std::optional<QByteArray> value(const QByteArray& name) const;
    // Whether `entry` ("name=value") sets `name`.
    static bool sets(const QByteArray& entry, const QByteArray& name) {
        return entry.indexOf('=') == name.size() && entry.startsWith(name);
    }

private:
    QByteArrayList entries_;
};

} // namespace tarnwick
