// The hand-over between launches, on real sockets in a throwaway folder.
#include "TarnwickApp/Shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

namespace tarnwick {
namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Sets an environment variable (or unsets it, for a null value) until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

bool isPrivateFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// A client socket, not connected yet.
int unconnectedClient() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool connectClient(int fd, const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A client that connects and then says nothing.
int connectSilently(const QString& path) {
    const int fd = unconnectedClient();
    if (!connectClient(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The running copy has closed its end of this connection.
bool closedByServer(int fd) {
    pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&readable, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Takes every descriptor this process may still open, under a limit just above those in use,
// until the end of the scope.
class DescriptorShortage {
public:
    DescriptorShortage() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        const QDir open(QStringLiteral("/proc/self/fd"));
        for (const QString& name :
             open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            highest = std::max(highest, name.toInt());
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(highest) + 32;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            taken_.append(fd);
    }
    ~DescriptorShortage() {
        for (const int fd : std::as_const(taken_))
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

private:
    rlimit saved_{};
    QList<int> taken_;
};

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QFile::setPermissions(scratch.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString socket() const { return scratch.filePath(QStringLiteral("app.socket")); }

    // The running copy, listening.
    void run() {
        ASSERT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
        ASSERT_TRUE(running.listen());
    }

    // What a second launch in another thread gets for `message`, while this one serves.
    SingleInstance::HandOver launchAgain(const QByteArray& message) {
        SingleInstance::HandOver outcome = SingleInstance::HandOver::none;
        bool done = false;
        QThread* second = QThread::create([&] {
            SingleInstance other(socket());
            outcome = other.handOver(message);
            done = true;
        });
        second->start();
        EXPECT_TRUE(waitFor([&] { return second->isFinished(); }));
        second->wait();
        delete second;
        EXPECT_TRUE(done);
        return outcome;
    }

    QTemporaryDir scratch;
    SingleInstance running{socket()};
};

TEST_F(SingleInstanceTest, TheSocketLivesInAFolderOnlyThisUserMayEnter) {
    QTemporaryDir home;
    const QString open = home.filePath(QStringLiteral("open"));
    QDir().mkpath(open);
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    // The toolkit's own fallback is refused when its folder is not a folder at all.
    const QString temporary = home.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    QFile blocker(temporary + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));

    struct Case {
        const char* name;
        QByteArray runtime;
    };
    for (const Case& c : {Case{"no runtime folder", QByteArray()},
                          Case{"a runtime folder others may enter", QFile::encodeName(open)}}) {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporary));
        const ScopedVariable cache("XDG_CACHE_HOME",
                                   QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        QDir().mkpath(home.filePath(QStringLiteral("cache")));
        const QFileInfo path(SingleInstance::standardPath());
        EXPECT_TRUE(path.isAbsolute()) << c.name << ": " << path.filePath().toStdString();
        EXPECT_TRUE(isPrivateFolder(path.absolutePath()))
            << c.name << ": " << path.absolutePath().toStdString();
    }
}

TEST_F(SingleInstanceTest, AReopenCarriesTheLaunchsActivationToken) {
    run();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    EXPECT_EQ(SingleInstance::reopen(QByteArray()), SingleInstance::reopenMessage);
    for (const QByteArray& token : {QByteArray(), QByteArrayLiteral("launcher-42_TIME1234")}) {
        EXPECT_EQ(launchAgain(SingleInstance::reopen(token)), SingleInstance::HandOver::answered);
        ASSERT_TRUE(waitFor([&] { return !reopened.isEmpty(); }));
        EXPECT_EQ(reopened.takeFirst().at(0).toByteArray(), token);
    }
    // A line that is no reopen is neither answered nor acted on.
    for (const QByteArray& line :
         {QByteArrayLiteral("reopen two words\n"), QByteArrayLiteral("reopen \n"),
          QByteArrayLiteral("open\n"), "reopen " + QByteArray(600, 'x') + '\n'}) {
        EXPECT_EQ(launchAgain(line), SingleInstance::HandOver::silent) << line.left(20).data();
        QCoreApplication::processEvents();
        EXPECT_TRUE(reopened.isEmpty());
    }
}

TEST_F(SingleInstanceTest, ALaunchThatCannotTakeTheLockDoesNotBecomeASecondCopy) {
    // The first copy has taken the lock and is still on its way to listening.
    ASSERT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
    SingleInstance second(socket());
    EXPECT_EQ(second.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::silent);
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(running.listen());
    EXPECT_EQ(launchAgain(SingleInstance::reopenMessage), SingleInstance::HandOver::answered);
}

TEST_F(SingleInstanceTest, SilentConnectionsAreBoundedAndDroppedWhileLaunchesGetThrough) {
    run();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    QList<int> silent;
    for (int i = 0; i < 4 * SingleInstance::mostConnections; ++i) {
        const int fd = connectSilently(socket());
        ASSERT_GE(fd, 0);
        silent.append(fd);
        QCoreApplication::processEvents();
    }
    // The oldest make room for the newest; the running copy keeps only a few.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return std::count_if(silent.begin(), silent.end(), closedByServer) >=
               silent.size() - SingleInstance::mostConnections;
    }));
    EXPECT_EQ(launchAgain(SingleInstance::reopenMessage), SingleInstance::HandOver::answered);
    EXPECT_EQ(reopened.size(), 1);
    // After a short wait, none is left.
    EXPECT_TRUE(waitFor([&] { return std::all_of(silent.begin(), silent.end(), closedByServer); }));
    for (const int fd : silent)
        ::close(fd);
    EXPECT_TRUE(QFile::exists(socket()));
}

TEST_F(SingleInstanceTest, KeepsListeningThroughAShortageOfDescriptors) {
    run();
    const QList<int> clients = {unconnectedClient(), unconnectedClient()};
    {
        const DescriptorShortage shortage;
        // One connection the running copy cannot take in, and one more after it.
        for (const int client : clients) {
            ASSERT_TRUE(connectClient(client, socket()));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
        EXPECT_TRUE(QFile::exists(socket()));
    }
    // Once descriptors are free again, waiting connections and new launches are served.
    EXPECT_EQ(launchAgain(SingleInstance::reopenMessage), SingleInstance::HandOver::answered);
    EXPECT_TRUE(
        waitFor([&] { return std::all_of(clients.begin(), clients.end(), closedByServer); }));
    for (const int client : clients)
        ::close(client);
}

TEST_F(SingleInstanceTest, ALaunchNeverBecomesASecondCopyWhileOneRuns) {
    run();
    // The running copy's socket cannot be reached, here because its file is gone.
    ASSERT_TRUE(QFile::remove(socket()));
    SingleInstance second(socket());
    EXPECT_EQ(second.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::silent);
    EXPECT_FALSE(second.listen());
}

// A lock file that cannot be had at all (a folder in its place) is held by nobody: the launch
// runs, without the hand-over, instead of reporting a copy that does not exist.
TEST_F(SingleInstanceTest, ALockFileThatCannotBeMadeLeavesTheLaunchItsRun) {
    ASSERT_TRUE(QDir().mkpath(socket() + QStringLiteral(".running")));
    EXPECT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
    EXPECT_FALSE(running.listen());
}

} // namespace
} // namespace tarnwick
