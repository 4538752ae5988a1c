/*
 * Keeps settings either in a JSON file or in memory behind the same interface. For the file, each
 * lookup reads it afresh, while setValue and remove pass a small edit to update, which locks,
 * reads, applies the edit and writes. The state that read reports decides whether a change may go
 * ahead and whether the old file must first be moved aside. The only state kept between calls,
 * besides the path, is the content last reported in the log.
 */
#include "TarnwickPlatform/Defaults.h"

#include "TarnwickPlatform/BoundedFile.h"
#include "TarnwickPlatform/FileLock.h"
#include "TarnwickPlatform/FileName.h"
#include "TarnwickPlatform/JsonMembers.h"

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
    // A key stored with JSON null is found and returned as a null value; nothing is returned for
    // an absent key alone.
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
        // False tells update that there is nothing to write, and update then returns true:
        // removing an absent key is a success, not a failure.
        if (!contents.contains(key))
            return false;
        contents.remove(key);
        return true;
    });
}

bool JsonFileDefaults::update(const std::function<bool(QJsonObject&)>& change) {
    // Under a folder whose name is not text the path is a look-alike's, never made or written.
    if (!FileName::isExact(path_) || !QDir().mkpath(QFileInfo(path_).absolutePath()))
        return false;
    // The lock is taken before the read and held until the function returns, so no other holder's
    // change can fall between read and write. It lies on a separate file because each write
    // replaces the settings file, and a lock on that would stay with the replaced one.
    const std::optional<FileLock> lock = FileLock::exclusive(path_ + QStringLiteral(".lock"));
    if (!lock)
        return false;
    Found found = read();
    // This must come before the move: a file that cannot be read stays where it is, and its
    // contents are not mistaken for empty settings.
    if (found.state == State::unreadable)
        return false;
    if ((found.state == State::damaged || found.state == State::partial) && !moveAside())
        return false;
    if (!change(found.contents))
        return true;
    return write(found.contents);
}

// Qt's strict parser is tried first, and the member-by-member reader runs only when that gives no
// object. Damaged and absent files both yield empty contents, and the state alone tells them apart
// for update.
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
    if (error.error == QJsonParseError::NoError && document.isObject())
        return {State::contents, document.object()};
    // One bad value costs only itself: the engine, workspace and language beside it stay.
    const std::optional<JsonMembers> members = readJsonMembers(file.content);
    if (!members)
        return {State::damaged, {}};
    // The tolerant reader lost nothing here, so the file counts as whole and is neither logged nor
    // moved aside.
    if (members->complete())
        return {State::contents, members->members};
    reportPartial(file.content, *members);
    return {State::partial, members->members};
}

// Lookups are const and may run on several threads, hence the mutex around the mutable field. Only
// the latest content is remembered, so a file that changes and later returns to an earlier bad
// content is reported again.
void JsonFileDefaults::reportPartial(const QByteArray& content, const JsonMembers& members) const {
    // Said once for each content found, not at every read of a key.
    const std::lock_guard lock(reportedMutex_);
    if (content == reported_)
        return;
    reported_ = content;
    // The three conditions are independent, so one file can give up to three warnings.
    if (!members.notText.isEmpty())
        qCWarning(defaultsLog).noquote()
            << "The settings file" << path_
            << "holds bytes that are not UTF-8 text, read as U+FFFD, in:"
            << members.notText.join(QStringLiteral(", "));
    if (!members.setAside.isEmpty())
        qCWarning(defaultsLog).noquote()
            << "The settings file" << path_ << "holds values that are not JSON, set aside:"
            << members.setAside.join(QStringLiteral(", "));
    if (!members.closed)
        qCWarning(defaultsLog).noquote()
            << "The settings file" << path_ << "ends before its closing brace";
}

bool JsonFileDefaults::moveAside() const {
    // The UTC time runs to the millisecond to keep the names of successive damaged files apart:
    // 14:07:09.042 ends the name in -140709042.
    const QString aside =
        path_ + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    qCWarning(defaultsLog).noquote()
        << "The settings file" << path_
        << "could not be read whole; the settings read from it are written anew, and the file "
           "as it was is kept as"
        << aside;
    return true;
}

bool JsonFileDefaults::write(const QJsonObject& contents) const {
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(contents).toJson(QJsonDocument::Indented));
    // The result of write is not needed, because commit fails after any earlier write error.
    // Readers see either the old file or the complete new one.
    return file.commit();
}

std::optional<QJsonValue> MemoryDefaults::value(const QString& key) const {
    return lookUp(contents_, key);
}

bool MemoryDefaults::setValue(const QString& key, const QJsonValue& value) {
    contents_.insert(key, value);
    return true;
}

// There is no store that can fail here, so removing an absent key also returns true.
bool MemoryDefaults::remove(const QString& key) {
    contents_.remove(key);
    return true;
}

} // namespace tarnwick
