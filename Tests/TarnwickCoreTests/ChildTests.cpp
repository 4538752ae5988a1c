#include "TarnwickCore/Bridge/Child.h"

#include "EngineFixture.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QThread>

#include <thread>
#include <variant>

using tarnwick::BridgeError;
using tarnwick::Child;

namespace {

using Outcome = std::variant<Child::Result, BridgeError>;

class ChildTest : public tarnwick::test::EngineFixture {
protected:
    Outcome run(Child& child, const QString& program, double timeout = 20,
                const QByteArray& request = "{}") const {
        try {
            return child.spawn({program}, {{QStringLiteral("TMP"), dir.path()}}, request, timeout);
        } catch (const BridgeError& error) {
            return error;
        }
    }

    Outcome run(const QByteArray& body, double timeout = 20,
                const QByteArray& request = "{}") const {
        Child child;
        return run(child, script(QStringLiteral("engine"), body), timeout, request);
    }

    // Waits (for a few seconds at most) until the engine has made `name` in the workspace.
    bool appears(const QString& name) const {
        for (QDeadlineTimer limit(10000); !limit.hasExpired(); QThread::msleep(5)) {
            if (QFile::exists(path(name)))
                return true;
        }
        return false;
    }
};

Child::Result resultOf(const Outcome& outcome) {
    if (const auto* error = std::get_if<BridgeError>(&outcome)) {
        ADD_FAILURE() << "error " << error->code().toStdString();
        return {};
    }
    return std::get<Child::Result>(outcome);
}

} // namespace

TEST_F(ChildTest, ExitStatus) {
    const std::pair<const char*, qint32> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -KILL $$", 137},
        {"kill -TERM $$", 143},
    };
    for (const auto& [body, status] : cases)
        EXPECT_EQ(resultOf(run(body)).status, status) << body;
}

TEST_F(ChildTest, PassesRequestArgumentsAndEnvironment) {
    Child child;
    const QString program = script(QStringLiteral("engine"), R"(printf '%s|' "$@" "$TMP"; cat)");
    const Child::Result result = resultOf([&]() -> Outcome {
        try {
            return child.spawn({program, QStringLiteral("full"), QStringLiteral("a b")},
                               {{QStringLiteral("TMP"), QStringLiteral("/t")}}, R"({"q":"x"})", 20);
        } catch (const BridgeError& error) {
            return error;
        }
    }());
    EXPECT_EQ(result.stdout, QByteArray(R"(full|a b|/t|{"q":"x"})"));
}

TEST_F(ChildTest, KeepsWhatTheLimitsAllow) {
    const Child::Result small = resultOf(run("head -c 10000 /dev/zero | tr '\\0' e >&2"));
    EXPECT_EQ(small.stderr, QByteArray(4096, 'e'));
    EXPECT_FALSE(small.tooLarge);

    const Child::Result large = resultOf(run("head -c 9437184 /dev/zero; sleep 30"));
    EXPECT_TRUE(large.tooLarge);
    EXPECT_EQ(large.stdout.size(), 8'388'608);
    EXPECT_EQ(large.status, 128 + SIGTERM);
}

TEST_F(ChildTest, LargeReplyArrivesWhole) {
    QByteArray expected;
    for (int line = 1; line <= 400000; ++line)
        expected += QByteArray::number(line) + '\n';
    const Child::Result result = resultOf(run("seq 1 400000"));
    EXPECT_EQ(result.stdout.size(), expected.size());
    EXPECT_TRUE(result.stdout == expected);
    EXPECT_FALSE(result.tooLarge);
}

// A large reply then passes in a few pipe-fulls.
TEST_F(ChildTest, StandardOutputGetsAMegabytePipe) {
    const Child::Result largest = resultOf(run("cat /proc/sys/fs/pipe-max-size"));
    if (largest.stdout.trimmed().toLongLong() < (1 << 20))
        GTEST_SKIP() << "the system allows no pipe of a megabyte";
    const Child::Result result =
        resultOf(run("python3 -c 'import fcntl; print(fcntl.fcntl(1, 1032))'"));
    EXPECT_EQ(result.stdout, QByteArray("1048576\n"));
}

TEST_F(ChildTest, EndsOnTimeout) {
    const char* cases[] = {"sleep 30", "trap '' TERM; sleep 30"};
    for (const char* body : cases) {
        EXPECT_EQ(std::get<BridgeError>(run(body, 0)), BridgeError::timeout()) << body;
        EXPECT_EQ(std::get<BridgeError>(run(body, 0.2)), BridgeError::timeout()) << body;
    }
}

