#include "TarnwickCore/Upkeep/RestartHelper.h"
#include "TarnwickCore/Upkeep/UpdateLock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>

using namespace tarnwick;
using RestartHelper::Mode;

namespace {

const QString bundle = QStringLiteral("/Applications/Project Tarnwick's.app");

const char* const lineForm =
    R"re(^\{"at":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ","code":"([a-z]+)","event":"update_install",)re"
    R"re("reason":"([a-z-]*)","trigger":"(restart|background|quit)","version":"2\.0\.0"\}$)re";

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A process that is gone: the script finds no application to wait for.
qint32 endedProcess() {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x")});
    process.waitForStarted();
    const qint32 pid = qint32(process.processId());
    process.closeWriteChannel();
    process.waitForFinished();
    return pid;
}

struct Outcome {
    int status = -1;
    QStringList log;    // "code reason" per line
    QStringList opened; // the opener's arguments, then fd3=0|1; empty when not run
    QStringList runs;   // one JSON object per engine run
    QStringList pauses; // arguments of `sleep`
    QStringList leftovers;
};

// A workspace for the engine double, a log folder, a temporary folder, a recording opener and
// a `sleep` first in PATH that only records its argument.
class RestartScript : public testing::Test {
protected:
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString log = root.filePath(QStringLiteral("Logs/app.log"));
    QString tmp = root.filePath(QStringLiteral("tmp"));
    QString bin = root.filePath(QStringLiteral("bin"));
    QString opener = root.filePath(QStringLiteral("opener"));
    TextMap env;

    void SetUp() override {
        QDir().mkpath(home);
        QDir().mkpath(tmp);
        QDir().mkpath(QFileInfo(log).absolutePath()); // the application creates it first
        writeFile(bin + QStringLiteral("/sleep"),
                  "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/../pauses.txt\"\n", true);
        writeFile(opener,
                  "#!/bin/sh\nout=\"$(dirname \"$0\")/opened.txt\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                  "if [ -e /proc/$$/fd/3 ]; then echo fd3=1; else echo fd3=0; fi >> \"$out\"\n",
                  true);
        env = {{QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin")},
               {QStringLiteral("TMPDIR"), tmp},
               {QStringLiteral("HOME"), root.path()},
               {QStringLiteral("TARNWICK_HOME"), home}};
    }

    RestartHelper::Plan plan(Mode mode, qint32 pid) const {
        return {pid,    QStringLiteral(TARNWICK_TEST_ENGINE),
                home,   bundle,
                mode,   log,
                opener, QStringLiteral("2.0.0")};
    }

    qint32 start(Mode mode, qint32 pid, std::optional<int> lock = std::nullopt) {
        const auto thePlan = plan(mode, pid);
        EXPECT_FALSE(thePlan.refusal());
        return RestartHelper::spawnDetached(thePlan.argv(), env, lock);
    }

    Outcome finish(qint32 script) {
        Outcome outcome;
        int status = 0;
        // No budget of its own: a stuck engine costs the script thousands of process starts,
        // which a loaded machine may take minutes over. The test runner's time-out catches a
        // script that never ends.
        EXPECT_EQ(::waitpid(script, &status, 0), script);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        for (const QString& line : linesOf(log))
            outcome.log << checkedLine(line);
        outcome.opened = linesOf(root.filePath(QStringLiteral("opened.txt")));
        outcome.runs = linesOf(home + QStringLiteral("/maintain-runs.log"));
        outcome.pauses = linesOf(root.filePath(QStringLiteral("pauses.txt")));
        outcome.leftovers = QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        return outcome;
    }

    Outcome run(Mode mode = Mode::restart) { return finish(start(mode, endedProcess())); }

    // Checks the line's form and returns its code and reason.
    QString checkedLine(const QString& line) const {
        static const QRegularExpression form(QString::fromUtf8(lineForm));
        const auto match = form.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        return (match.captured(1) + QLatin1Char(' ') + match.captured(2)).trimmed();
    }

    void maintainState(const QByteArray& json) {
        writeFile(home + QStringLiteral("/maintain.json"), json);
    }
    void scenario(const QByteArray& plan) {
        writeFile(home + QStringLiteral("/scenario.json"), "{\"maintain app\":" + plan + "}");
    }
};

const QStringList reopened = {bundle, QStringLiteral("fd3=0")};

} // namespace

