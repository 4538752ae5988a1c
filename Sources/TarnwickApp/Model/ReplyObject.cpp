#include "TarnwickApp/Model/ReplyObject.h"

#include "TarnwickCore/Bridge/Bridge.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tarnwick {
namespace {

struct Parsed {
    QJsonDocument document;
    QJsonParseError error;
};

} // namespace

QCoro::Task<QJsonObject> replyObject(QByteArray bytes) {
    QFuture<Parsed> parsing = QtConcurrent::run([bytes] {
        Parsed result;
        result.document = QJsonDocument::fromJson(bytes, &result.error);
        return result;
    });
    const Parsed parsed = co_await parsing;
    if (parsed.error.error != QJsonParseError::NoError)
        throw ReplyParseError(parsed.error.errorString().toStdString());
    if (!parsed.document.isObject())
        throw BridgeError::invalidResponse();
    co_return parsed.document.object();
}

} // namespace tarnwick
