#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// One question and its answer, as the engine keeps it.
struct Turn {
    QString id;
    QString question;
    QString answer;
    QString status;
    QList<QJsonObject> evidence;
    QStringList steps;
    std::optional<QString> error;
    QString model;
    double cost = 0;
    QList<QJsonObject> degraded;

    bool operator==(const Turn&) const = default;
};

} // namespace tarnwick
