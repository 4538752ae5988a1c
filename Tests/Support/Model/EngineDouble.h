#pragma once

#include "TarnwickApp/Model/Model.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>

namespace tarnwick {

// A model that runs the engine test double in `workspace` through real child processes, in
// English and without a trusted engine for secrets.
inline std::unique_ptr<Model> modelOnTheDouble(const QString& workspace,
                                               std::shared_ptr<Clock> clock = Clock::steady()) {
    const QJsonObject stored{{QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                             {QStringLiteral("workspace"), workspace}};
    return std::make_unique<Model>(
        std::make_shared<MemoryDefaults>(stored), std::nullopt,
        [] { return QStringList{QStringLiteral("en")}; }, nullptr, std::move(clock),
        [] { return std::optional<QString>(); });
}

// Reads one state file of the engine test double; an empty object when there is none.
inline QJsonObject readDoubleState(const QString& home, const QString& name) {
    QFile file(home + QStringLiteral("/double/") + name + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// Writes one state file of the engine test double, `double/<name>.json` in its workspace.
inline bool writeDoubleState(const QString& home, const QString& name, const QJsonObject& state) {
    const QString folder = home + QStringLiteral("/double");
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(state).toJson()) > 0;
}

// One run of the engine test double as the bridge makes it: the request on standard input;
// the reply object, the exit status and both outputs back.
struct DoubleRun {
    QJsonObject reply;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline DoubleRun runDouble(const QString& home, const QString& action, const QByteArray& input) {
    QProcess engine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_HOME"), home);
    engine.setProcessEnvironment(environment);
    engine.start(QStringLiteral(TARNWICK_TEST_ENGINE),
                 {QStringLiteral("full"), QStringLiteral("assistant"), action});
    engine.write(input);
    engine.closeWriteChannel();
    engine.waitForFinished(60'000);
    DoubleRun run{
        {}, engine.exitCode(), engine.readAllStandardOutput(), engine.readAllStandardError()};
    run.reply = QJsonDocument::fromJson(run.out).object();
    return run;
}

} // namespace tarnwick
