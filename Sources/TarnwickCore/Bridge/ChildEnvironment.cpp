#include "TarnwickCore/Bridge/ChildEnvironment.h"

#include <cstring>

extern char** environ;

namespace tarnwick {

ChildEnvironment ChildEnvironment::fromMap(const TextMap& env) {
    ChildEnvironment result;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        result.add(it.key().toUtf8(), it.value().toUtf8());
    result.finish();
    return result;
}

// Read straight from the process environment: no decoding, no map, one buffer. Entries
// without "=" are no variables and are left out, as a map of the environment would.
ChildEnvironment ChildEnvironment::inheritedWith(const QByteArray& name, const QByteArray& value) {
    ChildEnvironment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        const qsizetype nameSize = equals - *entry;
        if (nameSize == name.size() && std::memcmp(*entry, name.constData(), nameSize) == 0)
            continue;
        result.add(*entry, qsizetype(std::strlen(*entry)));
    }
    result.add(name, value);
    result.finish();
    return result;
}

void ChildEnvironment::add(const char* entry, qsizetype size) {
    offsets_.push_back(buffer_.size());
    buffer_.append(entry, size);
    buffer_.append('\0');
}

void ChildEnvironment::add(const QByteArray& name, const QByteArray& value) {
    offsets_.push_back(buffer_.size());
    buffer_.append(name);
    buffer_.append('=');
    buffer_.append(value);
    buffer_.append('\0');
}

// The pointers are taken once the buffer no longer grows.
void ChildEnvironment::finish() {
    pointers_.reserve(offsets_.size() + 1);
    for (const qsizetype offset : offsets_)
        pointers_.push_back(buffer_.data() + offset);
    pointers_.push_back(nullptr);
}

} // namespace tarnwick
