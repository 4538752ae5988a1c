#include "TarnwickCore/Bridge/InheritedEnvironment.h"

extern char** environ;

namespace tarnwick {
namespace {

// A launch's activation token is good for one activation, by this process: a program it
// started that took it would raise its own window in place of this one's.
bool isLaunchToken(const QByteArray& entry) {
    return InheritedEnvironment::sets(entry, QByteArrayLiteral("XDG_ACTIVATION_TOKEN")) ||
           InheritedEnvironment::sets(entry, QByteArrayLiteral("DESKTOP_STARTUP_ID"));
}

} // namespace

InheritedEnvironment InheritedEnvironment::current() {
    InheritedEnvironment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray copy(*entry);
        if (copy.contains('=') && !isLaunchToken(copy))
            result.entries_.append(copy);
    }
    return result;
}

std::optional<QByteArray> InheritedEnvironment::value(const QByteArray& name) const {
    for (const QByteArray& entry : entries_) {
        if (sets(entry, name))
            return entry.mid(name.size() + 1);
    }
    return std::nullopt;
}

} // namespace tarnwick
