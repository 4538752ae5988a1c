#include "TarnwickCore/Upkeep/UpdateLock.h"

#include "TarnwickCore/Upkeep/AppUpdate.h"
#include "TarnwickCore/Upkeep/PrivateFolder.h"
#include "TarnwickPlatform/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

namespace {

constexpr qsizetype holderRecordLimit = 512;

void writeHolder(int fd, RestartHelper::Mode mode, const QString& version) {
    const QJsonObject record{{QStringLiteral("mode"), RestartHelper::rawValue(mode)},
                             {QStringLiteral("version"), version}};
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The record is advice for other copies of the application; failing to write it only
    // makes the holder unknown to them.
    [[maybe_unused]] const int truncated = ::ftruncate(fd, 0);
    [[maybe_unused]] const ssize_t written =
        ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0);
}

std::optional<UpdateLock::Holder> readHolder(int fd) {
    QByteArray bytes(holderRecordLimit, Qt::Uninitialized);
    const ssize_t count = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (count <= 0)
        return std::nullopt;
    bytes.truncate(count);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    for (const QJsonValue& value : record) {
        if (!value.isString())
            return std::nullopt;
    }
    const auto mode =
        RestartHelper::modeFromRawValue(record.value(QStringLiteral("mode")).toString());
    const QString version = record.value(QStringLiteral("version")).toString();
    if (!mode || !AppVersion::parse(version))
        return std::nullopt;
    return UpdateLock::Holder{*mode, version};
}

} // namespace

QString UpdateLock::file(const QString& log) {
    return QFileInfo(log).absolutePath() + QStringLiteral("/update-helper.lock");
}

UpdateLock::Outcome UpdateLock::acquire(const QString& file, RestartHelper::Mode mode,
                                        const QString& version) {
    // A look-alike of a lock file whose name is not text would lock nothing anyone else holds.
    if (!FileName::isExact(file))
        return Unavailable{};
    makePrivateFolder(QFileInfo(file).absolutePath());
    // No-follow: taking the lock truncates the file, which must never happen through a link.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Unavailable{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        writeHolder(fd, mode, version);
        return Acquired{std::shared_ptr<UpdateLock>(new UpdateLock(fd))};
    }
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return Unavailable{};
    }
    const auto holder = readHolder(fd);
    ::close(fd);
    return Held{holder};
}

UpdateLock::~UpdateLock() {
    release();
}

void UpdateLock::release() {
    if (!isOpen_)
        return;
    ::close(fd_);
    isOpen_ = false;
}

} // namespace tarnwick
