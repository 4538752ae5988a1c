#include "TarnwickCore/Bridge/InheritedEnvironment.h"

#include <cstring>

extern char** environ;

namespace tarnwick {

InheritedEnvironment InheritedEnvironment::current() {
    InheritedEnvironment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strchr(*entry, '='))
            result.entries_.append(QByteArray(*entry));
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
