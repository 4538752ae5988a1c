/*
 * Checks whether a generated key is present in the process's own writable memory. The key is
 * derived from a seed one character at a time, so the scan can compare against it without ever
 * assembling it. Both public checks run the same scan over the regions listed in /proc/self/maps,
 * reading them through /proc/self/mem, and differ only in whether one-byte characters count as
 * well as two-byte ones.
 */
#include "MemoryScan.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace tarnwick {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Unsigned arithmetic wraps, so a given input yields the same value on every call; at() relies on
// this to reproduce the key.
std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

struct Region {
    std::uintptr_t start;
    std::uintptr_t end;
};

QList<Region> writableRegions() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QList<Region> regions;
    if (!maps.open(QIODevice::ReadOnly))
        return regions;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Keeps mappings that are both readable and writable, such as "rw-p"; a blank last line
        // has too few fields and is dropped here.
        if (fields.size() < 2 || !fields[1].startsWith("rw"))
            continue;
        const QList<QByteArray> bounds = fields[0].split('-');
        regions.append({static_cast<std::uintptr_t>(bounds[0].toULongLong(nullptr, 16)),
                        static_cast<std::uintptr_t>(bounds[1].toULongLong(nullptr, 16))});
    }
    return regions;
}

} // namespace

char MadeUpKey::at(int index) const {
    // The terminating null is excluded, leaving 62 characters: a mixed value of 64 gives index 2,
    // 'C'.
    return alphabet[mixed(seed_ + static_cast<std::uint64_t>(index)) % (sizeof(alphabet) - 1)];
}

QString MadeUpKey::text() const {
    QString key(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        key[i] = QLatin1Char(at(i));
    return key;
}

bool MadeUpKey::inMemory() const {
    return scan(true);
}

bool MadeUpKey::inMemoryAsText() const {
    return scan(false);
}

bool MadeUpKey::scan(bool utf8) const {
    constexpr std::size_t chunk = 1 << 20;
    // Room for a whole two-byte key, so one starting on the last byte of a chunk is still matched
    // in that read.
    constexpr std::size_t overlap = 2 * length;
    // Outside the heap, so that the scan's reads leave no copy there.
    void* mapped = ::mmap(nullptr, chunk + overlap, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    const auto* buffer = static_cast<const unsigned char*>(mapped);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    const auto matchesAt = [this, buffer](std::size_t from, std::size_t end, int width) {
        if (end - from < static_cast<std::size_t>(length * width))
            return false;
        for (int i = 0; i < length; ++i) {
            // At width 2 the low byte comes first and the high byte must be zero, as in
            // little-endian UTF-16.
            if (buffer[from + i * width] != static_cast<unsigned char>(at(i)) ||
                (width == 2 && buffer[from + i * 2 + 1] != 0))
                return false;
        }
        return true;
    };
    const auto first = static_cast<unsigned char>(at(0));
    bool found = false;
    for (const Region& region : writableRegions()) {
        if (found)
            break;
        for (std::uintptr_t from = region.start; from < region.end && !found; from += chunk) {
            const std::size_t size = std::min<std::uintptr_t>(chunk + overlap, region.end - from);
            const ssize_t got = ::pread(memory, mapped, size, static_cast<off_t>(from));
            // A failed read skips the chunk, and a short one limits the search to the bytes
            // received.
            for (std::size_t i = 0; got > 0 && i < static_cast<std::size_t>(got) && !found; ++i)
                found =
                    buffer[i] == first && (matchesAt(i, got, 2) || (utf8 && matchesAt(i, got, 1)));
        }
    }
    ::close(memory);
    ::munmap(mapped, chunk + overlap);
    return found;
}

} // namespace tarnwick
