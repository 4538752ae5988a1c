#pragma once

#include "TarnwickApp/Model/Model.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <variant>

namespace tarnwick {

class VirtualClock;

// A scripted transport: answers each action from a queue of one-off outcomes, then from
// the action's standing outcome, and records every call.
class FakeEngine final : public QObject {
    Q_OBJECT

public:
    using Outcome = std::variant<QJsonObject, BridgeError>;
    struct Call {
        QString action;
        TextMap request;
        std::chrono::milliseconds at;
    };

    explicit FakeEngine(const VirtualClock* clock = nullptr) : clock_(clock) {}

    void answer(const QString& action, Outcome outcome) { standing_.insert(action, outcome); }
    void queue(const QString& action, Outcome outcome) { queued_[action].append(outcome); }
    // The next call of the action waits until `release`.
    void hold(const QString& action) { held_.insert(action); }
    void release() { emit released(); }

    Transport transport();
    const QList<Call>& calls() const { return calls_; }
    QList<Call> calls(const QString& action) const;

signals:
    void released();

private:
    QCoro::Task<QJsonObject> respond(QString action, TextMap request);

    const VirtualClock* clock_;
    QHash<QString, Outcome> standing_;
    QHash<QString, QList<Outcome>> queued_;
    QSet<QString> held_;
    QList<Call> calls_;
};

// Replies the fake engine gives.
QJsonObject readyStatus(const QJsonArray& conversations = {}, const QJsonArray& projects = {});
QJsonObject accepted(const QString& conversation, const QString& job);
QJsonObject jobStatus(const QString& status);
QJsonObject transcript(const QJsonArray& turns);

} // namespace tarnwick
