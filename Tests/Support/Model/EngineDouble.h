#pragma once

#include "TarnwickApp/Model/Model.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tarnwick {

// A model that runs the engine test double in `workspace` through real child processes.
inline std::unique_ptr<Model> modelOnTheDouble(const QString& workspace) {
    const QJsonObject stored{{QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                             {QStringLiteral("workspace"), workspace}};
    return std::make_unique<Model>(std::make_shared<MemoryDefaults>(stored));
}

// Writes one state file of the engine test double, `double/<name>.json` in its workspace.
inline bool writeDoubleState(const QString& home, const QString& name, const QJsonObject& state) {
    const QString folder = home + QStringLiteral("/double");
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(state).toJson()) > 0;
}

} // namespace tarnwick
