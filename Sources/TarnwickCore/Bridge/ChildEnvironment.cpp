#include "TarnwickCore/Bridge/ChildEnvironment.h"

namespace tarnwick {

ChildEnvironment ChildEnvironment::fromMap(const TextMap& env) {
    ChildEnvironment result;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        result.add(it.key().toUtf8(), it.value().toUtf8());
    result.finish();
    return result;
}

// No decoding, no map, one buffer.
ChildEnvironment ChildEnvironment::inheritedWith(const InheritedEnvironment& inherited,
                                                 const QByteArray& name, const QByteArray& value) {
    ChildEnvironment result;
    for (const QByteArray& entry : inherited.entries()) {
        if (!InheritedEnvironment::sets(entry, name))
            result.add(entry);
    }
    result.add(name, value);
    result.finish();
    return result;
}

void ChildEnvironment::add(const QByteArray& entry) {
    offsets_.push_back(buffer_.size());
    buffer_.append(entry);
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
