#include "TarnwickPlatform/PropertyListBounds.h"

#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace tarnwick::PropertyList {

namespace {

constexpr qsizetype trailerSize = 32;

// One object of a binary property list: its type (the marker's high half), its element count
// and where its body starts.
struct Object {
    quint8 type;
    quint64 count;
    qsizetype body;
};

class BinaryList {
public:
    explicit BinaryList(QByteArrayView bytes) : bytes_(bytes) {}

    bool withinBounds() {
        if (bytes_.size() < 8 + trailerSize)
            return false;
        const qsizetype trailer = bytes_.size() - trailerSize;
        offsetSize_ = quint8(bytes_[trailer + 6]);
        refSize_ = quint8(bytes_[trailer + 7]);
        const auto count = number(trailer + 8, 8);
        const auto top = number(trailer + 16, 8);
        const auto table = number(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || !count || !top ||
            !table || *count > quint64(bytes_.size()) || *top >= *count ||
            *table > quint64(trailer) || *count * offsetSize_ > quint64(trailer) - *table)
            return false;
        objects_ = *count;
        table_ = qsizetype(*table);
        return walk(*top);
    }

private:
    std::optional<quint64> number(qsizetype at, int width) const {
        if (at < 0 || width < 1 || width > 8 || at + width > bytes_.size())
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(bytes_[at + i]);
        return value;
    }

    std::optional<Object> object(quint64 index) const {
        const auto offset = number(table_ + qsizetype(index) * offsetSize_, offsetSize_);
        if (!offset || *offset >= quint64(table_))
            return std::nullopt;
        const qsizetype at = qsizetype(*offset);
        const quint8 marker = quint8(bytes_[at]);
        Object found{quint8(marker >> 4), quint64(marker & 0x0F), at + 1};
        if (found.count == 0x0F && found.type != 0 && found.type != 1 && found.type != 2) {
            if (at + 1 >= table_ || (quint8(bytes_[at + 1]) >> 4) != 1)
                return std::nullopt;
            const int width = 1 << (quint8(bytes_[at + 1]) & 0x0F);
            const auto count = number(at + 2, width);
            if (!count || *count > quint64(bytes_.size()))
                return std::nullopt;
            found.count = *count;
            found.body = at + 2 + width;
        }
        return found;
    }

    bool isKey(quint64 index) const {
        const auto key = object(index);
        return key && isText(*key);
    }

    static bool isText(const Object& found) {
        return found.type == 5 || found.type == 6 || found.type == 7;
    }

    // A text that lies in the list and holds no U+0000: the parser would cut it short there.
    bool textAcceptable(const Object& text) const {
        const int unit = text.type == 6 ? 2 : 1;
        if (text.count * unit > quint64(table_ - text.body))
            return false;
        const QByteArrayView units = bytes_.sliced(text.body, qsizetype(text.count) * unit);
        for (qsizetype i = 0; i < units.size(); i += unit) {
            if (units[i] == 0 && (unit == 1 || units[i + 1] == 0))
                return false;
        }
        return true;
    }

    // Visits every object as often as containers refer to it, up to the bounds.
    bool walk(quint64 top) const {
        QList<std::pair<quint64, int>> pending{{top, 1}};
        qsizetype nodes = 0;
        while (!pending.isEmpty()) {
            const auto [index, depth] = pending.takeLast();
            if (++nodes > maxNodes || depth > maxDepth)
                return false;
            const auto found = object(index);
            if (!found || (isText(*found) && !textAcceptable(*found)))
                return false;
            const bool dictionary = found->type == 0x0D;
            if (found->type != 0x0A && found->type != 0x0C && !dictionary)
                continue;
            const quint64 references = found->count * (dictionary ? 2 : 1);
            if (references > quint64(table_ - found->body) / refSize_ ||
                qsizetype(references) + nodes + pending.size() > maxNodes)
                return false;
            for (quint64 i = 0; i < references; ++i) {
                const auto child = number(found->body + qsizetype(i) * refSize_, refSize_);
                if (!child || *child >= objects_)
                    return false;
                if (dictionary && i < found->count && !isKey(*child))
                    return false;
                pending.append({*child, depth + 1});
            }
        }
        return true;
    }

    QByteArrayView bytes_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objects_ = 0;
    qsizetype table_ = 0;
};

// The nesting of <dict> and <array> elements in an XML list, counted from the tags alone;
// anything that looks like a tag counts, so a nest hidden in a comment is refused as well.
bool xmlWithinBounds(QByteArrayView bytes) {
    int depth = 0;
    qsizetype tags = 0;
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        const bool closing = at + 1 < bytes.size() && bytes[at + 1] == '/';
        const QByteArrayView rest = bytes.sliced(at + (closing ? 2 : 1));
        const bool container = rest.startsWith("dict") || rest.startsWith("array");
        if (++tags > maxNodes)
            return false;
        if (!container)
            continue;
        const qsizetype end = bytes.indexOf('>', at);
        const bool empty = end > 0 && bytes[end - 1] == '/';
        if (closing)
            --depth;
        else if (!empty && ++depth > maxDepth)
            return false;
    }
    return true;
}

} // namespace

bool withinBounds(const QByteArray& bytes) {
    if (bytes.startsWith("bplist00"))
        return BinaryList(bytes).withinBounds();
    return xmlWithinBounds(bytes);
}

} // namespace tarnwick::PropertyList
