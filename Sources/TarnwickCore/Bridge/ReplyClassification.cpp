#include "TarnwickCore/Bridge/ReplyClassification.h"

#include "TarnwickCore/Text/Graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <utility>

namespace tarnwick {

namespace {

constexpr int maxLineLength = 240;

// Every newline character is a single code unit; CR LF is one character and so one
// separator.
bool isNewline(QChar first) {
    const char16_t c = first.unicode();
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void checkProtocol(const QJsonObject& reply) {
    const QJsonValue protocol = reply.value(QStringLiteral("protocol"));
    if (protocol.isString() && protocol.toString() == Backend::protocolName)
        return;
    const QString found = protocol.isString() ? protocol.toString() : QStringLiteral("missing");
    throw BridgeError::incompatible(QStringLiteral("protocol ") + found +
                                    QStringLiteral(", expected ") + Backend::protocolName);
}

BridgeError failureWithoutReply(qint32 status, const QString& line) {
    if (status == 0)
        return BridgeError::invalidResponse();
    return Backend::looksIncompatible(line) ? BridgeError::incompatible(line)
                                            : BridgeError::failed(line);
}

} // namespace

QString firstErrorLine(const QByteArray& stderrBytes) {
    const QString text = QString::fromUtf8(stderrBytes);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = -1;
    int kept = 0;
    qsizetype at = 0;
    for (qsizetype next = 0; (next = characters.toNextBoundary()) != -1;) {
        if (splitsCharacter(text, next))
            continue;
        const qsizetype begin = std::exchange(at, next);
        if (isNewline(text.at(begin))) {
            if (start >= 0)
                return text.mid(start, begin - start);
            continue;
        }
        if (start < 0)
            start = begin;
        if (++kept == maxLineLength)
            return text.mid(start, next - start);
    }
    return start < 0 ? QString() : text.mid(start);
}

QByteArray classifyReply(const QString& action, const Child::Result& result) {
    if (result.tooLarge)
        throw BridgeError::oversized();
    const QString line = firstErrorLine(result.stderr);
    const QJsonDocument document = QJsonDocument::fromJson(result.stdout);
    if (!document.isObject())
        throw failureWithoutReply(result.status, line);
    const QJsonObject reply = document.object();
    const QJsonValue error = reply.value(QStringLiteral("error"));
    if (error.isString())
        throw BridgeError::backend(error.toString());
    if (result.status != 0)
        throw BridgeError::failed(line);
    if (action == QStringLiteral("status"))
        checkProtocol(reply);
    return result.stdout;
}

} // namespace tarnwick
