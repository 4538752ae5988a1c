#include "TarnwickCore/Bridge/RequestJson.h"

namespace tarnwick {

namespace {

// Only the quote, the backslash and the control characters need escaping; every other
// character stands as its UTF-8 bytes.
void appendString(QByteArray& json, const QString& text) {
    static constexpr char hex[] = "0123456789abcdef";
    json += '"';
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += hex[byte >> 4];
            json += hex[byte & 0xF];
        } else {
            json += c;
        }
    }
    json += '"';
}

} // namespace

QByteArray requestJson(const TextMap& input) {
    QByteArray json = "{";
    for (auto it = input.cbegin(); it != input.cend(); ++it) {
        if (it != input.cbegin())
            json += ',';
        appendString(json, it.key());
        json += ':';
        appendString(json, it.value());
    }
    json += '}';
    return json;
}

} // namespace tarnwick
