// The accessibility relay (tarnwick-a11y-relay) between a private session bus and a desktop's,
// each a bus of the test's own: against the desktop's real accessibility bus service, and
// against a stand-in for it that answers late or with errors.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// This is the bus name and also the name of the interface that has GetAddress, which is why some
// calls below pass it as the interface.
const QString service = QStringLiteral("org.a11y.Bus");
const QString objectPath = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString status = QStringLiteral("org.a11y.Status");
// Its presence tells that the desktop's service is installed. The test does not start it by this
// path; the desktop bus does that when the name is first asked for.
const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// Runs the event loop between looks at the condition, so D-Bus replies and objects in this process
// make progress meanwhile. The condition is evaluated repeatedly and once more at the end, so one
// that comes true in the last pass still counts.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 20'000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A bus daemon of the test's own. A desktop's session bus starts the services it knows of when
// they are first asked for; a bare one starts nothing.
class Bus {
public:
    enum class Kind { desktop, bare };

    explicit Bus(Kind kind) {
        QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (kind == Kind::desktop) {
            arguments << QStringLiteral("--session");
        } else {
            const QString config = dir_.filePath(QStringLiteral("bus.conf"));
            QFile file(config);
            // Returning here leaves the daemon unstarted and connection_ empty, so ready() is
            // false.
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write(QStringLiteral(R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
  </policy>
</busconfig>)")
                           .arg(dir_.path())
                           .toUtf8());
            arguments << QStringLiteral("--config-file=") + config;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Services the bus starts inherit these, so they look in the temporary folder and not in
        // the user's own session.
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        daemon_.setProcessEnvironment(env);
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        // What the bus starts, the desktop's service among them, ends with it.
        daemon_.setChildProcessModifier([] { ::setpgid(0, 0); });
        daemon_.start(QStringLiteral("dbus-daemon"), arguments);
        // The daemon prints its address as one line, which may arrive in pieces, so this waits for
        // the line's end. On a timeout or an early exit the line read is empty, no connection is
        // made and ready() stays false.
        while (daemon_.waitForReadyRead(20'000) && !daemon_.canReadLine()) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty())
            connection_ = QDBusConnection::connectToBus(address_, name_);
    }
    ~Bus() {
        // QDBusConnection objects of one name share a connection, which closes once the last of
        // them is gone. The own copy is therefore dropped before the name, and both before the
        // daemon is killed.
        connection_.reset();
        QDBusConnection::disconnectFromBus(name_);
        stop();
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    const QString& address() const { return address_; }
    // Must hold before connection() is called, since that needs the optional to have a value.
    bool ready() const { return connection_ && connection_->isConnected(); }
    // The test's own connection to the bus.
    QDBusConnection connection() const { return *connection_; }
    // Ends the bus and everything it started.
    void stop() {
        // The daemon leads its own process group, so the negative number reaches the services it
        // started as well. A process that is not running has the id 0, and kill(0) would signal
        // the test's own group, hence the comparison. That also lets the destructor call stop() a
        // second time.
        if (const auto group = static_cast<pid_t>(daemon_.processId()); group > 0)
            ::kill(-group, SIGKILL);
        daemon_.waitForFinished(10'000);
    }

private:
    // Declared first and so destroyed last: the daemon's socket and configuration lie in this
    // folder.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    // connectToBus hands back an existing connection when the name is already taken, so each bus
    // needs a name of its own.
    QString name_ = QUuid::createUuid().toString();
    std::optional<QDBusConnection> connection_;
};

// The relay between the private bus `own` and the desktop's bus `desktop`.
class Relay {
public:
    // The relay gets the private bus as its session bus from the environment and the desktop's
    // address as its argument. It counts as ready once the service name is registered on the
    // private bus. Both buses must be ready beforehand.
    Relay(const Bus& own, const Bus& desktop) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), own.address());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-a11y-relay"),
                      {desktop.address()});
        const QDBusConnection bus = own.connection();
        ready_ = waitFor([&] { return bus.interface()->isServiceRegistered(service).value(); });
    }
    ~Relay() {
        process.kill();
        process.waitForFinished(10'000);
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    bool ready() const { return ready_; }

    // Public because the tests that end a bus wait for this process to finish by itself.
    QProcess process;

private:
    bool ready_ = false;
};

// Destination and object path stay fixed; what varies is the interface, even to ones the object
// lacks.
QDBusMessage call(const QString& interface, const QString& member, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, member);
    message.setArguments(arguments);
    return message;
}

QDBusMessage setting(const QString& property, const QVariant& value) {
    // The wrapping gives the call the signature ssv. A bare bool would be sent as ssb, which is
    // not the form of Properties.Set.
    return call(properties, QStringLiteral("Set"),
                {status, property, QVariant::fromValue(QDBusVariant(value))});
}

// Asks without blocking, so that a stand-in in this process can answer meanwhile.
QDBusMessage ask(const QDBusConnection& bus, const QDBusMessage& message) {
    // The call gives up after 30 seconds and the wait after 40, so a call without an answer comes
    // back as its timeout error before the wait ends.
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, 30'000));
    waitFor([&] { return watcher.isFinished(); }, 40'000);
    return watcher.reply();
}

// What a caller can tell of an answer: a reply's signature and values, or an error's name and
// message.
std::string described(const QDBusMessage& answer) {
    if (answer.type() == QDBusMessage::ErrorMessage)
        return (answer.errorName() + u' ' + answer.errorMessage()).toStdString();
    QStringList values;
    for (const QVariant& value : answer.arguments()) {
        // One level of variant is removed so that the value inside can be printed; the signature
        // still shows that it was wrapped, as in "(v) false". A value with no text form adds an
        // empty string, so for it the signature is what gets compared.
        const QVariant inner =
            value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
        values << inner.toString();
    }
    return (u'(' + answer.signature() + QStringLiteral(") ") + values.join(u',')).toStdString();
}

// Each call as the desktop's own accessibility bus service answers it, directly and through the
// relay: what it refuses, the relay refuses with the same error, and a write of the wrong type
// changes nothing.
TEST(AccessibilityRelay, AnswersAsTheDesktopsServiceDoes) {
    if (!QFile::exists(launcher))
        GTEST_SKIP() << "no accessibility bus launcher (at-spi2-core)";
    const Bus desktop(Bus::Kind::desktop);
    // Bare, so that the service name on this bus can come from the relay alone. A desktop bus here
    // could start the real service itself.
    const Bus own(Bus::Kind::bare);
    ASSERT_TRUE(desktop.ready() && own.ready());
    const Relay relay(own, desktop);
    ASSERT_TRUE(relay.ready());

    const QString bus = QStringLiteral("org.a11y.Bus");
    const QString none = QStringLiteral("org.example.None");
    // The list runs in order against one live service, so a write placed earlier can affect what a
    // later read returns.
    const QList<std::pair<const char*, QDBusMessage>> calls{
        {"the address", call(bus, QStringLiteral("GetAddress"), {})},
        {"the address, given an argument", call(bus, QStringLiteral("GetAddress"), {1})},
        {"a method the bus lacks", call(bus, QStringLiteral("GetName"), {})},
        {"a method of the status", call(status, QStringLiteral("GetAddress"), {})},
        {"an interface the object lacks", call(none, QStringLiteral("GetAddress"), {})},
        {"a flag", call(properties, QStringLiteral("Get"), {status, QStringLiteral("IsEnabled")})},
        {"a flag of the bus", call(properties, QStringLiteral("Get"), {bus, QStringLiteral("X")})},
        {"a flag that is not there",
         call(properties, QStringLiteral("Get"), {status, QStringLiteral("Enabled")})},
        {"a property without its name", call(properties, QStringLiteral("Get"), {status})},
        {"every flag", call(properties, QStringLiteral("GetAll"), {status})},
        {"every flag of another interface", call(properties, QStringLiteral("GetAll"), {none})},
        {"a flag set as text",
         setting(QStringLiteral("ScreenReaderEnabled"), QStringLiteral("no"))},
        {"a flag set as a number", setting(QStringLiteral("IsEnabled"), 0)},
        {"a flag set in a variant",
         setting(QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(false)))},
        {"a flag that is not there, set", setting(QStringLiteral("Enabled"), false)},
        {"a flag set off", setting(QStringLiteral("ScreenReaderEnabled"), false)},
        {"a property method the object lacks", call(properties, QStringLiteral("Clear"), {status})},
        {"the description", call(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                 QStringLiteral("Introspect"), {})},
    };
    // The relay is asked first, then the service directly. An accepted write thus happens twice
    // with the same value, which leaves the flag as it was after the first.
    for (const auto& [name, message] : calls) {
        EXPECT_EQ(described(ask(own.connection(), message)),
                  described(ask(desktop.connection(), message)))
            << name;
    }
    // Read on the desktop bus itself, so the result is the service's own state and not the relay's
    // word for it.
    const QDBusMessage reader =
        call(properties, QStringLiteral("Get"), {status, QStringLiteral("ScreenReaderEnabled")});
    EXPECT_EQ(described(ask(desktop.connection(), reader)), "(v) false");
}

// A stand-in for the desktop's service that keeps every call it is given, and answers the
// address only once `together` questions for it are waiting, or with the error `failure`.
class StandIn : public QDBusVirtualObject {
public:
    explicit StandIn(const Bus& desktop) : bus_(desktop.connection()) {
        // The object is registered before the name, so whoever sees the name appear already finds
        // the object. The destructor goes the other way round.
        bus_.registerVirtualObject(objectPath, this);
        bus_.registerService(service);
    }
    ~StandIn() override {
        bus_.unregisterService(service);
        bus_.unregisterObject(objectPath);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        // Recorded before the answer is chosen, so a call that gets an error is kept too.
        received.append(message);
        if (message.member() == QStringLiteral("GetAddress")) {
            if (!failure.name.isEmpty()) {
                bus.send(message.createErrorReply(failure.name, failure.message));
                return true;
            }
            // The answer may have to wait for later questions, so QtDBus is told that it will be
            // sent by hand. With together at 4, three questions are held and the fourth releases
            // all four.
            message.setDelayedReply(true);
            waiting_.append(message);
            if (waiting_.size() >= together) {
                for (const QDBusMessage& question : std::as_const(waiting_))
                    bus.send(question.createReply(address));
                waiting_.clear();
            }
            return true;
        }
        // Other methods, such as Set, succeed with an empty reply.
        bus.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    const QString address = QStringLiteral("unix:path=/desktop/at-spi/bus");
    int together = 1;
    // An empty name means that the address is answered normally.
    struct {
        QString name;
        QString message;
    } failure;
    QList<QDBusMessage> received;

private:
    QDBusConnection bus_;
    QList<QDBusMessage> waiting_;
};

class AccessibilityRelayStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready() && own.ready());
        standIn = std::make_unique<StandIn>(desktop);
        relay = std::make_unique<Relay>(own, desktop);
        ASSERT_TRUE(relay->ready());
    }

