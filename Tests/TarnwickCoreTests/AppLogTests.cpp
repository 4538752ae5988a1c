#include "TarnwickCore/Upkeep/AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tarnwick::AppLog;

namespace {

const QDateTime moment = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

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
