#include "TarnwickCore/Upkeep/AppLog.h"

#include "TarnwickCore/Upkeep/PrivateFolder.h"
#include "TarnwickPlatform/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

const QMap<QString, QSet<QString>>& AppLog::events() {
    static const QMap<QString, QSet<QString>> table = {
        {QStringLiteral("update_restart"),
         {QStringLiteral("requested"), QStringLiteral("refused")}},
        {QStringLiteral("update_install"),
         {QStringLiteral("started"), QStringLiteral("installed"), QStringLiteral("failed"),
          QStringLiteral("timeout")}},
        {QStringLiteral("login_item"),
         {QStringLiteral("registered"), QStringLiteral("unregistered"),
          QStringLiteral("requires_approval"), QStringLiteral("failed")}},
        {QStringLiteral("app_permission"), {QStringLiteral("missing")}},
    };
    return table;
}

AppLog AppLog::standard(const QString& home) {
    return {home + QStringLiteral("/Library/Logs/Project Tarnwick/app.log")};
}

bool AppLog::isCode(const QString& text) {
    // Anchored at the very end: a plain "$" would also let a trailing line feed through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*")));
    return !text.isEmpty() && text.size() <= 64 && pattern.match(text).hasMatch();
}

std::optional<QString> AppLog::line(const QString& event, const QString& code, const Fields& fields,
                                    const QDateTime& at) {
    const auto allowed = events().constFind(event);
    if (allowed == events().cend() || !allowed->contains(code) || !at.isValid())
        return std::nullopt;
    QJsonObject record{{QStringLiteral("at"), at.toUTC().toString(Qt::ISODate)},
                       {QStringLiteral("event"), event},
                       {QStringLiteral("code"), code}};
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        if (isCode(field.key()) && isCode(field.value()) && !record.contains(field.key()))
            record.insert(field.key(), field.value());
    }
    // QJsonObject keeps its keys sorted, so the compact form has them in ascending order.
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

bool AppLog::record(const QString& event, const QString& code, const Fields& fields,
                    const QDateTime& at) const {
    const auto text = line(event, code, fields, at);
    if (!text || !makePrivateFolder(QFileInfo(file).absolutePath()))
        return false;
    // Writers of several processes and threads rotate and append one at a time, so none
    // rotates twice or removes the predecessor another one just made.
    const std::optional<FileLock> lock = FileLock::exclusive(file + QStringLiteral(".lock"));
    if (!lock || !rotateIfFull())
        return false;
    return append(text->toUtf8() + '\n');
}

bool AppLog::append(const QByteArray& bytes) const {
    // Non-blocking, so that a FIFO in the log's place cannot stall the open; only a regular
    // file is written.
    const int fd =
        ::open(QFile::encodeName(file).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const ssize_t written = regular ? ::write(fd, bytes.constData(), size_t(bytes.size())) : -1;
    ::close(fd);
    return written == bytes.size();
}

bool AppLog::rotateIfFull() const {
    struct stat status {};
    const QByteArray path = QFile::encodeName(file);
    if (::lstat(path.constData(), &status) != 0 || status.st_size <= cap)
        return true;
    const QByteArray previous = path + ".1";
    ::unlink(previous.constData());
    // A log that another writer outside the lock moved away meanwhile needs no rotation.
    return ::rename(path.constData(), previous.constData()) == 0 || errno == ENOENT;
}

} // namespace tarnwick
