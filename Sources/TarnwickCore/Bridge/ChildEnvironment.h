#pragma once

#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Bridge/InheritedEnvironment.h"

#include <QByteArray>

#include <vector>

namespace tarnwick {

// A child's environment as the spawn takes it: "key=value" C strings ended by a null entry,
// all in one buffer.
class ChildEnvironment final {
public:
    static ChildEnvironment fromMap(const TextMap& env);
    // The inherited environment byte for byte, with `name` set to `value` in place of any
    // inherited value.
    static ChildEnvironment inheritedWith(const InheritedEnvironment& inherited,
                                          const QByteArray& name, const QByteArray& value);

    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;
    ChildEnvironment(ChildEnvironment&&) = default;
    ChildEnvironment& operator=(ChildEnvironment&&) = default;

    char* const* get() const { return pointers_.data(); }

private:
    ChildEnvironment() = default;
    void add(const QByteArray& entry);
    void add(const QByteArray& name, const QByteArray& value);
    void finish();

    QByteArray buffer_;
    std::vector<qsizetype> offsets_;
    std::vector<char*> pointers_;
};

} // namespace tarnwick
