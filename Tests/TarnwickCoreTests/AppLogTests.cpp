#include "TarnwickCore/Upkeep/AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

using tarnwick::AppLog;

namespace {

const QDateTime moment = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
constexpr int rounds = 20;

QString lineOf(const QString& event, const QString& code, const AppLog::Fields& fields = {}) {
    return AppLog::line(event, code, fields, moment).value_or(QStringLiteral("<nothing>"));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

unsigned modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

void writeBytes(const QString& path, qint64 size, char fill) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(QByteArray(size, fill)), size);
}

} // namespace

TEST(AppLog, IsCode) {
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {QStringLiteral("requested"), true},
        {QStringLiteral("A1._-z"), true},
        {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("-x"), false},
        {QStringLiteral(".x"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("ab\n"), false},
        {QStringLiteral("é"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLog::isCode(c.text), c.valid) << c.text.toStdString();
}

TEST(AppLog, LineHasSortedKeysAndUtcTime) {
    // Callers pass the current time, milliseconds and all; the line keeps whole seconds.
    const QDateTime elsewhere = moment.addMSecs(987).toOffsetFromUtc(3 * 3600);
    const auto text = AppLog::line(QStringLiteral("update_restart"), QStringLiteral("refused"),
                                   {{QStringLiteral("version"), QStringLiteral("2.0.0")},
                                    {QStringLiteral("trigger"), QStringLiteral("person")},
                                    {QStringLiteral("reason"), QStringLiteral("no-update")}},
                                   elsewhere);
    EXPECT_EQ(text, QStringLiteral("{\"at\":\"2024-05-06T07:08:09Z\",\"code\":\"refused\","
                                   "\"event\":\"update_restart\",\"reason\":\"no-update\","
                                   "\"trigger\":\"person\",\"version\":\"2.0.0\"}"));
}

TEST(AppLog, LineRefusesUnknownEventsAndCodes) {
    EXPECT_EQ(lineOf(QStringLiteral("update_restart"), QStringLiteral("started")),
              QStringLiteral("<nothing>"));
    EXPECT_EQ(lineOf(QStringLiteral("crash"), QStringLiteral("requested")),
              QStringLiteral("<nothing>"));
    EXPECT_EQ(lineOf(QStringLiteral("app_permission"), QStringLiteral("missing")),
              QStringLiteral("{\"at\":\"2024-05-06T07:08:09Z\",\"code\":\"missing\","
                             "\"event\":\"app_permission\"}"));
}

TEST(AppLog, LineDropsInvalidFieldsAndKeepsValidOnes) {
    const auto text = lineOf(QStringLiteral("login_item"), QStringLiteral("failed"),
                             {{QString(), QStringLiteral("x")},
                              {QStringLiteral("a b"), QStringLiteral("x")},
                              {QStringLiteral("path"), QStringLiteral("/etc")},
                              {QStringLiteral("event"), QStringLiteral("crash")},
                              {QStringLiteral("at"), QStringLiteral("now")},
                              {QStringLiteral("long"), QString(65, QLatin1Char('v'))},
                              {QStringLiteral("dot"), QStringLiteral(".hidden")},
                              {QStringLiteral("action"), QStringLiteral("register")}});
    EXPECT_EQ(text, QStringLiteral("{\"action\":\"register\",\"at\":\"2024-05-06T07:08:09Z\","
                                   "\"code\":\"failed\",\"event\":\"login_item\"}"));
}

class AppLogFiles : public testing::Test {
protected:
    QTemporaryDir home;
    AppLog log = AppLog::standard(home.path());
    QString folder = QFileInfo(log.file).absolutePath();

    bool record() const {
        return log.record(QStringLiteral("update_restart"), QStringLiteral("requested"),
                          {{QStringLiteral("trigger"), QStringLiteral("idle")}}, moment);
    }
};

TEST_F(AppLogFiles, RecordCreatesPrivateFolderAndFile) {
    ASSERT_TRUE(record());
    ASSERT_TRUE(record());
    EXPECT_EQ(log.file, home.path() + QStringLiteral("/Library/Logs/Project Tarnwick/app.log"));
    const QByteArray line = "{\"at\":\"2024-05-06T07:08:09Z\",\"code\":\"requested\","
                            "\"event\":\"update_restart\",\"trigger\":\"idle\"}\n";
    EXPECT_EQ(contents(log.file), line + line);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(log.file), 0600u);
}

TEST_F(AppLogFiles, RefusedRecordTouchesNoFile) {
    EXPECT_FALSE(
        log.record(QStringLiteral("update_restart"), QStringLiteral("installed"), {}, moment));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(AppLogFiles, RotatesOnlyAboveTheCap) {
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(log.file, AppLog::cap, 'a');
    ASSERT_TRUE(record());
    EXPECT_GT(QFileInfo(log.file).size(), AppLog::cap);
    EXPECT_FALSE(QFileInfo::exists(log.file + QStringLiteral(".1")));

    writeBytes(log.file + QStringLiteral(".1"), 3, 'o');
    writeBytes(log.file, AppLog::cap + 1, 'b');
    ASSERT_TRUE(record());
    EXPECT_EQ(contents(log.file + QStringLiteral(".1")), QByteArray(AppLog::cap + 1, 'b'));
    EXPECT_TRUE(contents(log.file).startsWith("{\"at\""));
    EXPECT_TRUE(contents(log.file).endsWith("}\n"));
}

TEST_F(AppLogFiles, RefusesSymbolicLink) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = home.filePath(QStringLiteral("elsewhere"));
    writeBytes(target, 0, 'x');
    ASSERT_TRUE(QFile::link(target, log.file));
    EXPECT_FALSE(record());
    EXPECT_EQ(contents(target), QByteArray());
}

TEST_F(AppLogFiles, UnwritableFolderFails) {
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Library"))));
    writeBytes(home.filePath(QStringLiteral("Library/Logs")), 0, 'x');
    EXPECT_FALSE(record());
}

// A FIFO or a folder in the log's place is refused at once; nothing waits for a reader.
TEST_F(AppLogFiles, RefusesWhatIsNoRegularFile) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(log.file).constData(), 0600), 0);
    EXPECT_FALSE(record());
    ASSERT_TRUE(QFile::remove(log.file));
    ASSERT_TRUE(QDir().mkpath(log.file));
    EXPECT_FALSE(record());
}

