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

// Replies up to this size are parsed where they arrive, in well under a millisecond.
inline constexpr qsizetype replyParsedInPlace = 64 * 1024;

// The reply bytes of an engine action as a JSON object; a larger reply is parsed on a worker
// thread so that it does not stall the main thread. Throws BridgeError::invalidResponse for
// JSON that is not an object, and ReplyParseError for bytes that are not JSON.
QCoro::Task<QJsonObject> replyObject(QByteArray bytes);

} // namespace tarnwick
