#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/Transcript.h"

#include "TarnwickCore/Text/ScalarCount.h"

#include <QThreadPool>

namespace tarnwick {
namespace {

// The conversation and job that an accepted question was given.
struct Accepted {
    QString conversation;
    QString job;
};

std::optional<Accepted> accepted(const QJsonObject& reply) {
    const QJsonValue conversation = reply.value(QStringLiteral("conversation_id"));
    const QJsonValue job =
        reply.value(QStringLiteral("job")).toObject().value(QStringLiteral("id"));
    if (!conversation.isString() || !job.isString())
        return std::nullopt;
    return Accepted{conversation.toString(), job.toString()};
}

} // namespace

QCoro::Task<> Model::refresh() {
    const QUuid generation = generation_;
    assign(connecting_, true, &Model::connectingChanged);
    const Reply reply = co_await attempt(QStringLiteral("status"), {});
    if (generation_ != generation)
        co_return;
    if (reply.error) {
        assign(connected_, false, &Model::connectedChanged);
        assign(ready_, false, &Model::readyChanged);
        assign(version_, QString(), &Model::versionChanged);
        fail(reply.error);
    } else {
        apply(reply.object);
        co_await showChosenConversation();
    }
    if (generation_ == generation)
        assign(connecting_, false, &Model::connectingChanged);
}

QCoro::Task<> Model::showChosenConversation() {
    const auto listed = [this](const Conversation& c) { return c.id == selected_; };
    std::optional<QString> choice;
    if (std::any_of(conversations_.cbegin(), conversations_.cend(), listed))
        choice = selected_;
    else if (!conversations_.isEmpty())
        choice = conversations_.first().id;
    if (choice && choice == selected_) {
        co_await load(*choice);
        co_return;
    }
    if (!choice && !selected_)
        co_return;
    // A newly selected conversation is loaded by whoever shows it.
    setSelected(choice);
    if (!choice)
        clearTurns();
}

QCoro::Task<> Model::load(QString id) {
    const QPointer<Model> self(this);
    const QUuid generation = generation_;
    Reply reply = co_await attempt(QStringLiteral("get"), idRequest(id));
    if (reply.error) {
        if (generation_ == generation)
            fail(reply.error);
        co_return;
    }
    Transcript transcript = co_await Transcript::parsedOffThread(std::move(reply.object));
    stopIfReleased(self);
    if (generation_ != generation || selected_ != id)
        co_return;
    publishTurns(std::move(transcript.turns));
    if (transcript.workingJob) {
        assign(busy_, true, &Model::busyChanged);
        assign(job_, transcript.workingJob, &Model::jobChanged);
        startPolling(id, *transcript.workingJob);
    } else if (!sending_) {
        stopPolling();
        assign(busy_, false, &Model::busyChanged);
        assign(job_, std::nullopt, &Model::jobChanged);
    }
}

QCoro::Task<> Model::send() {
    if (!ready_ || busy_ || questionBlank() || scalarCount(question_) > questionLimit)
        co_return;
    const QUuid generation = generation_;
    assign(busy_, true, &Model::busyChanged);
    sending_ = true;
    assign(failure_, std::nullopt, &Model::failureChanged);
    if (!draftRequest_)
        draftRequest_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    TextMap request{{QStringLiteral("question"), question_},
                    {QStringLiteral("request_id"), *draftRequest_}};
    if (selected_)
        request.insert(QStringLiteral("conversation_id"), *selected_);
    if (!scope_.isEmpty())
        request.insert(QStringLiteral("project_id"), scope_);

    const Reply reply = co_await attempt(QStringLiteral("ask"), request);
    if (generation_ != generation)
        co_return;
    const std::optional<Accepted> answer = reply.error ? std::nullopt : accepted(reply.object);
    if (!answer) {
        sending_ = false;
        assign(busy_, false, &Model::busyChanged);
        fail(reply.error ? reply.error : std::make_exception_ptr(BridgeError::invalidResponse()));
        co_return;
    }
    setQuestion({});
    draftRequest_.reset();
    assign(job_, std::optional(answer->job), &Model::jobChanged);
    sending_ = false;
    if (selected_ == answer->conversation) {
        co_await refreshStatusQuietly(generation);
        if (generation_ == generation)
            co_await load(answer->conversation);
    } else {
        setSelected(answer->conversation);
        co_await refreshStatusQuietly(generation);
    }
    // After a change of engine the job belongs to the old one: nothing is left to follow.
    if (generation_ == generation)
        startPolling(answer->conversation, answer->job);
}

QCoro::Task<> Model::refreshStatusQuietly(QUuid generation) {
    const Reply reply = co_await attempt(QStringLiteral("status"), {});
    if (!reply.error && generation_ == generation)
        apply(reply.object);
}

QCoro::Task<> Model::stop() {
    if (!job_)
        co_return;
    const QUuid generation = generation_;
    stopPolling();
    const Reply reply = co_await attempt(QStringLiteral("cancel"), idRequest(*job_));
    if (generation_ != generation)
        co_return;
    if (reply.error) {
        fail(reply.error);
    } else {
        assign(busy_, false, &Model::busyChanged);
        assign(job_, std::nullopt, &Model::jobChanged);
    }
    if (selected_)
        co_await load(*selected_);
}

QCoro::Task<> Model::deleteConversation(QString id) {
    if (busy_)
        co_return;
    const QUuid generation = generation_;
    const Reply reply = co_await attempt(QStringLiteral("delete"), idRequest(id));
    if (generation_ != generation)
        co_return;
    if (reply.error) {
        fail(reply.error);
        co_return;
    }
    if (selected_ == id) {
        setSelected(std::nullopt);
        clearTurns();
    }
    co_await refresh();
}

void Model::newConversation() {
    if (busy_)
        return;
    setSelected(std::nullopt);
    clearTurns();
    assign(failure_, std::nullopt, &Model::failureChanged);
    ++revision_;
    emit revisionChanged();
}

void Model::selectAdjacent(int offset) {
    if (busy_ || conversations_.isEmpty())
        return;
    const auto found = std::find_if(conversations_.cbegin(), conversations_.cend(),
                                    [this](const Conversation& c) { return c.id == selected_; });
    const qsizetype count = conversations_.size();
    qsizetype position = found - conversations_.cbegin();
    if (found == conversations_.cend())
        position = offset > 0 ? -1 : count;
    const qsizetype target = std::clamp<qsizetype>(position + offset, 0, count - 1);
    setSelected(conversations_.at(target).id);
}

bool Model::questionBlank() const {
    return question_.trimmed().isEmpty();
}

void Model::clearTurns() {
    if (turns_.isEmpty())
        return;
    turns_.clear();
    emit turnsChanged();
}

void Model::publishTurns(QList<Turn> turns) {
    // Swapped rather than compared, and the old transcript freed on a worker thread: a
    // transcript can be megabytes of evidence.
    turns_.swap(turns);
    QThreadPool::globalInstance()->start([old = std::move(turns)]() mutable { old.clear(); });
    emit turnsChanged();
    ++revision_;
    emit revisionChanged();
}

} // namespace tarnwick