TEST_F(ChildTest, EngineThatNeverReadsCannotHoldTheWrite) {
    const QByteArray request(1 << 20, 'q');
    EXPECT_EQ(std::get<BridgeError>(run("trap '' TERM; sleep 30", 0.3, request)),
              BridgeError::timeout());
}

TEST_F(ChildTest, ChildLeavingItsInputUnreadRaisesNoSigpipe) {
    const auto previous = ::signal(SIGPIPE, SIG_DFL);
    const Child::Result result = resultOf(run("echo '{}'", 20, QByteArray(1 << 20, 'q')));
    ::signal(SIGPIPE, previous);
    EXPECT_EQ(result.stdout, QByteArray("{}\n"));
    EXPECT_EQ(result.status, 0);
}

TEST_F(ChildTest, CancelledBeforeTheStart) {
    Child child;
    child.cancel();
    const QString program = script(QStringLiteral("engine"), "touch ran; sleep 30");
    EXPECT_EQ(std::get<BridgeError>(run(child, program)), BridgeError::cancelled());
}

TEST_F(ChildTest, CancelledWhileRunningEvenWhenTermIsIgnored) {
    const char* cases[] = {"touch started; sleep 30; touch finished",
                           "trap '' TERM; touch started; sleep 30; touch finished"};
    for (const char* body : cases) {
        QFile::remove(path(QStringLiteral("started")));
        Child child;
        const QString program = script(QStringLiteral("engine"), body);
        Outcome outcome;
        std::thread worker([&] { outcome = run(child, program, 3600); });
        EXPECT_TRUE(appears(QStringLiteral("started")));
        child.cancel();
        worker.join();
        EXPECT_EQ(std::get<BridgeError>(outcome), BridgeError::cancelled()) << body;
        // The cancellation ended the engine; the call did not wait for it to finish.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("finished")))) << body;
    }
}

TEST_F(ChildTest, StrayDescendantHoldingThePipesIsCutOffAtTheLimit) {
    const QByteArray body = "setsid sleep 3600 & echo $! > stray; echo '{\"ok\":1}'; echo done >&2";
    // The limit leaves the engine itself time to end even on a busy machine.
    const Child::Result result = resultOf(run(body, 2));
    QFile stray(path(QStringLiteral("stray")));
    ASSERT_TRUE(stray.open(QIODevice::ReadOnly));
    ::kill(stray.readAll().trimmed().toInt(), SIGKILL);
    EXPECT_EQ(result.stdout, QByteArray("{\"ok\":1}\n"));
    EXPECT_EQ(result.stderr, QByteArray("done\n"));
    EXPECT_EQ(result.status, 0);
}

// The child's group outlives it through a descendant that is stopped, so that a signal sent
// to the group stays pending where it can be seen.
TEST_F(ChildTest, LateCancellationSignalsNoGroup) {
    Child child;
    const QString program = script(
        QStringLiteral("engine"),
        R"(sh -c "trap 'touch termed' TERM; while :; do sleep 1; done" </dev/null >/dev/null 2>&1 &
           echo $! > keeper; echo '{}')");
    ASSERT_EQ(resultOf(run(child, program)).stdout, QByteArray("{}\n"));
    QFile keeperFile(path(QStringLiteral("keeper")));
    ASSERT_TRUE(keeperFile.open(QIODevice::ReadOnly));
    const QString keeper = QString::fromLatin1(keeperFile.readAll().trimmed());
    ::kill(keeper.toInt(), SIGSTOP);
    const auto procFile = [&](const char* name) {
        QFile file(QStringLiteral("/proc/") + keeper + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QDeadlineTimer limit(10000);
    while (!procFile("stat").contains(") T ") && !limit.hasExpired())
        QThread::msleep(5);

    child.cancel();
    const QByteArray status = procFile("status");
    ::kill(keeper.toInt(), SIGKILL);
    const qsizetype at = status.indexOf("ShdPnd:");
    ASSERT_GE(at, 0);
    bool read = false;
    const quint64 pending =
        status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().toULongLong(&read, 16);
    ASSERT_TRUE(read);
    EXPECT_EQ(pending & (quint64(1) << (SIGTERM - 1)), 0u);
}
