#include "TarnwickCore/Bridge/Bridge.h"

#include "TarnwickCore/Bridge/Child.h"
#include "TarnwickCore/Bridge/ReplyClassification.h"

#include <QFile>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace tarnwick {

namespace {

// What the worker hands back: the reply bytes or the error to rethrow on the caller's side.
struct Outcome {
    QByteArray bytes;
    std::exception_ptr error;
};

// A thread of its own per call, so that engine calls never queue behind each other.
QFuture<Outcome> onOwnThread(std::function<QByteArray()> work) {
    QPromise<Outcome> promise;
    QFuture<Outcome> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.bytes = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise.addResult(std::move(outcome));
        promise.finish();
    }).detach();
    return future;
}

TextMap inheritedEnvironment() {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    TextMap env;
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    return env;
}

QByteArray encoded(const TextMap& input) {
    QJsonObject request;
    for (auto it = input.cbegin(); it != input.cend(); ++it)
        request.insert(it.key(), it.value());
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

} // namespace

QCoro::Task<QByteArray> Backend::call(QString action, TextMap input, double timeout,
                                      std::stop_token stop) const {
    const auto child = std::make_shared<Child>();
    const std::stop_callback onStop(stop, [child] { child->cancel(); });
    // A named future: the compiler mishandles temporaries inside a co_await expression.
    QFuture<Outcome> worker = onOwnThread([backend = *this, action, input, timeout, child] {
        return backend.run(action, input, timeout, *child);
    });
    Outcome outcome = co_await worker;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.bytes;
}

QByteArray Backend::run(const QString& action, const TextMap& input, double timeout,
                        Child& child) const {
    validate(action);
    const QByteArray request = encoded(input);
    TextMap env = environment(action, inheritedEnvironment());
    env.insert(QStringLiteral("TARNWICK_HOME"), workspace);
    const QStringList arguments = {executable, QStringLiteral("full"), QStringLiteral("assistant"),
                                   action};
    return classifyReply(action, child.spawn(arguments, env, request, timeout));
}

void Backend::validate(const QString& action) const {
    if (!executable.startsWith(QLatin1Char('/')) || !workspace.startsWith(QLatin1Char('/')) ||
        !actions.contains(action))
        throw BridgeError::configuration();
    const QByteArray path = QFile::encodeName(executable);
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        throw BridgeError::missing(executable);
    if (::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) != 0)
        throw BridgeError::configuration();
}

TextMap Backend::environment(const QString& action, const TextMap& inherited) {
    if (action != QStringLiteral("secret"))
        return inherited;
    TextMap env = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin")},
                   {QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1")},
                   {QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1")}};
    for (const char* name : {"HOME", "USER", "LOGNAME", "LANG", "TMPDIR"}) {
        const QString key = QString::fromLatin1(name);
        if (inherited.contains(key))
            env.insert(key, inherited.value(key));
    }
    return env;
}

bool Backend::looksIncompatible(const QString& line) {
    for (const char* phrase :
         {"unknown step", "invalid choice", "unrecognized arguments", "no such command"}) {
        if (line.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace tarnwick
