#pragma once

#include "TarnwickApp/Model/Model.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace tarnwick::bench {

// A long answer in the form answers take: list lines with emphasis and inline code.
QString longAnswer(qsizetype bytes);

// One answered turn: `answer`, and `items` evidence items of three facts each.
QJsonObject answeredTurn(const QString& question, const QString& answer, int items);

// A `get` reply holding `turns`.
QByteArray getReply(const QJsonArray& turns);

// The largest `get` reply below the bridge's 8 MiB limit: about 2,200 answered turns, each
// with twenty evidence items, and last a turn with 1,000 evidence items of three facts each
// and a 256 KiB answer.
QByteArray largestGetReply();

// An engine that answers `get` with the reply of the conversation asked for and `status` with
// these conversations, all ready; the first is "c1".
Transport conversationsEngine(QHash<QString, QByteArray> replies);

} // namespace tarnwick::bench
