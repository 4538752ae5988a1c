#include "TarnwickPlatform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarnwick {

namespace {

std::optional<QJsonValue> lookUp(const QJsonObject& contents, const QString& key) {
    const auto found = contents.constFind(key);
    if (found == contents.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

JsonFileDefaults::JsonFileDefaults() : JsonFileDefaults(standardPath()) {}

JsonFileDefaults::JsonFileDefaults(QString path) : path_(std::move(path)) {}

QString JsonFileDefaults::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/project-tarnwick/defaults.json");
}

std::optional<QJsonValue> JsonFileDefaults::value(const QString& key) const {
    return lookUp(read().value_or(QJsonObject()), key);
}

bool JsonFileDefaults::setValue(const QString& key, const QJsonValue& value) {
    auto contents = read();
    if (!contents)
        return false;
    contents->insert(key, value);
    return write(*contents);
}

bool JsonFileDefaults::remove(const QString& key) {
    auto contents = read();
    if (!contents)
        return false;
    if (!contents->contains(key))
        return true;
    contents->remove(key);
    return write(*contents);
}

std::optional<QJsonObject> JsonFileDefaults::read() const {
    QFile file(path_);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool JsonFileDefaults::write(const QJsonObject& contents) const {
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(contents).toJson(QJsonDocument::Indented));
    return file.commit();
}

std::optional<QJsonValue> MemoryDefaults::value(const QString& key) const {
    return lookUp(contents_, key);
}

bool MemoryDefaults::setValue(const QString& key, const QJsonValue& value) {
    contents_.insert(key, value);
    return true;
}

bool MemoryDefaults::remove(const QString& key) {
    contents_.remove(key);
    return true;
}

} // namespace tarnwick
