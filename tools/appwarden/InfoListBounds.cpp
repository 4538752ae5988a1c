#include "InfoListBounds.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::size_t trailerSize = 32;

// One object of a binary property list: its type (the marker's high half), its element count
// and where its body starts.
struct Object {
    std::uint8_t type;
    std::uint64_t count;
    std::size_t body;
};

class BinaryList {
public:
    explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

    bool withinBounds() {
        if (bytes_.size() < 8 + trailerSize) {
            return false;
        }
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = byte(trailer + 6);
        refSize_ = byte(trailer + 7);
        const auto count = number(trailer + 8, 8);
        const auto top = number(trailer + 16, 8);
        const auto table = number(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || !count || !top ||
            !table || *count > bytes_.size() || *top >= *count || *table > trailer ||
            *count * offsetSize_ > trailer - *table) {
            return false;
        }
        objects_ = *count;
        table_ = static_cast<std::size_t>(*table);
        return walk(*top);
    }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

    std::optional<std::uint64_t> number(std::size_t at, int width) const {
        if (width < 1 || width > 8 || at > bytes_.size() ||
            static_cast<std::size_t>(width) > bytes_.size() - at) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | byte(at + static_cast<std::size_t>(i));
        }
        return value;
    }

    std::optional<Object> object(std::uint64_t index) const {
        const auto offset = number(table_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset >= table_) {
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(*offset);
        Object found{static_cast<std::uint8_t>(byte(at) >> 4),
                     static_cast<std::uint64_t>(byte(at) & 0x0F), at + 1};
        if (found.count == 0x0F && found.type > 2) {
            if (at + 1 >= table_ || (byte(at + 1) >> 4) != 1) {
                return std::nullopt;
            }
            const int width = 1 << (byte(at + 1) & 0x0F);
            const auto count = number(at + 2, width);
            if (!count || *count > bytes_.size()) {
                return std::nullopt;
            }
            found.count = *count;
            found.body = at + 2 + static_cast<std::size_t>(width);
        }
        return found;
    }

    static bool isText(const Object& found) {
        return found.type == 5 || found.type == 6 || found.type == 7;
    }

    bool isKey(std::uint64_t index) const {
        const auto key = object(index);
        return key && isText(*key);
    }

    // A text that lies in the list and holds no U+0000: the library would cut it short there.
    bool textAcceptable(const Object& text) const {
        const std::size_t unit = text.type == 6 ? 2 : 1;
        if (text.body > table_ || text.count > (table_ - text.body) / unit) {
            return false;
        }
        const std::string_view units = bytes_.substr(text.body, text.count * unit);
        for (std::size_t i = 0; i < units.size(); i += unit) {
            if (units[i] == 0 && (unit == 1 || units[i + 1] == 0)) {
                return false;
            }
        }
        return true;
    }

    // Visits every object as often as containers refer to it, up to the bounds.
    bool walk(std::uint64_t top) const {
        std::vector<std::pair<std::uint64_t, int>> pending{{top, 1}};
        std::size_t nodes = 0;
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            if (++nodes > maximumInfoNodes || depth > maximumInfoDepth) {
                return false;
            }
            const auto found = object(index);
            if (!found || (isText(*found) && !textAcceptable(*found))) {
                return false;
            }
            const bool dictionary = found->type == 0x0D;
            if (found->type != 0x0A && found->type != 0x0C && !dictionary) {
                continue;
            }
            const std::uint64_t references = found->count * (dictionary ? 2 : 1);
            if (found->body > table_ || references > (table_ - found->body) / refSize_ ||
                references + nodes + pending.size() > maximumInfoNodes) {
                return false;
            }
            for (std::uint64_t i = 0; i < references; ++i) {
                const auto child = number(found->body + i * refSize_, refSize_);
                if (!child || *child >= objects_ ||
                    (dictionary && i < found->count && !isKey(*child))) {
                    return false;
                }
                pending.emplace_back(*child, depth + 1);
            }
        }
        return true;
    }

    std::string_view bytes_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t objects_ = 0;
    std::size_t table_ = 0;
};

} // namespace

bool infoListWithinBounds(std::string_view bytes) {
    return !bytes.starts_with("bplist00") || BinaryList(bytes).withinBounds();
}

} // namespace tarnwick
