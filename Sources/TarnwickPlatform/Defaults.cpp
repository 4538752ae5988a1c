#include "TarnwickPlatform/Defaults.h"

#include "TarnwickPlatform/BoundedFile.h"
#include "TarnwickPlatform/FileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace tarnwick {

namespace {

Q_LOGGING_CATEGORY(defaultsLog, "tarnwick.defaults")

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
    // The file is only ever replaced whole, so a read needs no lock.
    return lookUp(read().contents, key);
}

bool JsonFileDefaults::setValue(const QString& key, const QJsonValue& value) {
    return update([&](QJsonObject& contents) {
        contents.insert(key, value);
        return true;
    });
}

bool JsonFileDefaults::remove(const QString& key) {
    return update([&](QJsonObject& contents) {
        if (!contents.contains(key))
            return false;
        contents.remove(key);
        return true;
    });
}

bool JsonFileDefaults::update(const std::function<bool(QJsonObject&)>& change) {
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    const std::optional<FileLock> lock = FileLock::exclusive(path_ + QStringLiteral(".lock"));
    if (!lock)
        return false;
    Found found = read();
    if (found.state == State::unreadable)
        return false;
    if (found.state == State::damaged && !moveAside())
        return false;
    if (!change(found.contents))
        return true;
    return write(found.contents);
}

JsonFileDefaults::Found JsonFileDefaults::read() const {
    const BoundedRead file = readBoundedFile(path_, sizeLimit);
    switch (file.kind) {
    case BoundedRead::Kind::absent:
        return {State::absent, {}};
    case BoundedRead::Kind::unreadable:
        return {State::unreadable, {}};
    case BoundedRead::Kind::unusable:
        return {State::damaged, {}};
    case BoundedRead::Kind::content:
        break;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {State::damaged, {}};
    return {State::contents, document.object()};
}

bool JsonFileDefaults::moveAside() const {
    const QString aside =
        path_ + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    qCWarning(defaultsLog).noquote()
        << "The settings file" << path_ << "held no settings; it was moved aside as" << aside;
    return true;
}

bool JsonFileDefaults::write(const QJsonObject& contents) const {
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
