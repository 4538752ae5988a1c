#pragma once

#include "TarnwickApp/Model/Turn.h"

#include <QJsonObject>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tarnwick {

// The turns of a `get` reply, and the job of its first working turn.
struct Transcript {
    QList<Turn> turns;
    // The `job_id` of the first working turn; none when no turn works or that one names no job.
    std::optional<QString> workingJob;

    static Transcript parse(const QJsonObject& reply);
    static Turn turn(const QJsonObject& entry);

    // Parses on a worker thread: a large reply must not stall the main thread.
    static QCoro::Task<Transcript> parsedOffThread(QJsonObject reply);
};

} // namespace tarnwick
