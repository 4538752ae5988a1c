#pragma once

#include "TarnwickCore/Bridge/Child.h"

namespace tarnwick {

// The first non-empty line of an engine's standard error, cut to 240 user-perceived
// characters; invalid UTF-8 shows as U+FFFD.
QString firstErrorLine(const QByteArray& stderrBytes);

// What an engine process gave back, as the reply bytes of `action`; throws BridgeError
// when the reply is no answer.
QByteArray classifyReply(const QString& action, const Child::Result& result);

} // namespace tarnwick
