#include "TarnwickPlatform/XdgAutostart.h"

#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/FileName.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

const QString group = QStringLiteral("[Desktop Entry]");
// Far more than any entry this program writes; a larger file is not ours.
constexpr qint64 readLimit = 64 * 1024;

// The file's bytes when it is a regular file of a sane size; a FIFO or device never blocks.
std::optional<QByteArray> readEntry(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= readLimit) {
        bytes.resize(qsizetype(info.st_size));
        const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
        bytes.resize(got < 0 ? 0 : qsizetype(got));
    }
    ::close(fd);
    return bytes;
}

// The keys of the [Desktop Entry] group; the first of a repeated key counts.
QHash<QString, QString> entryKeys(const QByteArray& contents) {
    QHash<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == group;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0) {
            const QString key = line.left(equals).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// One argument of the entry's command line: quoted, with the quoting escapes, then the
// escapes of a string value. It holds no percent sign (see `entry`).
QString quotedArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Either of the desktop's switches that turn an autostart entry off.
bool turnedOff(const QHash<QString, QString>& keys) {
    return keys.value(QStringLiteral("Hidden")) == QStringLiteral("true") ||
           keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
}

void openWithFileManager(const QString& folder) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
}

// The program the bundle names, which launches start, not the one it may run as.
std::optional<QString> bundleProgram() {
    const Bundle bundle = Bundle::main();
    const std::optional<Bundle> own =
        bundle.isBundle() ? Bundle::folder(bundle.path()) : std::nullopt;
    return own ? std::optional(own->executablePath()) : std::nullopt;
}

} // namespace

const char* LoginItemError::what() const noexcept {
    switch (kind_) {
    case Kind::notFound:
        return "the program runs outside an application bundle";
    case Kind::unsafePath:
        return "the program's path cannot be written into a start-up entry";
    case Kind::writeFailed:
        return "the start-up entry could not be changed";
    }
    return "login item error";
}

const QString XdgAutostart::fileName = QStringLiteral(TARNWICK_BUNDLE_ID ".desktop");

XdgAutostart::XdgAutostart()
    : XdgAutostart(standardFolder(), bundleProgram(), openWithFileManager) {}

XdgAutostart::XdgAutostart(QString folder, std::optional<QString> program, FolderOpener opener)
    : folder_(std::move(folder)), program_(std::move(program)), opener_(std::move(opener)) {}

QString XdgAutostart::standardFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

// A path that is not the program's exact name would start another program or none. A percent
// sign, although the entry's format allows it doubled, makes the desktop's autostart reader
// drop the whole entry.
std::optional<QByteArray> XdgAutostart::entry(const QString& program) {
    if (program.isEmpty() || hasControlCharacter(program) || !FileName::isExact(program) ||
        program.contains(QLatin1Char('%')))
        return std::nullopt;
    const QString text = group +
                         QStringLiteral("\nType=Application\nName=Project Tarnwick\n"
                                        "Exec=") +
                         quotedArgument(program) +
                         QStringLiteral(" --background\nTerminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString XdgAutostart::entryPath() const {
    return folder_ + QLatin1Char('/') + fileName;
}

// An entry that starts another copy of the program (one that was moved, say) is not this
// program's login item: registering again points it here.
LoginItemService::Status XdgAutostart::status() const {
    if (!program_)
        return Status::notFound;
    // Under a configuration folder whose name is not text, an entry would be a look-alike's.
    const std::optional<QByteArray> contents =
        FileName::isExact(folder_) ? readEntry(entryPath()) : std::nullopt;
    if (!contents)
        return Status::notRegistered;
    const QHash<QString, QString> keys = entryKeys(*contents);
    if (turnedOff(keys))
        return Status::requiresApproval;
    // An entry for a path that cannot be written safely starts nothing, whatever it says.
    const bool startsThisProgram =
        entry(*program_) && keys.value(QStringLiteral("Exec")).contains(quotedArgument(*program_));
    return startsThisProgram ? Status::enabled : Status::notRegistered;
}

void XdgAutostart::registerItem() {
    if (!program_)
        throw LoginItemError(LoginItemError::Kind::notFound);
    const std::optional<QByteArray> contents = entry(*program_);
    if (!contents)
        throw LoginItemError(LoginItemError::Kind::unsafePath);
    QSaveFile file(entryPath());
    if (!FileName::isExact(folder_) || !QDir().mkpath(folder_) ||
        !file.open(QIODevice::WriteOnly) || file.write(*contents) != contents->size() ||
        !file.commit())
        throw LoginItemError(LoginItemError::Kind::writeFailed);
}

void XdgAutostart::unregisterItem() {
    if (!FileName::isExact(folder_))
        return;
    if (::unlink(QFile::encodeName(entryPath()).constData()) != 0 && errno != ENOENT)
        throw LoginItemError(LoginItemError::Kind::writeFailed);
}

void XdgAutostart::openSettings() {
    if (!FileName::isExact(folder_))
        return;
    QDir().mkpath(folder_);
    opener_(folder_);
}

} // namespace tarnwick
