#include "EngineFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QThread>

#include <unistd.h>

using tarnwick::Backend;
using tarnwick::BridgeError;

namespace {

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

// Children of this process in any state, zombies included.
int children() {
    const QByteArray parent = QByteArray::number(::getpid());
    int count = 0;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        QFile stat(processes.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> rest = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == parent)
            ++count;
    }
    return count;
}

qsizetype threads() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// The readers of the last call may still be on their way out.
bool threadsSettleAt(qsizetype count) {
    for (QDeadlineTimer limit(10000); !limit.hasExpired(); QThread::msleep(5)) {
        if (threads() <= count)
            return true;
    }
    return false;
}

class BridgeResources : public tarnwick::test::EngineFixture {};

} // namespace

TEST_F(BridgeResources, CallsOfEveryKindLeaveNothingBehind) {
    struct Kind {
        const char* name;
        Backend backend;
        double timeout;
        bool cancelled;
        std::optional<BridgeError> error;
    };
    const auto engine = [this](const char* name, const QByteArray& body) {
        return backend(script(QString::fromUtf8(name), body));
    };
    const Kind kinds[] = {
        {"success", engine("ok", "cat >/dev/null; echo '{}'"), 20, false, {}},
        {"engine code", engine("code", R"(echo '{"error":"x"}')"), 20, false,
         BridgeError::backend(QStringLiteral("x"))},
        {"failed", engine("failed", "echo boom >&2; exit 1"), 20, false,
         BridgeError::failed(QStringLiteral("boom"))},
        {"incompatible", engine("old", "echo 'unknown step' >&2; exit 2"), 20, false,
         BridgeError::incompatible(QStringLiteral("unknown step"))},
        {"invalid", engine("invalid", "echo '[]'"), 20, false, BridgeError::invalidResponse()},
        {"missing", backend(path(QStringLiteral("none"))), 20, false,
         BridgeError::missing(path(QStringLiteral("none")))},
        {"configuration", backend(QStringLiteral("relative")), 20, false,
         BridgeError::configuration()},
        {"timeout", engine("slow", "sleep 30"), 0, false, BridgeError::timeout()},
        {"cancelled", engine("cancelled", "sleep 30"), 20, true, BridgeError::cancelled()},
        {"oversized", engine("large", "head -c 8388609 /dev/zero"), 20, false,
         BridgeError::oversized()},
    };
    const auto callEach = [&] {
        for (const Kind& kind : kinds) {
            std::stop_source stop;
            if (kind.cancelled)
                stop.request_stop();
            const auto outcome =
                await(kind.backend, QStringLiteral("ask"),
                      {{QStringLiteral("q"), QStringLiteral("x")}}, kind.timeout, stop.get_token());
            ASSERT_EQ(outcome.error, kind.error) << kind.name;
        }
    };
    callEach();
    const qsizetype descriptors = openDescriptors();
    const int childrenBefore = children();
    const qsizetype threadsBefore = threads();
    for (int round = 0; round < 30; ++round)
        callEach();
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(children(), childrenBefore);
    // Calls one after another keep to the threads that the first ones made.
    EXPECT_TRUE(threadsSettleAt(threadsBefore)) << threads() << " threads, " << threadsBefore;
}