// Several processes write at once into a log that is over its cap, in rounds: exactly one of
// them rotates it each round, and no record and no rotated file is lost.
TEST_F(AppLogFiles, ProcessesWritingAtOnceRotateOnce) {
    constexpr int writers = 4;
    ASSERT_TRUE(QDir().mkpath(folder));
    QList<QProcess*> running;
    for (int writer = 0; writer < writers; ++writer) {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_LOG_WRITER"), home.path());
        process->setProcessEnvironment(environment);
        process->setReadChannel(QProcess::StandardError);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=AppLogWriter.Records")});
        ASSERT_TRUE(process->waitForStarted());
        running.append(process);
    }
    for (int round = 0; round < rounds; ++round) {
        writeBytes(log.file, AppLog::cap + 1, 'b');
        QFile::remove(log.file + QStringLiteral(".1"));
        // Every writer waits for the same moment a little ahead and records then: woken one
        // after another, they would reach the log in turn and never meet in the rotation.
        const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        const QByteArray go =
            QByteArray::number(qint64(std::chrono::nanoseconds(start.time_since_epoch()).count())) +
            '\n';
        // QProcess writes only while waiting on that very process.
        for (QProcess* process : running) {
            process->write(go);
            ASSERT_TRUE(process->waitForBytesWritten(60000));
        }
        for (QProcess* process : running) {
            ASSERT_TRUE(process->waitForReadyRead(60000));
            EXPECT_EQ(process->read(1), QByteArray("d"));
        }
        EXPECT_EQ(contents(log.file + QStringLiteral(".1")), QByteArray(AppLog::cap + 1, 'b'))
            << "round " << round;
        EXPECT_EQ(contents(log.file).count('\n'), writers) << "round " << round;
    }
    for (QProcess* process : running) {
        process->closeWriteChannel();
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0);
        delete process;
    }
}

// Run by the test above in processes of their own: one record for each moment, in
// nanoseconds of the monotonic clock, read from standard input.
TEST(AppLogWriter, Records) {
    const QString home = qEnvironmentVariable("TARNWICK_LOG_WRITER");
    if (home.isEmpty())
        GTEST_SKIP() << "run by ProcessesWritingAtOnceRotateOnce";
    const AppLog log = AppLog::standard(home);
    long long start = 0;
    while (std::scanf("%lld", &start) == 1) {
        // A busy wait: a sleep would end at a moment of the scheduler's choosing.
        while (std::chrono::steady_clock::now().time_since_epoch() <
               std::chrono::nanoseconds(start)) {
        }
        const bool written =
            log.record(QStringLiteral("update_restart"), QStringLiteral("requested"), {}, moment);
        // On standard error: the test runner's own words go to standard output.
        std::fputc(written ? 'd' : 'f', stderr);
    }
}
