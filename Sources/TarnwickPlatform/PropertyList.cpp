#include "TarnwickPlatform/PropertyList.h"

#include "TarnwickPlatform/PropertyListBounds.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace tarnwick::PropertyList {

namespace {

struct NodeFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

QVariant convert(plist_t node);

QString stringOf(plist_t node) {
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

QVariant dictionaryOf(plist_t node) {
    QVariantMap result;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!key)
            break;
        result.insert(QString::fromUtf8(key), convert(value));
        std::free(key);
    }
    std::free(iterator);
    return result;
}

QVariant arrayOf(plist_t node) {
    QVariantList result;
    const uint32_t size = plist_array_get_size(node);
    for (uint32_t index = 0; index < size; ++index)
        result.append(convert(plist_array_get_item(node, index)));
    return result;
}

QVariant dataOf(plist_t node) {
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    std::free(bytes);
    return result;
}

QVariant convert(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return dictionaryOf(node);
    case PLIST_ARRAY:
        return arrayOf(node);
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue<quint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA:
        return dataOf(node);
    default:
        return {};
    }
}

} // namespace

std::optional<QVariant> parse(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !withinBounds(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    const Node owner(root);
    return convert(root);
}

} // namespace tarnwick::PropertyList
