#include "TarnwickCore/Bridge/RequestJson.h"

#include "TarnwickCore/Secrets/Wipe.h"

namespace tarnwick {

namespace {

// The most bytes a text can take in the request: three UTF-8 bytes for each UTF-16 unit, each
// escaped in six at most, and the two quotes.
qsizetype mostBytes(const QString& text) {
    return 18 * text.size() + 2;
}

// Only the quote, the backslash and the control characters need escaping; every other
// character stands as its UTF-8 bytes. A value may be a key, so its UTF-8 copy is wiped.
void appendString(QByteArray& json, const QString& text) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray utf8 = text.toUtf8();
    json += '"';
    for (const char c : std::as_const(utf8)) {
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
    wipe(utf8);
}

} // namespace

QByteArray requestJson(const TextMap& input) {
    // Room for the longest outcome at once: a buffer that grew would leave the bytes written so
    // far behind in the memory it gave up.
    qsizetype room = 2;
    for (auto it = input.cbegin(); it != input.cend(); ++it)
        room += mostBytes(it.key()) + mostBytes(it.value()) + 2;
    QByteArray json;
    json.reserve(room);
    json += '{';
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
