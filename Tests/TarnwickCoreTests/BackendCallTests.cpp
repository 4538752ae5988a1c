#include "EngineFixture.h"

#include "TarnwickCore/Bridge/RunningChildren.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <future>
#include <set>
#include <thread>
#include <vector>

using tarnwick::Backend;
using tarnwick::BridgeError;
using tarnwick::TextMap;
using tarnwick::test::CallOutcome;

extern char** environ;

namespace {

class BackendCall : public tarnwick::test::EngineFixture {
protected:
    QString engine(const QByteArray& body) const { return script(QStringLiteral("engine"), body); }

    // The test double, answering from `scenario` (JSON) in the workspace.
    Backend testDouble(const QByteArray& scenario) const {
        write(path(QStringLiteral("scenario.json")), scenario);
        return backend(QStringLiteral(TARNWICK_TEST_ENGINE));
    }

    QByteArray read(const QString& name) const {
        QFile in(path(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Whether the process `pid` has ended (gone, or a zombie nobody reaped yet); waits a few
    // seconds at most for a signal to take effect.
    static bool ended(const QByteArray& pid) {
        for (QDeadlineTimer limit(10000); !limit.hasExpired(); QThread::msleep(5)) {
            QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid.trimmed()) +
                       QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray fields = stat.readAll();
            if (fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z")
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(BackendCall, ValidatesBeforeRunningAnything) {
    const QString engine = this->engine("touch ran; echo '{}'");
    const QString plain = path(QStringLiteral("plain"));
    write(plain, "#!/bin/sh\necho '{}'\n");
    const QString missing = path(QStringLiteral("missing"));
    // What a name that is not valid UTF-8 decodes to: a program planted there must not run.
    const QString lookAlike =
        script(QStringLiteral("caf") + QChar::ReplacementCharacter, "touch ran; echo '{}'");
    const QString lookAlikeFolder = dir.path() + QStringLiteral("/h") + QChar::ReplacementCharacter;
    struct Case {
        const char* name;
        Backend backend;
        const char* action;
        BridgeError expected;
    };
    const Case cases[] = {
        {"relative engine",
         {QStringLiteral("engine"), dir.path()},
         "ask",
         BridgeError::configuration()},
        {"relative workspace", {engine, QStringLiteral("ws")}, "ask", BridgeError::configuration()},
        {"unknown action", {engine, dir.path()}, "maintain", BridgeError::configuration()},
        {"no file", {missing, dir.path()}, "ask", BridgeError::missing(missing)},
        {"not executable", {plain, dir.path()}, "ask", BridgeError::configuration()},
        {"inexact engine path",
         {lookAlike, dir.path()},
         "ask",
         BridgeError::pathNotText(lookAlike)},
        {"inexact workspace",
         {engine, lookAlikeFolder},
         "ask",
         BridgeError::pathNotText(lookAlikeFolder)},
        {"relative and inexact",
         {QStringLiteral("caf\uFFFD"), dir.path()},
         "ask",
         BridgeError::configuration()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallOutcome outcome = await(c.backend, QString::fromUtf8(c.action));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, c.expected);
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ran"))));
    EXPECT_EQ(BridgeError::missing(missing).detail(), missing);
    EXPECT_EQ(BridgeError::pathNotText(lookAlike).detail(), lookAlike);
}

TEST_F(BackendCall, RunsEveryAdmittedAction) {
    const Backend backend = this->backend(
        engine(R"x(printf '{"args":"%s %s %s","request":%s}' "$1" "$2" "$3" "$(cat)")x"));
    for (const QString& action : Backend::actions) {
        if (action == QStringLiteral("status"))
            continue;
        const CallOutcome outcome =
            await(backend, action, {{QStringLiteral("question"), QStringLiteral("why \"x\"?")}});
        ASSERT_TRUE(outcome.reply) << action.toStdString();
        EXPECT_EQ(*outcome.reply, QByteArray(R"({"args":"full assistant )") + action.toUtf8() +
                                      R"(","request":{"question":"why \"x\"?"}})");
    }
}

TEST_F(BackendCall, ClassifiesTheTestDoublesReplies) {
    struct Case {
        const char* name;
        const char* action;
        QByteArray scenario;
        std::optional<QByteArray> reply;
        std::optional<BridgeError> error;
    };
    const Case cases[] = {
        {"status",
         "status",
         R"({"status":{"stdout":"{\"protocol\":\"tarnwick-assistant/1\"}"}})",
         QByteArray(R"({"protocol":"tarnwick-assistant/1"})"),
         {}},
        {"engine failure code",
         "ask",
         R"({"ask":{"stdout":"{\"error\":\"budget-reached\"}","exit":1}})",
         {},
         BridgeError::backend(QStringLiteral("budget-reached"))},
        {"engine that does not know the action",
         "serve",
         R"({"serve":{"stderr":"error: argument: invalid choice: 'serve'\n","exit":2}})",
         {},
         BridgeError::incompatible(QStringLiteral("error: argument: invalid choice: 'serve'"))},
        {"invalid UTF-8 on standard error",
         "ask",
         R"({"ask":{"stderr_b64":"/3RyYWNlCg==","exit":2}})",
         {},
         BridgeError::failed(QStringLiteral("\uFFFDtrace"))},
        {"oversized",
         "get",
         R"({"get":{"stdout":"{}","stdout_size":8388607}})",
         {},
         BridgeError::oversized()},
        {"killed", "job", R"({"job":{"exit":"signal"}})", {}, BridgeError::failed({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallOutcome outcome = await(testDouble(c.scenario), QString::fromUtf8(c.action));
        EXPECT_EQ(outcome.reply, c.reply);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST_F(BackendCall, WorkspaceReplacesTheInheritedOne) {
    qputenv("TARNWICK_HOME", "/elsewhere");
    const CallOutcome outcome =
        await(backend(engine(R"(printf '{"home":"%s"}' "$TARNWICK_HOME")")), QStringLiteral("get"));
    qunsetenv("TARNWICK_HOME");
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ(*outcome.reply, QByteArray(R"({"home":")") + dir.path().toUtf8() + "\"}");
}

TEST_F(BackendCall, ResumesOnTheAwaitingThread) {
    const Backend backend = this->backend(engine("echo '{}'"));
    const auto callFrom = [&backend]() -> QCoro::Task<bool> {
        QThread* const before = QThread::currentThread();
        co_await backend.call(QStringLiteral("get"), {}, 20);
        co_return QThread::currentThread() == before;
    };
    EXPECT_TRUE(QCoro::waitFor(callFrom()));
    // Calls from another thread with an event loop come back there.
    bool sameThread = false;
    std::thread other([&] { sameThread = QCoro::waitFor(callFrom()); });
    other.join();
    EXPECT_TRUE(sameThread);
}

// Byte for byte, a value that is no UTF-8 included, and nothing twice; only a launch's
// activation token stays with the application.
TEST_F(BackendCall, OtherActionsGetTheProcessEnvironmentAsItStands) {
    QByteArrayList expected;
    for (char** entry = environ; *entry; ++entry)
        expected.append(*entry);
    qputenv("TARNWICK_HOME", "/elsewhere");
    qputenv("TARNWICK_RAW", "\xff\xfe=x");
    qputenv("XDG_ACTIVATION_TOKEN", "launch-token");
    qputenv("DESKTOP_STARTUP_ID", "launcher-7_TIME42");
    const Backend backend = this->backend(engine("cat /proc/$$/environ > env; echo '{}'"));
    const CallOutcome outcome = await(backend, QStringLiteral("ask"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("TARNWICK_RAW");
    qunsetenv("TARNWICK_HOME");
    ASSERT_TRUE(outcome.reply);

    expected.append("TARNWICK_HOME=" + dir.path().toUtf8());
    expected.append("TARNWICK_RAW=\xff\xfe=x");
    QByteArrayList found = read(QStringLiteral("env")).split('\0');
    found.removeAll({});
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(BackendCall, SecretActionGetsOnlyItsOwnEnvironment) {
    qputenv("TARNWICK_PROBE", "1");
    qputenv("TARNWICK_HOME", "/elsewhere");
    qputenv("LANG", "ru_RU.UTF-8");
    qunsetenv("TMPDIR");
    const Backend backend =
        this->backend(engine("tr '\\0' '\\n' < /proc/$$/environ > env; echo '{}'"));
    ASSERT_TRUE(await(backend, QStringLiteral("secret")).reply);
    const QByteArray secretEnv = read(QStringLiteral("env"));
    ASSERT_TRUE(await(backend, QStringLiteral("status")).error);
    const QByteArray statusEnv = read(QStringLiteral("env"));
    qunsetenv("TARNWICK_PROBE");
    qunsetenv("TARNWICK_HOME");

    QByteArrayList expected = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "PYTHONNOUSERSITE=1",
                               "PYTHONDONTWRITEBYTECODE=1", "LANG=ru_RU.UTF-8",
                               "TARNWICK_HOME=" + dir.path().toUtf8()};
    for (const char* copied : {"HOME", "USER", "LOGNAME"}) {
        if (qEnvironmentVariableIsSet(copied))
            expected.append(QByteArray(copied) + '=' + qgetenv(copied));
    }
    QByteArrayList found = secretEnv.split('\n');
    found.removeAll({});
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(statusEnv.contains("\nTARNWICK_PROBE=1\n"));
}

// A home folder named with bytes that are not UTF-8 is not handed on re-encoded, which would
// name another folder: the secret action's engine gets no HOME instead.
TEST_F(BackendCall, SecretActionLeavesOutAHomeThatIsNotText) {
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(dir.path()) + "/h\xff");
    const Backend backend =
        this->backend(engine("tr '\\0' '\\n' < /proc/$$/environ > env; echo '{}'"));
    const CallOutcome outcome = await(backend, QStringLiteral("secret"));
    qputenv("HOME", saved);
    ASSERT_TRUE(outcome.reply);
    const QByteArray env = read(QStringLiteral("env"));
    EXPECT_FALSE(("\n" + env).contains("\nHOME=")) << env.toStdString();
    EXPECT_FALSE(env.contains("\xef\xbf\xbd")) << env.toStdString();
}

// The main thread changes the environment while calls run: the worker must take the one
// copied when the call was made, never read the live one that a setenv may be reallocating.
TEST_F(BackendCall, ChildGetsTheEnvironmentAsItStoodWhenTheCallWasMade) {
    struct Case {
        const char* action;
        const char* name;
    };
    for (const Case& c : {Case{"ask", "TARNWICK_PROBE"}, Case{"secret", "LOGNAME"}}) {
        SCOPED_TRACE(c.action);
        const bool wasSet = qEnvironmentVariableIsSet(c.name);
        const QByteArray saved = qgetenv(c.name);
        const Backend probe =
            backend(this->engine(QByteArray("printf '{\"probe\":\"%s\"}' \"$") + c.name + '"'));
        std::promise<void> changed;
        std::shared_future<void> ready = changed.get_future().share();
        qputenv(c.name, "at-call");
        QCoro::Task<QByteArray> call = Backend::callFound(
            [probe, ready] {
                ready.wait();
                return probe;
            },
            QString::fromUtf8(c.action), {}, 20);
        qputenv(c.name, "later");
        changed.set_value();
        const QByteArray reply = QCoro::waitFor(std::move(call));
        if (wasSet)
            qputenv(c.name, saved);
        else
            qunsetenv(c.name);
        EXPECT_EQ(reply, R"({"probe":"at-call"})");
    }
}

// A setenv that grows the environment moves it: a worker still walking the old one reads
// freed memory, which the address sanitizer reports.
TEST_F(BackendCall, CallsRunWhileTheMainThreadChangesTheEnvironment) {
    const Backend backend = this->backend(engine("echo '{}'"));
    constexpr int calls = 24;
    int done = 0;
    const auto one = [&]() -> QCoro::Task<void> {
        co_await outcomeOf(backend, QStringLiteral("get"), {}, 20, {});
        ++done;
    };
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < calls; ++i)
        running.push_back(one());
    QByteArrayList added;
    while (done < calls) {
        added.append("TARNWICK_GROWN_" + QByteArray::number(added.size()));
        qputenv(added.back(), "1");
        QCoreApplication::processEvents();
    }
    for (const QByteArray& name : added)
        qunsetenv(name);
}

TEST_F(BackendCall, DoesNotBlockTheCallersThread) {
    // The engine answers only once a timer on this thread has fired during the call.
    const Backend backend =
        this->backend(engine("while [ ! -e go ]; do sleep 0.01; done; echo '{}'"));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [this] { write(path(QStringLiteral("go")), {}); });
    timer.start(50);
    const CallOutcome outcome = await(backend, QStringLiteral("ask"), {}, 20);
    EXPECT_EQ(outcome.reply, QByteArray("{}\n"));
}

TEST_F(BackendCall, CancelledBeforeTheCall) {
    std::stop_source stop;
    stop.request_stop();
    const CallOutcome outcome =
        await(backend(engine("sleep 30")), QStringLiteral("ask"), {}, 20, stop.get_token());
    EXPECT_EQ(outcome.error, BridgeError::cancelled());
}

TEST_F(BackendCall, CancellingEndsTheWholeProcessGroup) {
    const Backend backend =
        this->backend(engine("sleep 30 & echo $! > descendant; touch started; wait"));
    std::stop_source stop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFile::exists(path(QStringLiteral("started"))))
            stop.request_stop();
    });
    poll.start(5);
    const CallOutcome outcome = await(backend, QStringLiteral("ask"), {}, 20, stop.get_token());
    EXPECT_EQ(outcome.error, BridgeError::cancelled());
    EXPECT_TRUE(ended(read(QStringLiteral("descendant"))));
}

TEST_F(BackendCall, ReportsASpawnThatFails) {
    const QString badInterpreter = path(QStringLiteral("bad"));
    write(badInterpreter, "#!/nonexistent/interpreter\n");
    QFile::setPermissions(badInterpreter, QFile::ReadOwner | QFile::ExeOwner);
    const std::pair<QString, const char*> cases[] = {
        {dir.path(), "Permission denied"},
        {badInterpreter, "No such file or directory"},
    };
    for (const auto& [program, message] : cases) {
        const CallOutcome outcome = await(backend(program), QStringLiteral("ask"));
        EXPECT_EQ(outcome.error, BridgeError::failed(QString::fromUtf8(message)));
    }
}

// Calls made one after another keep to the worker that was idle last, however many workers
// calls made at the same time left behind: a worker idle for long costs more to wake.
TEST_F(BackendCall, CallsOneAfterAnotherKeepToOneWorker) {
    const Backend held = backend(engine("touch \"started-$$\"; while [ ! -e go ]; do sleep 0.01; "
                                        "done; echo '{}'"));
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [this] {
        if (QDir(dir.path()).entryList({QStringLiteral("started-*")}).size() == 3)
            write(path(QStringLiteral("go")), {});
    });
    release.start(5);
    std::vector<QCoro::Task<QByteArray>> together;
    for (int i = 0; i < 3; ++i)
        together.push_back(held.call(QStringLiteral("get"), {}, 20));
    for (QCoro::Task<QByteArray>& call : together)
        EXPECT_EQ(QCoro::waitFor(std::move(call)), QByteArray("{}\n"));

    const Backend quick = backend(engine("echo '{}'"));
    std::set<std::thread::id> workers;
    for (int i = 0; i < 6; ++i) {
        QCoro::waitFor(Backend::callFound(
            [&workers, &quick] {
                workers.insert(std::this_thread::get_id());
                return quick;
            },
            QStringLiteral("get"), {}, 20));
    }
    EXPECT_EQ(workers.size(), 1u);
}

// As the application quits, every call still running ends with its whole process group (here
// a descendant that ignores SIGTERM outlives its leader otherwise), and a call made after
// that is ended at once. Run apart, since the quit holds for the rest of the process.
TEST_F(BackendCall, EndingEveryCallAtQuitEndsTheirGroups) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const Backend backend = this->backend(engine(
                "(trap '' TERM; exec sleep 3600) & echo $! > descendant; touch started; wait"));
            bool endedAll = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!endedAll && QFile::exists(path(QStringLiteral("started"))))
                    endedAll = tarnwick::RunningChildren::endAll(std::chrono::seconds(5));
            });
            poll.start(5);
            const CallOutcome running = await(backend, QStringLiteral("ask"));
            const Backend later = this->backend(script(QStringLiteral("later"), "touch ran"));
            const CallOutcome refused = await(later, QStringLiteral("ask"));
            const bool ok = endedAll && running.error == BridgeError::cancelled() &&
                            refused.error == BridgeError::cancelled() &&
                            ended(read(QStringLiteral("descendant")));
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
