#pragma once

#include "TarnwickCore/Bridge/UniqueFd.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tarnwick {

class Child;
class InheritedEnvironment;

// A flat map of texts: the request of an engine action, or a process environment.
using TextMap = QMap<QString, QString>;

// The failure of one engine call.
class BridgeError final : public std::exception {
public:
    enum class Kind {
        incompatible,
        failed,
        backend,
        missing,
        configuration,
        pathNotText,
        timeout,
        oversized,
        invalidResponse,
        cancelled
    };

    static BridgeError incompatible(const QString& text) { return {Kind::incompatible, text}; }
    static BridgeError failed(const QString& text) { return {Kind::failed, text}; }
    static BridgeError backend(const QString& code) { return {Kind::backend, code}; }
    static BridgeError missing(const QString& path) { return {Kind::missing, path}; }
    static BridgeError configuration() { return {Kind::configuration, {}}; }
    // An absolute path whose name was not valid UTF-8 (or holds U+FFFD): as text it names
    // another file or none.
    static BridgeError pathNotText(const QString& path) { return {Kind::pathNotText, path}; }
    static BridgeError timeout() { return {Kind::timeout, {}}; }
    static BridgeError oversized() { return {Kind::oversized, {}}; }
    static BridgeError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static BridgeError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    const QString& payload() const { return payload_; }
    QString code() const;
    std::optional<QString> detail() const;
    const char* what() const noexcept override;

    bool operator==(const BridgeError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

private:
    BridgeError(Kind kind, QString payload);

    Kind kind_;
    QString payload_;
    QByteArray what_;
};

// One engine program and its workspace; `call` runs one engine action.
struct Backend {
    QString executable;
    QString workspace;
    // The engine file held open since it was checked; when there is one, that file is started
    // (named `executable` to itself), never whatever lies at the path by then.
    std::shared_ptr<const UniqueFd> program = {};

    static const QString protocolName;
    static const QStringList actions;

    // Runs `<executable> full assistant <action>` on a worker thread and resumes on the
    // caller's thread with the reply bytes, or throws BridgeError. A stop request on `stop`
    // is the caller's cancellation. The engine inherits the environment as it stood when the
    // call was made.
    QCoro::Task<QByteArray> call(QString action, TextMap input, double timeout,
                                 std::stop_token stop = {}) const;
    // Work on the reply bytes, on the worker thread.
    using AfterReply = std::function<void(const QByteArray& reply)>;
    // As `call`, on the backend that `find` gives on the worker thread just before the engine
    // starts: finding the engine and running it cost the caller one hand-over, not two. What
    // `find` throws ends the call with nothing started. `after`, when given, runs on the
    // worker once a reply came, before the caller resumes.
    static QCoro::Task<QByteArray> callFound(std::function<Backend()> find, QString action,
                                             TextMap input, double timeout, AfterReply after = {});

    static TextMap environment(const QString& action, const TextMap& inherited);
    static bool looksIncompatible(const QString& line);

    bool operator==(const Backend&) const = default;

private:
    // The body of `call`, on the worker thread: validates, runs the engine with `process`
    // as the environment it inherits and classifies what it gave back.
    QByteArray run(const QString& action, const TextMap& input, double timeout,
                   const InheritedEnvironment& process, Child& child) const;
    void validate(const QString& action) const;
};

} // namespace tarnwick