    Bus desktop{Bus::Kind::bare};
    Bus own{Bus::Kind::bare};
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Relay> relay;
};

TEST_F(AccessibilityRelayStandIn, HandsOnOnlyWritesOfTheRightType) {
    const QDBusMessage wrong =
        ask(own.connection(), setting(QStringLiteral("ScreenReaderEnabled"), QStringLiteral("no")));
    EXPECT_EQ(wrong.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    // Nothing at all has arrived, so the relay refused the write itself and had not called the
    // service while starting either.
    EXPECT_TRUE(standIn->received.isEmpty());

    const QDBusMessage right =
        ask(own.connection(), setting(QStringLiteral("ScreenReaderEnabled"), true));
    EXPECT_EQ(right.type(), QDBusMessage::ReplyMessage) << described(right);
    ASSERT_EQ(standIn->received.size(), 1);
    EXPECT_EQ(standIn->received.first().signature(), QStringLiteral("ssv"));
    // The value is the third argument of ssv. The exact type is compared as well, because toBool()
    // would also convert a number or a text.
    const QVariant value =
        standIn->received.first().arguments().value(2).value<QDBusVariant>().variant();
    EXPECT_EQ(value.metaType(), QMetaType::fromType<bool>());
    EXPECT_TRUE(value.toBool());
}

// An error on the desktop's side reaches the caller as that error, never as an address.
TEST_F(AccessibilityRelayStandIn, PassesTheDesktopsErrorsOnAsErrors) {
    standIn->failure = {QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                        QStringLiteral("Did not receive a reply.")};
    const QDBusMessage failed =
        ask(own.connection(), call(service, QStringLiteral("GetAddress"), {}));
    EXPECT_EQ(described(failed), "org.freedesktop.DBus.Error.NoReply Did not receive a reply.");

    standIn.reset();
    const QDBusMessage gone =
        ask(own.connection(), call(service, QStringLiteral("GetAddress"), {}));
    EXPECT_EQ(gone.type(), QDBusMessage::ErrorMessage) << described(gone);
    EXPECT_EQ(gone.errorName(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

// Four questions at once all reach the desktop's service before any is answered.
TEST_F(AccessibilityRelayStandIn, AsksSideBySide) {
    standIn->together = 4;
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> questions;
    for (int i = 0; i < standIn->together; ++i)
        questions.push_back(std::make_unique<QDBusPendingCallWatcher>(
            own.connection().asyncCall(call(service, QStringLiteral("GetAddress"), {}), 15'000)));
    for (const auto& question : questions) {
        ASSERT_TRUE(waitFor([&] { return question->isFinished(); }));
        EXPECT_EQ(described(question->reply()), "(s) " + standIn->address.toStdString());
    }
}

bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A child of a parent that never waits stays as a zombie.
    const QByteArray fields = stat.readAll();
    // The state follows the process name, which stands in parentheses and may itself contain
    // spaces or a parenthesis, so the last one is looked for. In "42 (bash) Z 1" it is at index 8,
    // and index 10 holds the Z.
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

// Whichever way its session ends, the relay ends too.
TEST_F(AccessibilityRelayStandIn, EndsWithItsBuses) {
    own.stop();
    EXPECT_TRUE(relay->process.waitForFinished(20'000)) << "the private bus ended";

    // The first private bus and its relay are gone, so the other half needs a new pair; the
    // desktop bus is still the fixture's.
    Bus ownAgain(Bus::Kind::bare);
    Relay again(ownAgain, desktop);
    ASSERT_TRUE(again.ready());
    standIn.reset();
    desktop.stop();
    EXPECT_TRUE(again.process.waitForFinished(20'000)) << "the desktop's bus ended";
}

TEST_F(AccessibilityRelayStandIn, EndsWithTheShellThatStartedIt) {
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), own.address());
    shell.setProcessEnvironment(env);
    // The fixture's relay holds the service name on the same private bus. It has to go first, or
    // the wait below could be met by it and not by the one the shell starts.
    relay.reset();
    // With -c, the relay's path becomes $0 and the desktop's address $1. The shell prints the
    // relay's process id and then waits, which keeps it alive as the parent.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" & echo $!; wait"),
                 QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-a11y-relay"),
                 desktop.address()});
    ASSERT_TRUE(waitFor([&] { return shell.canReadLine(); }));
    const qint64 pid = shell.readLine().trimmed().toLongLong();
    ASSERT_TRUE(waitFor(
        [&] { return own.connection().interface()->isServiceRegistered(service).value(); }));
    shell.kill();
    shell.waitForFinished(10'000);
    // Not an assertion that returns, so the lines after it still run and a relay that failed to
    // end is not left behind.
    EXPECT_TRUE(waitFor([&] { return ended(pid); }));
    if (!ended(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// The demo's session (scripts/demo-session) with a launcher's activation token: the program
// gets it, and none of the session's helpers (the bus, the keyring, the relay) does.
TEST_F(AccessibilityRelayStandIn, TheDemoSessionLeavesTheActivationTokenToTheProgram) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the session and its helpers at an empty home, away from the user's settings and
    // keyring.
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(name), home.path());
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token"));
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("startup"));
    // Lists the processes beside the program and under the session: the name of each and how
    // many of the two it was started with.
    const QString program = QStringLiteral(R"sh(
        shell=$PPID
        read -r _ _ _ session _ </proc/$shell/stat
        for stat in /proc/[0-9]*/stat; do
            read -r pid name _ parent _ <"$stat" 2>/dev/null || continue
            if [ "$pid" != $$ ] && { [ "$parent" = "$shell" ] || [ "$parent" = "$session" ]; }; then
                echo "$name $(tr '\0' '\n' </proc/$pid/environ |
                    grep -c -e ^XDG_ACTIVATION_TOKEN= -e ^DESKTOP_STARTUP_ID=)"
            fi
        done
        echo "program $XDG_ACTIVATION_TOKEN $DESKTOP_STARTUP_ID")sh");
    QProcess session;
    session.setProcessEnvironment(env);
    // The first two arguments are the relay and the desktop's address; the rest is the command the
    // session runs.
    session.start(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-session"),
                  {QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-a11y-relay"),
                   desktop.address(), QStringLiteral("bash"), QStringLiteral("-c"), program});
    ASSERT_TRUE(waitFor([&] { return session.state() == QProcess::NotRunning; }, 60'000));
    const QStringList lines =
        QString::fromUtf8(session.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(lines.contains(QStringLiteral("program token startup")))
        << session.readAllStandardError().toStdString();
    QStringList helpers;
    for (const QString& line : lines) {
        // A helper's name starts with a parenthesis, as /proc gives it, so this skips just the
        // program's own line.
        if (line.startsWith(QStringLiteral("program")))
            continue;
        const QStringList fields = line.split(u' ');
        helpers << fields.first();
        // The last field counts the two variables in the helper's starting environment; 0 means
        // that it got neither.
        EXPECT_EQ(fields.last().toStdString(), "0") << line.toStdString();
    }
    // The kernel keeps 15 characters of a process name, so tarnwick-a11y-relay shows up as
    // tarnwick-a11y-r. Requiring the names also proves that the list of helpers was not empty.
    for (const char* helper : {"(dbus-daemon)", "(gnome-keyring-d)", "(tarnwick-a11y-r)"})
        EXPECT_TRUE(helpers.contains(QString::fromLatin1(helper)))
            << helper << " in " << helpers.join(u' ').toStdString();
}

} // namespace
