#include "TarnwickCore/Upkeep/UpdateLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

using namespace tarnwick;
using RestartHelper::Mode;

namespace {

const char* const probeVariable = "TARNWICK_LOCK_PROBE";
const char* const outcomeMarker = "lock outcome: ";

QString describe(const UpdateLock::Outcome& outcome) {
    if (std::holds_alternative<UpdateLock::Acquired>(outcome))
        return QStringLiteral("acquired");
    if (std::holds_alternative<UpdateLock::Unavailable>(outcome))
        return QStringLiteral("unavailable");
    const auto& holder = std::get<UpdateLock::Held>(outcome).holder;
    if (!holder)
        return QStringLiteral("held unknown");
    return QStringLiteral("held ") + RestartHelper::rawValue(holder->mode) + QLatin1Char(' ') +
           holder->version;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Another copy of the application: this test program, which acquires the lock in the probe
// test below, reports the outcome and keeps the lock until its standard input closes.
class OtherCopy {
public:
    OtherCopy(const QString& file, const QString& mode, const QString& version) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(probeVariable),
                   file + QLatin1Char('\n') + mode + QLatin1Char('\n') + version);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=UpdateLockProbe.*")});
        while (outcome_.isEmpty() && process_.waitForReadyRead(30000)) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(QLatin1String(outcomeMarker)))
                    outcome_ = line.mid(qsizetype(std::strlen(outcomeMarker)));
            }
        }
    }
    ~OtherCopy() { exit(); }
    const QString& outcome() const { return outcome_; }
    void exit() {
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
    }

private:
    QProcess process_;
    QString outcome_;
};

class UpdateLockFiles : public testing::Test {
protected:
    QTemporaryDir home;
    QString log = home.filePath(QStringLiteral("Library/Logs/Project Tarnwick/app.log"));
    QString file = UpdateLock::file(log);

    // Holds the lock from a second open file description with `record` as its content.
    int holdWith(const QByteArray& record) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT, 0600);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(::ftruncate(fd, 0), 0);
        EXPECT_EQ(::write(fd, record.constData(), size_t(record.size())), record.size());
        return fd;
    }
};

} // namespace

TEST(UpdateLockProbe, AcquireAndHoldForTheCaller) {
    const char* request = std::getenv(probeVariable);
    if (!request)
        GTEST_SKIP() << "run by the contention test only";
    const QStringList parts = QString::fromUtf8(request).split(QLatin1Char('\n'));
    const auto outcome = UpdateLock::acquire(
        parts[0], RestartHelper::modeFromRawValue(parts[1]).value_or(Mode::quit), parts[2]);
    std::cout << outcomeMarker << describe(outcome).toStdString() << std::endl;
    std::cin.ignore(std::numeric_limits<std::streamsize>::max());
}

TEST_F(UpdateLockFiles, TwoProcessesContend) {
    EXPECT_EQ(file, QFileInfo(log).absolutePath() + QStringLiteral("/update-helper.lock"));
    OtherCopy first(file, QStringLiteral("background"), QStringLiteral("3.1.0"));
    ASSERT_EQ(first.outcome(), QStringLiteral("acquired"));
    EXPECT_EQ(contents(file), QByteArray(R"({"mode":"background","version":"3.1.0"})"));
    EXPECT_EQ(describe(UpdateLock::acquire(file, Mode::restart, QStringLiteral("2.0.0"))),
              QStringLiteral("held background 3.1.0"));
    EXPECT_EQ(OtherCopy(file, QStringLiteral("quit"), QStringLiteral("2.0.0")).outcome(),
              QStringLiteral("held background 3.1.0"));
    first.exit();

    auto outcome = UpdateLock::acquire(file, Mode::quit, QStringLiteral("2.0.0"));
    ASSERT_EQ(describe(outcome), QStringLiteral("acquired"));
    EXPECT_EQ(OtherCopy(file, QStringLiteral("restart"), QStringLiteral("9.9.9")).outcome(),
              QStringLiteral("held quit 2.0.0"));
    std::get<UpdateLock::Acquired>(outcome).lock->release();
    EXPECT_EQ(OtherCopy(file, QStringLiteral("restart"), QStringLiteral("9.9.9")).outcome(),
              QStringLiteral("acquired"));
}

TEST_F(UpdateLockFiles, HeldHolderRecords) {
    const struct {
        QByteArray record;
        const char* outcome;
    } cases[] = {
        {R"({"mode":"restart","version":"1.2.3"})", "held restart 1.2.3"},
        {R"({"mode":"quit","version":"1.2.3","extra":"x"})", "held quit 1.2.3"},
        {R"({"mode":"later","version":"1.2.3"})", "held unknown"},
        {R"({"mode":"restart","version":"1.2"})", "held unknown"},
        {R"({"mode":"restart"})", "held unknown"},
        {R"({"mode":"restart","version":"1.2.3","n":1})", "held unknown"},
        {R"(["restart","1.2.3"])", "held unknown"},
        {"not json", "held unknown"},
        {"", "held unknown"},
        {R"({"mode":"restart","version":"1.2.3","pad":")" + QByteArray(480, 'p') + "\"}",
         "held unknown"},
    };
    for (const auto& c : cases) {
        const int holder = holdWith(c.record);
        EXPECT_EQ(describe(UpdateLock::acquire(file, Mode::restart, QStringLiteral("2.0.0"))),
                  QString::fromUtf8(c.outcome))
            << c.record.constData();
        ::close(holder);
    }
}

TEST_F(UpdateLockFiles, ReleaseClosesOnce) {
    auto outcome = UpdateLock::acquire(file, Mode::restart, QStringLiteral("2.0.0"));
    ASSERT_EQ(describe(outcome), QStringLiteral("acquired"));
    const auto lock = std::get<UpdateLock::Acquired>(outcome).lock;
    const int fd = lock->fd();
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    lock->release();
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    const int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(reused, fd); // the lowest free number comes back
    lock->release();
    EXPECT_NE(::fcntl(reused, F_GETFD), -1); // the second release left it alone
    ::close(reused);
}

TEST_F(UpdateLockFiles, PrivateFileAndRefusals) {
    {
        auto outcome = UpdateLock::acquire(file, Mode::restart, QStringLiteral("2.0.0"));
        ASSERT_EQ(describe(outcome), QStringLiteral("acquired"));
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ASSERT_TRUE(QFile::remove(file));
    const QString target = home.filePath(QStringLiteral("precious"));
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep");
    precious.close();
    ASSERT_TRUE(QFile::link(target, file));
    EXPECT_EQ(describe(UpdateLock::acquire(file, Mode::restart, QStringLiteral("2.0.0"))),
              QStringLiteral("unavailable"));
    EXPECT_EQ(contents(target), QByteArray("keep"));

    EXPECT_EQ(describe(UpdateLock::acquire(target + QStringLiteral("/update-helper.lock"),
                                           Mode::restart, QStringLiteral("2.0.0"))),
              QStringLiteral("unavailable"));
}
