#include "Leftovers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QThread>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

QList<pid_t> children() {
    QList<pid_t> result;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t pid = entry.toInt(&isProcess);
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may itself hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == ::getpid())
            result.append(pid);
    }
    return result;
}

QString commandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString::number(pid);
    return QStringLiteral("%1 %2").arg(pid).arg(
        QString::fromLocal8Bit(file.readAll().replace('\0', ' ').trimmed()));
}

// Signals every child and its process group until none is left or the time is up.
bool end(int signal, std::chrono::milliseconds time) {
    const QDeadlineTimer deadline(time);
    for (;;) {
        const QList<pid_t> left = children();
        if (left.isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        for (const pid_t pid : left) {
            ::kill(-pid, signal);
            ::kill(pid, signal);
            ::waitpid(pid, nullptr, WNOHANG);
        }
        QThread::msleep(20);
    }
}

} // namespace

void adoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

QStringList endChildren() {
    if (end(SIGTERM, 5s) || end(SIGKILL, 5s))
        return {};
    QStringList left;
    for (const pid_t pid : children())
        left.append(commandLine(pid));
    return left;
}

} // namespace tarnwick::screenshots
