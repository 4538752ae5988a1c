// The hand-over between launches, on real sockets in a throwaway folder.
#include "TarnwickApp/Shell/SingleInstance.h"

#include "ApplicationRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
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

// Waits until `condition` holds, handling the events of the running copy meanwhile.
bool serveUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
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

// Takes every descriptor this process may still open but `leaveFree`, under a limit just
// above those in use, until the end of the scope.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int leaveFree = 0) {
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
        for (int i = 0; i < leaveFree && !taken_.isEmpty(); ++i)
            ::close(taken_.takeLast());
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

// What a launch in another thread with `folders` gets for `message`, while this one serves.
SingleInstance::HandOver launchFrom(const QStringList& folders, const QByteArray& message) {
    SingleInstance::HandOver outcome = SingleInstance::HandOver::none;
    bool done = false;
    QThread* launch = QThread::create([&] {
        SingleInstance other(folders);
        outcome = other.handOver(message);
        done = true;
    });
    launch->start();
    EXPECT_TRUE(serveUntil([&] { return launch->isFinished(); }));
    launch->wait();
    delete launch;
    EXPECT_TRUE(done);
    return outcome;
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QFile::setPermissions(scratch.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString socket() const { return SingleInstance::socketIn(scratch.path()); }

    // The running copy, listening.
    void run() {
        ASSERT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
        ASSERT_TRUE(running.listen());
    }

    // What a second launch in another thread gets for `message`, while this one serves.
    SingleInstance::HandOver launchAgain(const QByteArray& message) {
        return launchFrom({scratch.path()}, message);
    }

    QTemporaryDir scratch;
    SingleInstance running{{scratch.path()}};
};

TEST_F(SingleInstanceTest, TheSocketLivesInAFolderOnlyThisUserMayEnter) {
    QTemporaryDir home;
    const QString open = home.filePath(QStringLiteral("open"));
    QDir().mkpath(open);
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    // A runtime folder whose name is no UTF-8, and the folder its decoded name would lead to.
    const QByteArray raw = QFile::encodeName(home.path()) + "/run\xff";
    ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
    const QString lookAlike = QFile::decodeName(raw);
    // The application's own fallback in the temporary folder is refused when another file
    // took its place.
    const QString temporary = home.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    QFile blocker(temporary + QStringLiteral("/project-tarnwick-") + QString::number(::getuid()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));

    struct Case {
        const char* name;
        QByteArray runtime;
    };
    for (const Case& c : {Case{"no runtime folder", QByteArray()},
                          Case{"a runtime folder others may enter", QFile::encodeName(open)},
                          Case{"a runtime folder whose name is no UTF-8", raw}}) {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporary));
        const ScopedVariable cache("XDG_CACHE_HOME",
                                   QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        QDir().mkpath(home.filePath(QStringLiteral("cache")));
        SingleInstance instance(SingleInstance::standardFolders());
        ASSERT_EQ(instance.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none)
            << c.name;
        const QFileInfo path(instance.path());
        EXPECT_TRUE(path.isAbsolute()) << c.name << ": " << path.filePath().toStdString();
        EXPECT_TRUE(isPrivateFolder(path.absolutePath()))
            << c.name << ": " << path.absolutePath().toStdString();
        EXPECT_FALSE(path.filePath().contains(QChar::ReplacementCharacter)) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(lookAlike)) << "no look-alike folder is made";
}

