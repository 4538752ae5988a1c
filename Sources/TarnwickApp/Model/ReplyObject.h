#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace tarnwick {

// Reply bytes that are not JSON at all.
class ReplyParseError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reply bytes of an engine action as a JSON object, parsed on a worker thread so that a
// large reply does not stall the main thread. Throws BridgeError::invalidResponse for JSON
// that is not an object, and ReplyParseError for bytes that are not JSON.
QCoro::Task<QJsonObject> replyObject(QByteArray bytes);

} // namespace tarnwick
