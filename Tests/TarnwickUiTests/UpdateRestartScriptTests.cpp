#include "UpdateFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnwick;
using RestartHelper::Mode;

namespace {

const QString person = QStringLiteral("person");
const QString v200 = QStringLiteral("2.0.0");

// The restart script for real: the real lock, the real script and the engine double's
// installation step. Only the application's exit is played by a stand-in process, since the
// test program itself cannot quit.
class UpdateRestartScript : public UpdateFixture {
public:
    QProcess application;
    QList<qint32> scripts;

    void SetUp() override {
        UpdateFixture::SetUp();
        application.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(application.waitForStarted());
        stage(v200);
    }
    void TearDown() override { quitApplication(); }

    Updates::Setup realSetup() {
        Updates::Setup real = setup();
        real.spawn = [this](QStringList argv, const TextMap& env, std::optional<int> inherits) {
            spawns.append({argv, env, inherits});
            argv[4] = QString::number(application.processId());
            const qint32 script = RestartHelper::spawnDetached(argv, env, inherits);
            scripts.append(script);
            return script;
        };
        return real;
    }

    void quitApplication() {
        application.kill();
        application.waitForFinished();
    }
    // Lets the stand-in application exit and waits for the script to end.
    void finishScript(qint32 script) {
        quitApplication();
        int status = 0;
        EXPECT_EQ(::waitpid(script, &status, 0), script);
    }

    static QString descriptor3(qint32 script) {
        return QFileInfo(QStringLiteral("/proc/%1/fd/3").arg(script)).symLinkTarget();
    }
    // Whether the running script was started without a descriptor 3. The shell's dynamic
    // loader, and later the shell's own redirections, open a file there for a moment; one
    // that was handed over stays for the script's whole life, so a single look that finds the
    // script running without it is enough.
    static bool startedWithoutDescriptor3(qint32 script) {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(script));
        for (int look = 0; look < 100000; ++look) {
            const QStringList open = descriptors.entryList(QDir::AllEntries | QDir::System);
            if (open.contains(QStringLiteral("0")) && !open.contains(QStringLiteral("3")))
                return true;
        }
        return false;
    }
    QStringList installLines() const {
        QStringList lines;
        for (const QJsonObject& line : logLines()) {
            if (line.value(QStringLiteral("event")).toString() == QStringLiteral("update_install"))
                lines << line.value(QStringLiteral("code")).toString() + QLatin1Char(' ') +
                             line.value(QStringLiteral("trigger")).toString();
        }
        return lines;
    }
    int engineRuns() const {
        QFile runs(workspace + QStringLiteral("/maintain-runs.log"));
        return runs.open(QIODevice::ReadOnly) ? runs.readAll().count('\n') : 0;
    }
};

bool acquirable(const QString& file) {
    const auto outcome = UpdateLock::acquire(file, Mode::restart, v200);
    return std::holds_alternative<UpdateLock::Acquired>(outcome);
}

} // namespace

TEST_F(UpdateRestartScript, RestartStartsTheScriptHoldingTheLockAndQuits) {
    auto updates = make(realSetup());
    updates->restartToUpdate();

    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(updates->refusal(), std::nullopt);
    EXPECT_EQ(descriptor3(scripts[0]), updates->lockFile());
    updates.reset(); // the application has gone: only the script holds the lock now
    const auto held = UpdateLock::acquire(UpdateLock::file(logFile), Mode::restart, v200);
    ASSERT_TRUE(std::holds_alternative<UpdateLock::Held>(held));
    EXPECT_EQ(std::get<UpdateLock::Held>(held).holder, (UpdateLock::Holder{Mode::restart, v200}));

    finishScript(scripts[0]);
    EXPECT_EQ(logLines().value(0), restartLine(QStringLiteral("requested"), person, v200));
    EXPECT_EQ(installLines(), (QStringList{QStringLiteral("started restart"),
                                           QStringLiteral("installed restart")}));
    EXPECT_EQ(engineRuns(), 1);
    EXPECT_TRUE(acquirable(UpdateLock::file(logFile)));
}

