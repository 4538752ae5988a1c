#include "TarnwickCore/Bridge/Bridge.h"

#include "TarnwickCore/Bridge/BridgeWorker.h"
#include "TarnwickCore/Bridge/Child.h"
#include "TarnwickCore/Bridge/ChildEnvironment.h"
#include "TarnwickCore/Bridge/InheritedEnvironment.h"
#include "TarnwickCore/Bridge/ReplyClassification.h"
#include "TarnwickCore/Bridge/RequestJson.h"
#include "TarnwickCore/Secrets/Wipe.h"
#include "TarnwickPlatform/FileName.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace tarnwick {

namespace {

// What the secret action's reduced environment takes over from this process's, in order.
constexpr const char* secretInherited[] = {"HOME", "USER", "LOGNAME", "LANG", "TMPDIR"};

// The child's environment: the secret action's reduced one, every other action's the
// inherited environment unchanged, each with the workspace in place of any inherited value.
ChildEnvironment childEnvironment(const QString& action, const QString& workspace,
                                  const InheritedEnvironment& process) {
    const QString home = QStringLiteral("TARNWICK_HOME");
    if (action != QStringLiteral("secret"))
        return ChildEnvironment::inheritedWith(process, home.toUtf8(), workspace.toUtf8());
    // Only the names it takes over. A value that is not UTF-8 is left out rather than
    // re-encoded: a home folder named with such bytes would name another folder.
    TextMap inherited;
    for (const char* name : secretInherited) {
        const std::optional<QByteArray> value = process.value(name);
        if (!value)
            continue;
        QStringDecoder decode(QStringDecoder::Utf8);
        const QString text = decode(*value);
        if (!decode.hasError())
            inherited.insert(QString::fromLatin1(name), text);
    }
    TextMap env = Backend::environment(action, inherited);
    env.insert(home, workspace);
    return ChildEnvironment::fromMap(env);
}

} // namespace

QCoro::Task<QByteArray> Backend::call(QString action, TextMap input, double timeout,
                                      std::stop_token stop) const {
    const auto child = std::make_shared<Child>();
    const std::stop_callback onStop(stop, [child] { child->cancel(); });
    // Named: the compiler mishandles temporaries inside a co_await expression.
    BridgeWorker worker([backend = *this, action, input, timeout, child,
                         process = InheritedEnvironment::current()] {
        return backend.run(action, input, timeout, process, *child);
    });
    co_return co_await worker;
}

QCoro::Task<QByteArray> Backend::callFound(std::function<Backend()> find, QString action,
                                           TextMap input, double timeout, AfterReply after) {
    BridgeWorker worker([find = std::move(find), action, input, timeout, after = std::move(after),
                         process = InheritedEnvironment::current()] {
        Child child;
        QByteArray reply = find().run(action, input, timeout, process, child);
        if (after)
            after(reply);
        return reply;
    });
    co_return co_await worker;
}

QByteArray Backend::run(const QString& action, const TextMap& input, double timeout,
                        const InheritedEnvironment& process, Child& child) const {
    validate(action);
    QByteArray request = requestJson(input);
    // A request may carry a key: its bytes do not outlive the call.
    const auto wiping = qScopeGuard([&request] { wipe(request); });
    const ChildEnvironment env = childEnvironment(action, workspace, process);
    const QStringList arguments = {executable, QStringLiteral("full"), QStringLiteral("assistant"),
                                   action};
    return classifyReply(
        action, child.spawn(arguments, env, request, timeout, program ? program->get() : -1));
}

void Backend::validate(const QString& action) const {
    if (!executable.startsWith(QLatin1Char('/')) || !workspace.startsWith(QLatin1Char('/')) ||
        !actions.contains(action))
        throw BridgeError::configuration();
    // A path that is not the exact name of the file chosen would run another program, or hand
    // the engine another folder than the person's.
    for (const QString* path : {&executable, &workspace}) {
        if (!FileName::isExact(*path))
            throw BridgeError::pathNotText(*path);
    }
    const QByteArray path = QFile::encodeName(executable);
    // One look-up when the engine is there and executable, as it nearly always is.
    if (::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0)
        return;
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        throw BridgeError::missing(executable);
    throw BridgeError::configuration();
}

TextMap Backend::environment(const QString& action, const TextMap& inherited) {
    if (action != QStringLiteral("secret"))
        return inherited;
    TextMap env = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin")},
                   {QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1")},
                   {QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1")}};
    for (const char* name : secretInherited) {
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
