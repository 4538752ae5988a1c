#include "TarnwickApp/Model/ReplyObject.h"
#include "TarnwickApp/Model/OffThread.h"

#include "TarnwickCore/Bridge/Bridge.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tarnwick {
namespace {

struct Parsed {
    QJsonDocument document;
    QJsonParseError error;
};

Parsed parsed(const QByteArray& bytes) {
    Parsed result;
    result.document = QJsonDocument::fromJson(bytes, &result.error);
    return result;
}

QJsonObject objectOf(const Parsed& reply) {
    if (reply.error.error != QJsonParseError::NoError)
        throw ReplyParseError(reply.error.errorString().toStdString());
    if (!reply.document.isObject())
        throw BridgeError::invalidResponse();
    return reply.document.object();
}

} // namespace

QCoro::Task<QJsonObject> replyObject(QByteArray bytes) {
    // Handing a reply of a few kilobytes to another thread costs more than parsing it.
    if (bytes.size() <= replyParsedInPlace)
        co_return objectOf(parsed(bytes));
    OffThread<Parsed> parsing([bytes] { return parsed(bytes); });
    co_return objectOf(co_await parsing);
}

} // namespace tarnwick
