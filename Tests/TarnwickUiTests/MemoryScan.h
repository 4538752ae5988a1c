#pragma once

#include <QString>

#include <cstdint>

namespace tarnwick {

// A key made up from a seed, so that the test can look for it in this process's memory
// without holding a copy of it there: each character is worked out when it is needed.
class MadeUpKey {
public:
    static constexpr int length = 48;

    explicit MadeUpKey(std::uint64_t seed) : seed_(seed) {}

    char at(int index) const;
    // The key as text, for the caller to type and then wipe.
    QString text() const;
    // Whether any writable memory of this process holds the key, as UTF-16 or as UTF-8, as a
    // core dump taken now would show it (freed memory included).
    bool inMemory() const;
    // Whether writable memory holds the key as UTF-16, the form of the application's own
    // strings, leaving out the UTF-8 bytes that the clipboard's transfer passes through.
    bool inMemoryAsText() const;

private:
    bool scan(bool utf8) const;

    std::uint64_t seed_;
};

} // namespace tarnwick