TEST_F(RestartScript, EngineOutcomes) {
    const struct {
        const char* name;
        QByteArray state;    // maintain.json
        QByteArray scenario; // replaces the engine's answer on every run
        QString outcome;     // the second log line
        int runs;
    } cases[] = {
        {"installed after busy answers", R"({"busy":3})", {}, QStringLiteral("installed"), 4},
        {"current", R"({"result":"current"})", {}, QStringLiteral("installed"), 1},
        {"busy to the end", R"({"busy":25})", {}, QStringLiteral("failed busy"), 21},
        {"engine's own result",
         R"({"result":"rolled-back"})",
         {},
         QStringLiteral("failed rolled-back"),
         1},
        {"upper-case result", R"({"result":"Updated"})", {}, QStringLiteral("failed other"), 1},
        {"result with a blank", R"({"result":"up dated"})", {}, QStringLiteral("failed other"), 1},
        {"result with a digit", R"({"result":"v2"})", {}, QStringLiteral("failed other"), 1},
        {"result with a quote", R"({"result":"a\"b"})", {}, QStringLiteral("failed other"), 1},
        {"empty output", {}, R"({"exit":0})", QStringLiteral("failed engine-failed"), 0},
        {"updated but failing",
         {},
         R"({"stdout":"{\"app\":{\"result\":\"updated\"}}","exit":1})",
         QStringLiteral("failed updated"),
         0},
        {"not json",
         {},
         R"({"stdout":"busy","exit":3})",
         QStringLiteral("failed engine-failed"),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        QFile::remove(log);
        QFile::remove(root.filePath(QStringLiteral("pauses.txt")));
        QFile::remove(root.filePath(QStringLiteral("opened.txt")));
        if (!c.state.isEmpty())
            maintainState(c.state);
        if (!c.scenario.isEmpty())
            scenario(c.scenario);

        const Outcome outcome = run();
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.log, (QStringList{QStringLiteral("started"), c.outcome}));
        EXPECT_EQ(outcome.runs.size(), c.runs);
        for (const QString& line : outcome.runs)
            EXPECT_EQ(
                QJsonDocument::fromJson(line.toUtf8()).object(),
                (QJsonObject{{QStringLiteral("home"), home}, {QStringLiteral("fd3"), false}}));
        EXPECT_EQ(outcome.pauses.count(QStringLiteral("15")), std::max(c.runs - 1, 0));
        EXPECT_EQ(outcome.opened, reopened);
        EXPECT_EQ(outcome.leftovers, QStringList());
    }
}

TEST_F(RestartScript, ReopensByMode) {
    const struct {
        Mode mode;
        QStringList opened;
    } cases[] = {
        {Mode::restart, reopened},
        {Mode::background,
         {QStringLiteral("-g"), bundle, QStringLiteral("--args"), QStringLiteral("--background"),
          QStringLiteral("fd3=0")}},
        {Mode::quit, {}},
    };
    for (const auto& c : cases) {
        QFile::remove(root.filePath(QStringLiteral("opened.txt")));
        QFile::remove(log);
        const Outcome outcome = run(c.mode);
        EXPECT_EQ(outcome.opened, c.opened) << RestartHelper::rawValue(c.mode).toStdString();
        EXPECT_EQ(outcome.log,
                  (QStringList{QStringLiteral("started"), QStringLiteral("installed")}));
        EXPECT_TRUE(linesOf(log).value(0).contains(
            QStringLiteral("\"trigger\":\"") + RestartHelper::rawValue(c.mode) + QLatin1Char('"')));
    }
}

