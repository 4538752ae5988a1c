#include "TarnwickApp/Model/Model.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr int errorsToGiveUp = 5;

// 2 s after a reply, then doubled per error in a row, at most 30 s.
std::chrono::milliseconds delayAfter(int errors) {
    return std::min(std::chrono::milliseconds(std::chrono::seconds(2 << errors)),
                    std::chrono::milliseconds(std::chrono::seconds(30)));
}

bool jobEnded(const QJsonObject& reply) {
    static const QStringList finals = {QStringLiteral("completed"), QStringLiteral("failed"),
                                       QStringLiteral("cancelled")};
    const QJsonValue status =
        reply.value(QStringLiteral("job")).toObject().value(QStringLiteral("status"));
    return status.isString() && finals.contains(status.toString());
}

bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BridgeError& bridge) {
        return bridge.kind() == BridgeError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

} // namespace

void Model::startPolling(const QString& conversation, const QString& job) {
    // The callers publish the job before they call, so only the poller's own job tells whether
    // it already follows this one.
    if (pollToken_ && polledJob_ == job)
        return;
    stopPolling();
    pollToken_ = QUuid::createUuid();
    polledJob_ = job;
    polling_.emplace();
    poll(QPointer<Model>(this), {*pollToken_, generation_, conversation, job},
         polling_->get_token(), clock_);
}

void Model::stopPolling() {
    if (polling_)
        polling_->request_stop();
    abandonPolling();
}

bool Model::follows(const JobPoll& poll) const {
    return pollToken_ == poll.token && generation_ == poll.generation;
}

void Model::abandonPolling() {
    polling_.reset();
    pollToken_.reset();
    polledJob_.reset();
}

QCoro::Task<> Model::finishJob(QString conversation) {
    abandonPolling();
    assign(busy_, false, &Model::busyChanged);
    assign(job_, std::nullopt, &Model::jobChanged);
    co_await load(conversation);
}

// Holds the model weakly: a released model ends the task at its next test.
QCoro::Task<> Model::poll(QPointer<Model> model, JobPoll poll, std::stop_token stop,
                          std::shared_ptr<Clock> clock) {
    int errors = 0;
    while (!stop.stop_requested()) {
        co_await clock->sleep(delayAfter(errors), stop);
        if (!model || !model->follows(poll))
            co_return;
        const Reply reply =
            co_await model->attempt(QStringLiteral("job"), idRequest(poll.job), stop);
        if (!model || !model->follows(poll))
            co_return;
        if (!reply.error) {
            if (jobEnded(reply.object)) {
                co_await model->finishJob(poll.conversation);
                co_return;
            }
            errors = 0;
            continue;
        }
        if (isCancellation(reply.error))
            co_return;
        if (++errors == errorsToGiveUp) {
            model->fail(reply.error);
            model->abandonPolling();
            co_return;
        }
    }
}

} // namespace tarnwick
