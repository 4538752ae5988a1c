#include "TarnwickCore/Upkeep/RestartHelper.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace tarnwick;

namespace {

// Run by the spawned child: which descriptors it has and where they lead, whether it leads
// its own session, and its blocked and ignored signals.
const char* const probe = R"PY(
import json, os, sys
fds = {}
for fd in range(64):
    try:
        os.fstat(fd)
        fds[str(fd)] = os.readlink("/proc/self/fd/%d" % fd)
    except OSError:
        pass
status = dict(line.split(":\t", 1) for line in open("/proc/self/status").read().splitlines()
              if line.startswith("Sig"))
report = {"fds": fds, "leader": os.getsid(0) == os.getpid(), "env": os.environ.get("PROBE", ""),
          "blocked": int(status["SigBlk"], 16), "ignored": int(status["SigIgn"], 16)}
open(sys.argv[1], "w").write(json.dumps(report))
)PY";

int waitFor(qint32 pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DetachedSpawn : public testing::Test {
protected:
    QTemporaryDir folder;
    QString report = folder.filePath(QStringLiteral("report.json"));
    QString lockPath = folder.filePath(QStringLiteral("lock"));
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));

    QJsonObject run(std::optional<int> inherits) {
        const qint32 pid = RestartHelper::spawnDetached(
            {python, QStringLiteral("-c"), QString::fromUtf8(probe), report},
            {{QStringLiteral("PROBE"), QStringLiteral("a=b c")},
             {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}},
            inherits);
        EXPECT_EQ(waitFor(pid), 0);
        QFile file(report);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

} // namespace

TEST_F(DetachedSpawn, DescriptorsAsTheChildSeesThem) {
    const int lock =
        ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    const int stray = ::open("/dev/zero", O_RDONLY); // no close-on-exec: must still be closed
    ASSERT_GE(stray, 0);

    const QJsonObject standard{{QStringLiteral("0"), QStringLiteral("/dev/null")},
                               {QStringLiteral("1"), QStringLiteral("/dev/null")},
                               {QStringLiteral("2"), QStringLiteral("/dev/null")}};
    QJsonObject withLock = standard;
    withLock.insert(QStringLiteral("3"), lockPath);

    EXPECT_EQ(run(std::nullopt).value(QStringLiteral("fds")).toObject(), standard);
    EXPECT_EQ(run(lock).value(QStringLiteral("fds")).toObject(), withLock);

    // The lock already on descriptor 3 (close-on-exec, as the lock opens it) is kept as it is;
    // whatever this process had there is put back afterwards.
    const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
    ASSERT_EQ(::dup3(lock, 3, O_CLOEXEC), 3);
    const QJsonObject onThree = run(3);
    if (saved >= 0) {
        ::dup3(saved, 3, O_CLOEXEC);
        ::close(saved);
    } else {
        ::close(3);
    }
    EXPECT_EQ(onThree.value(QStringLiteral("fds")).toObject(), withLock);
    ::close(stray);
    ::close(lock);
}

TEST_F(DetachedSpawn, NewSessionDefaultSignalsAndGivenEnvironment) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &usr1, &previousMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction {};
    ::sigaction(SIGUSR2, &ignore, &previousAction);

    const QJsonObject result = run(std::nullopt);

    ::sigaction(SIGUSR2, &previousAction, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    EXPECT_TRUE(result.value(QStringLiteral("leader")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("env")).toString(), QStringLiteral("a=b c"));
    EXPECT_EQ(result.value(QStringLiteral("blocked")).toInteger(), 0);
    EXPECT_EQ(result.value(QStringLiteral("ignored")).toInteger() & (1 << (SIGUSR2 - 1)), 0);
}

TEST_F(DetachedSpawn, Failures) {
    const QStringList refused[] = {
        {}, {QStringLiteral("python3"), QStringLiteral("-c")}, {QString(), QStringLiteral("x")}};
    for (const auto& argv : refused) {
        try {
            RestartHelper::spawnDetached(argv, {}, std::nullopt);
            ADD_FAILURE() << argv.join(QLatin1Char(' ')).toStdString();
        } catch (const BridgeError& error) {
            EXPECT_EQ(error, BridgeError::configuration());
        }
    }
    try {
        RestartHelper::spawnDetached({folder.filePath(QStringLiteral("missing"))}, {},
                                     std::nullopt);
        ADD_FAILURE();
    } catch (const BridgeError& error) {
        EXPECT_EQ(error.kind(), BridgeError::Kind::failed);
        EXPECT_EQ(error.detail(), QStringLiteral("No such file or directory"));
    }
}
