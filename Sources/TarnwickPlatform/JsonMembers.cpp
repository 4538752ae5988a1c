#include "TarnwickPlatform/JsonMembers.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace tarnwick {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the member starting at `at` ends: at the next comma or closing brace that lies outside
// every text and bracket. Bytes that are not UTF-8 are never JSON punctuation, so the scan
// needs no decoding.
qsizetype memberEnd(const QByteArray& json, qsizetype at) {
    int depth = 0;
    bool inText = false;
    for (qsizetype i = at; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"')
            inText = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
        else if ((c == ',' || c == '}') && depth == 0)
            return i;
    }
    return json.size();
}

// The one member of `{member}`, or nothing when that is not JSON.
std::optional<QJsonObject> parsedMember(const QByteArray& member) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('{' + member + '}', &error);
    if (error.error != QJsonParseError::NoError || document.object().size() != 1)
        return std::nullopt;
    return document.object();
}

// The key of a member that is not JSON, as written, for saying what was left out.
QString writtenKey(const QString& member) {
    static const QRegularExpression key(QStringLiteral(R"key(^\s*"((?:[^"\\]|\\.)*)")key"));
    const QRegularExpressionMatch match = key.match(member);
    return match.hasMatch() ? match.captured(1) : member.trimmed().left(40);
}

void take(const QByteArray& member, JsonMembers& read) {
    std::optional<QJsonObject> parsed = parsedMember(member);
    const QString text = QString::fromUtf8(member);
    if (!parsed) {
        // Only bytes that are not UTF-8 are replaced; anything else wrong stays wrong.
        parsed = parsedMember(text.toUtf8());
        if (!parsed) {
            read.setAside.append(writtenKey(text));
            return;
        }
        read.notText.append(parsed->begin().key());
    }
    read.members.insert(parsed->begin().key(), parsed->begin().value());
}

} // namespace

std::optional<JsonMembers> readJsonMembers(const QByteArray& json) {
    qsizetype at = 0;
    while (at < json.size() && isBlank(json.at(at)))
        ++at;
    if (at == json.size() || json.at(at) != '{')
        return std::nullopt;
    JsonMembers read;
    for (++at; at < json.size(); ++at) {
        const qsizetype end = memberEnd(json, at);
        const QByteArray member = json.mid(at, end - at);
        if (!member.trimmed().isEmpty())
            take(member, read);
        at = end;
        if (at < json.size() && json.at(at) == '}') {
            read.closed = true;
            break;
        }
    }
    return read;
}

} // namespace tarnwick