TEST_F(SingleInstanceTest, AReopenCarriesTheLaunchsActivationToken) {
    run();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    EXPECT_EQ(SingleInstance::reopen(QByteArray()), SingleInstance::reopenMessage);
    for (const QByteArray& token : {QByteArray(), QByteArrayLiteral("launcher-42_TIME1234")}) {
        EXPECT_EQ(launchAgain(SingleInstance::reopen(token)), SingleInstance::HandOver::answered);
        ASSERT_TRUE(serveUntil([&] { return !reopened.isEmpty(); }));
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

// The first copy has its socket before it can serve (it is still building its windows): a
// launch meanwhile waits in the queue and is answered, and does not become a copy itself.
TEST_F(SingleInstanceTest, ALaunchWhileTheFirstCopyStartsIsAnsweredOnceItServes) {
    ASSERT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    SingleInstance::HandOver outcome = SingleInstance::HandOver::none;
    QThread* launch = QThread::create([&] {
        SingleInstance second({scratch.path()});
        outcome = second.handOver(SingleInstance::reopenMessage);
    });
    launch->start();
    QThread::msleep(300);
    EXPECT_FALSE(launch->isFinished()) << "it waits for the answer";
    EXPECT_TRUE(running.listen());
    EXPECT_TRUE(serveUntil([&] { return launch->isFinished(); }));
    launch->wait();
    delete launch;
    EXPECT_EQ(outcome, SingleInstance::HandOver::answered);
    EXPECT_EQ(reopened.size(), 1);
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
    ASSERT_TRUE(serveUntil([&] {
        QCoreApplication::processEvents();
        return std::count_if(silent.begin(), silent.end(), closedByServer) >=
               silent.size() - SingleInstance::mostConnections;
    }));
    EXPECT_EQ(launchAgain(SingleInstance::reopenMessage), SingleInstance::HandOver::answered);
    EXPECT_EQ(reopened.size(), 1);
    // After a short wait, none is left.
    EXPECT_TRUE(
        serveUntil([&] { return std::all_of(silent.begin(), silent.end(), closedByServer); }));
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
        serveUntil([&] { return std::all_of(clients.begin(), clients.end(), closedByServer); }));
    for (const int client : clients)
        ::close(client);
}

// The one descriptor left takes the launch in, and the copy answers it before it takes in
// any other.
TEST_F(SingleInstanceTest, WithOneDescriptorFreeTheHandOverGoesThrough) {
    run();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const int client = unconnectedClient();
    QByteArray received;
    {
        const DescriptorShortage shortage(1);
        ASSERT_TRUE(connectClient(client, socket()));
        const QByteArray line = SingleInstance::reopenMessage;
        ASSERT_EQ(::send(client, line.constData(), size_t(line.size()), MSG_NOSIGNAL), line.size());
        EXPECT_TRUE(serveUntil(
            [&] {
                char buffer[8];
                const ssize_t count = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
                if (count > 0)
                    received.append(buffer, count);
                return count == 0 || received.size() >= SingleInstance::answer.size();
            },
            10000));
    }
    ::close(client);
    EXPECT_EQ(received, SingleInstance::answer);
    EXPECT_EQ(reopened.size(), 1);
}

// A copy that has its socket but takes no connection in, stuck say, with its queue full.
class FullQueue {
public:
    explicit FullQueue(const QString& socket) {
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (!connectClient(fd, socket)) {
                ::close(fd);
                break;
            }
            queued_.append(fd);
        }
    }
    ~FullQueue() {
        for (const int fd : std::as_const(queued_))
            ::close(fd);
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

private:
    QList<int> queued_;
};

// A launch, the launcher program's included, gives up within a few seconds and says so.
TEST_F(SingleInstanceTest, ALaunchEndsSoonWhenTheCopysQueueStaysFull) {
    ASSERT_EQ(running.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
    const FullQueue full(socket());
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(launchAgain(SingleInstance::reopenMessage), SingleInstance::HandOver::silent);
    EXPECT_LT(waited.elapsed(), 5000);

    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    launcher.setProcessEnvironment(env);
    launcher.start(applicationProgram(), {});
    ASSERT_TRUE(launcher.waitForFinished(10000)) << "the launcher waits for ever";
    EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_TRUE(launcher.readAllStandardError().contains("already running but does not answer"));
}

TEST_F(SingleInstanceTest, ALaunchNeverBecomesASecondCopyWhileOneRuns) {
    run();
    // The running copy's socket cannot be reached, here because its file is gone.
    ASSERT_TRUE(QFile::remove(socket()));
    SingleInstance second({scratch.path()});
    EXPECT_EQ(second.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::silent);
    EXPECT_FALSE(second.listen());
}

// Whatever lies beside the socket where it cannot be made sends the copy on to the next
// private folder, where every later launch finds it.
TEST_F(SingleInstanceTest, WhatCannotBeMadeInAFolderSendsTheCopyToTheNext) {
    struct Case {
        const char* name;
        std::function<bool(const QString& socket)> obstruct;
        const char* obstacle;
    };
    const auto folderAt = [](const QString& path) { return QDir().mkpath(path + "/inside"); };
    const auto danglingLinkAt = [](const QString& path) {
        return QFile::link(path + QStringLiteral(".gone"), path);
    };
    const Case cases[] = {
        {"a folder as the launch lock",
         [&](const QString& socket) { return folderAt(socket + QStringLiteral(".lock")); },
         ".socket.lock"},
        {"a dangling link as the launch lock",
         [&](const QString& socket) { return danglingLinkAt(socket + QStringLiteral(".lock")); },
         ".socket.lock"},
        {"a folder as the running copy's marker",
         [&](const QString& socket) { return folderAt(socket + QStringLiteral(".running")); },
         ".socket.running"},
        {"a dangling link as the running copy's marker",
         [&](const QString& socket) { return danglingLinkAt(socket + QStringLiteral(".running")); },
         ".socket.running"},
        {"a folder in the socket's place", folderAt, ".socket"},
    };
    for (const Case& c : cases) {
        QTemporaryDir first;
        QTemporaryDir second;
        for (const QTemporaryDir* folder : {&first, &second})
            QFile::setPermissions(folder->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(c.obstruct(SingleInstance::socketIn(first.path()))) << c.name;
        // With no other folder, the copy runs alone and can say what it could not make.
        SingleInstance alone({first.path()});
        EXPECT_EQ(alone.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none)
            << c.name;
        EXPECT_FALSE(alone.listen()) << c.name;
        EXPECT_TRUE(alone.obstacle().path.endsWith(QLatin1String(c.obstacle)))
            << c.name << ": " << alone.obstacle().path.toStdString();

        const QStringList folders = {first.path(), second.path()};

        SingleInstance copy(folders);
        ASSERT_EQ(copy.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none)
            << c.name;
        EXPECT_TRUE(copy.obstacle().path.endsWith(QLatin1String(c.obstacle)))
            << c.name << ": " << copy.obstacle().path.toStdString();
        ASSERT_TRUE(copy.listen()) << c.name;
        EXPECT_EQ(copy.path(), SingleInstance::socketIn(second.path())) << c.name;

        QSignalSpy reopened(&copy, &SingleInstance::reopenRequested);
        EXPECT_EQ(launchFrom(folders, SingleInstance::reopenMessage),
                  SingleInstance::HandOver::answered)
            << c.name;
        EXPECT_EQ(reopened.size(), 1) << c.name;
    }
}

// A folder whose path leaves no room for a socket's address holds the socket all the same.
TEST_F(SingleInstanceTest, AFolderOfAnyLengthHoldsTheSocket) {
    QString deep = scratch.path();
    while (deep.size() < 150)
        deep += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance copy({deep});
    ASSERT_EQ(copy.handOver(SingleInstance::reopenMessage), SingleInstance::HandOver::none);
    ASSERT_TRUE(copy.listen());
    EXPECT_EQ(copy.path(), SingleInstance::socketIn(deep));
    EXPECT_TRUE(QFileInfo(copy.path()).exists());

    EXPECT_EQ(launchFrom({deep}, SingleInstance::reopenMessage),
              SingleInstance::HandOver::answered);
}

} // namespace
} // namespace tarnwick