TEST_F(RestartScript, TimesOutAStuckEngine) {
    // The poll's pauses are instant here, so the step's 4500 checks pass quickly.
    QFile::remove(bin + QStringLiteral("/sleep"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/true"), bin + QStringLiteral("/sleep")));
    for (const QByteArray& plan :
         {QByteArray(R"({"sleep":600})"), QByteArray(R"({"sleep":600,"ignore_term":true})")}) {
        SCOPED_TRACE(plan.constData());
        QFile::remove(log);
        QFile::remove(root.filePath(QStringLiteral("opened.txt")));
        scenario(plan);
        const Outcome outcome = run();
        EXPECT_EQ(outcome.log, (QStringList{QStringLiteral("started"),
                                            QStringLiteral("timeout engine-timeout")}));
        EXPECT_EQ(outcome.opened, reopened);
        EXPECT_EQ(outcome.leftovers, QStringList());
    }
}

TEST_F(RestartScript, NoTemporaryFile) {
    env[QStringLiteral("TMPDIR")] = root.filePath(QStringLiteral("missing"));
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.log,
              (QStringList{QStringLiteral("started"), QStringLiteral("failed no-temp-file")}));
    EXPECT_EQ(outcome.runs, QStringList());
    EXPECT_EQ(outcome.opened, reopened);
}

TEST_F(RestartScript, GivesUpOnAnApplicationThatStaysRunning) {
    QProcess application;
    application.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(application.waitForStarted());
    const Outcome outcome = finish(start(Mode::restart, qint32(application.processId())));
    application.kill();
    application.waitForFinished();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.log, QStringList{QStringLiteral("failed app-still-running")});
    EXPECT_EQ(outcome.pauses.size(), 599);
    EXPECT_EQ(outcome.runs, QStringList());
    EXPECT_EQ(outcome.opened, QStringList());
}

TEST_F(RestartScript, WaitsForTheApplicationHoldingTheLock) {
    QFile::remove(bin + QStringLiteral("/sleep")); // real pauses: the application must go first
    const QString lockFile = UpdateLock::file(log);
    auto taken = UpdateLock::acquire(lockFile, Mode::restart, QStringLiteral("2.0.0"));
    ASSERT_TRUE(std::holds_alternative<UpdateLock::Acquired>(taken));
    const auto lock = std::get<UpdateLock::Acquired>(taken).lock;

    QProcess application;
    application.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x")});
    ASSERT_TRUE(application.waitForStarted());
    const qint32 script = start(Mode::restart, qint32(application.processId()), lock->fd());
    lock->release(); // the application's share; the script keeps its own

    const auto whileWaiting = UpdateLock::acquire(lockFile, Mode::quit, QStringLiteral("3.0.0"));
    ASSERT_TRUE(std::holds_alternative<UpdateLock::Held>(whileWaiting));
    EXPECT_EQ(std::get<UpdateLock::Held>(whileWaiting).holder,
              (UpdateLock::Holder{Mode::restart, QStringLiteral("2.0.0")}));
    EXPECT_EQ(linesOf(log), QStringList()); // nothing started while the application runs

    application.closeWriteChannel();
    ASSERT_TRUE(application.waitForFinished());
    const Outcome outcome = finish(script);
    EXPECT_EQ(outcome.log, (QStringList{QStringLiteral("started"), QStringLiteral("installed")}));
    EXPECT_EQ(outcome.opened, reopened);
    EXPECT_TRUE(std::holds_alternative<UpdateLock::Acquired>(
        UpdateLock::acquire(lockFile, Mode::quit, QStringLiteral("3.0.0"))));
}

TEST(RestartScriptText, QuotesTheExtractorPath) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("it's $(touch pwned) `x` \"q\""));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString extractor = folder + QStringLiteral("/tarnwick-json");
    ASSERT_TRUE(QFile::copy(RestartHelper::extractorPath(), extractor));
    writeFile(root.filePath(QStringLiteral("reply.json")), R"({"app":{"result":"current"}})");

    // The script's own extraction, run on its own up to the first use of the extractor.
    QProcess shell;
    shell.setWorkingDirectory(root.path());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 RestartHelper::script(extractor).section(QStringLiteral("\npid="), 0, 0) +
                     QStringLiteral("\n\"$extract\" -extract app.result raw -o - \"$1\""),
                 QStringLiteral("tarnwick-update"), root.filePath(QStringLiteral("reply.json"))});
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_EQ(shell.readAllStandardOutput(), QByteArray("current\n"));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
}

TEST_F(RestartScript, KeepsTheLogPrivate) {
    const Outcome first = run(Mode::quit);
    EXPECT_EQ(first.log, (QStringList{QStringLiteral("started"), QStringLiteral("installed")}));
    EXPECT_EQ(QFileInfo(log).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A link planted in the log's place leads nowhere: nothing is written or made through it.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.txt"));
    QFile::remove(log);
    ASSERT_TRUE(QFile::link(elsewhere, log));
    const Outcome linked = run(Mode::quit);
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.log, QStringList());
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(log).isSymLink());
}