TEST_F(UpdateRestartScript, QuitInstallsOnceAndReopensNothing) {
    auto updates = make(realSetup());
    updates->startAtQuit();
    updates->startAtQuit();

    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(terminated, 0);
    finishScript(scripts[0]);
    EXPECT_EQ(installLines(),
              (QStringList{QStringLiteral("started quit"), QStringLiteral("installed quit")}));
    EXPECT_EQ(engineRuns(), 1);
}

TEST_F(UpdateRestartScript, QuitAfterAStartedRestartStartsNothingMore) {
    auto updates = make(realSetup());
    updates->restartToUpdate();
    updates->startAtQuit();
    ASSERT_EQ(scripts.size(), 1);
    finishScript(scripts[0]);
    EXPECT_EQ(engineRuns(), 1);
}

TEST_F(UpdateRestartScript, AnotherCopysScriptDecidesWhetherToQuit) {
    const struct {
        const char* name;
        QByteArray record; // what the other holder wrote into the lock file
        std::optional<UpdateLock::Holder> holder;
        bool quits;
    } cases[] = {
        {"background script reopens", R"({"mode":"background","version":"2.0.0"})",
         UpdateLock::Holder{Mode::background, v200}, true},
        {"restart script reopens", R"({"mode":"restart","version":"2.0.0"})",
         UpdateLock::Holder{Mode::restart, v200}, true},
        {"quit-mode script does not", R"({"mode":"quit","version":"2.0.0"})",
         UpdateLock::Holder{Mode::quit, v200}, false},
        {"unreadable holder", "not json", {}, false},
    };
    const QString lockFile = UpdateLock::file(logFile);
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminated = 0;
        QFile::remove(logFile);
        const int other = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::ftruncate(other, 0), 0);
        ASSERT_EQ(::pwrite(other, c.record.constData(), c.record.size(), 0), c.record.size());

        auto updates = make(realSetup());
        updates->restartToUpdate();
        ::close(other);

        const QString reason = QStringLiteral("install-in-progress");
        EXPECT_EQ(scripts.size(), 0);
        EXPECT_EQ(updates->inProgress(), c.holder);
        EXPECT_EQ(logLines(),
                  (QList{restartLine(QStringLiteral("requested"), person, v200),
                         restartLine(QStringLiteral("refused"), person, v200, reason)}));
        EXPECT_EQ(terminated, c.quits ? 1 : 0);
        EXPECT_EQ(updates->helperStarted(), c.quits);
        EXPECT_EQ(updates->refusal(), c.quits ? std::nullopt : std::optional(reason));
    }
}

TEST_F(UpdateRestartScript, UnopenableLockFileStillStartsTheScriptWithoutDescriptor3) {
    Updates::Setup unopenable = realSetup();
    unopenable.lockFile = root.filePath(QStringLiteral("a folder"));
    QDir().mkpath(unopenable.lockFile);
    auto updates = make(std::move(unopenable));
    updates->restartToUpdate();

    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(spawns[0].inherits, std::nullopt);
    EXPECT_TRUE(startedWithoutDescriptor3(scripts[0]));
    EXPECT_EQ(terminated, 1);
    finishScript(scripts[0]);
    EXPECT_EQ(installLines(), (QStringList{QStringLiteral("started restart"),
                                           QStringLiteral("installed restart")}));
}

TEST_F(UpdateRestartScript, FailedSpawnReleasesTheLockForAnotherTry) {
    Updates::Setup failing = realSetup();
    const Updates::Spawn real = failing.spawn;
    bool fail = true;
    failing.spawn = [&](const QStringList& argv, const TextMap& env, std::optional<int> inherits) {
        if (fail)
            throw BridgeError::failed(QStringLiteral("Resource temporarily unavailable"));
        return real(argv, env, inherits);
    };
    auto updates = make(std::move(failing));
    updates->restartToUpdate();
    EXPECT_EQ(updates->refusal(), QStringLiteral("spawn-failed"));
    EXPECT_FALSE(updates->helperStarted());
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(acquirable(UpdateLock::file(logFile)));

    fail = false;
    updates->restartToUpdate();
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(updates->refusal(), std::nullopt);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(descriptor3(scripts[0]), updates->lockFile());
    finishScript(scripts[0]);
}
