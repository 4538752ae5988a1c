#pragma once

#include "TarnwickApp/Model/Model.h"

#include <QByteArray>

namespace tarnwick::bench {

// The largest `get` reply below the bridge's 8 MiB limit: about 2,250 answered turns, each
// with twenty evidence items.
QByteArray largestGetReply();

// An engine that answers `get` with `reply` and `status` with one ready conversation, "c1".
Transport largestConversationEngine(QByteArray reply);

} // namespace tarnwick::bench
