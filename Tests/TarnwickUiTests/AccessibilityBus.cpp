#include "AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <unistd.h>

#include <csignal>

namespace tarnwick {
namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");

// A busy machine answers late; the first start of the buses takes longest.
constexpr int callLimitMs = 60'000;
// A tree that is not a tree (a child that leads back up) must still end.
constexpr int deepest = 64;
constexpr int mostElements = 20'000;

struct Reference {
    QString service;
    QString path;
};

QDBusMessage ask(const QDBusConnection& bus, const QDBusMessage& call) {
    return bus.call(call, QDBus::Block, callLimitMs);
}

QList<Reference> children(const QDBusConnection& bus, const QString& service, const QString& path) {
    const QDBusMessage reply =
        ask(bus, QDBusMessage::createMethodCall(service, path, accessible,
                                                QStringLiteral("GetChildren")));
    QList<Reference> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Reference child;
        QDBusObjectPath childPath;
        list.beginStructure();
        list >> child.service >> childPath;
        list.endStructure();
        child.path = childPath.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

QVariant answer(const QDBusConnection& bus, const QDBusMessage& call) {
    const QDBusMessage reply = ask(bus, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant value = reply.arguments().constFirst();
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// GetState answers two 32-bit words, the low one first.
quint64 stateBits(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const auto words = reply.arguments().constFirst().value<QDBusArgument>();
    quint64 bits = 0;
    int shift = 0;
    words.beginArray();
    while (!words.atEnd() && shift < 64) {
        uint word = 0;
        words >> word;
        bits |= quint64(word) << shift;
        shift += 32;
    }
    words.endArray();
    return bits;
}

} // namespace

// Keeps what the bus delivers to its slot, which the bus finds by its signature.
class HeardEvents : public QObject {
    Q_OBJECT
public:
    QList<AccessibilityBus::Event> heard;

public slots:
    void hear(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        AccessibilityBus::Event event;
        event.path = message.path();
        event.kind = message.member();
        if (arguments.size() >= 4) {
            event.detail = arguments[0].toString();
            event.first = arguments[1].toInt();
            event.second = arguments[2].toInt();
            event.data = arguments[3].value<QDBusVariant>().variant();
        }
        heard.append(event);
    }
};

AccessibilityBus::AccessibilityBus(const QProcessEnvironment& env)
    : connectionName_(QUuid::createUuid().toString()),
      accessibilityName_(QUuid::createUuid().toString()) {
    if (startSessionBus(env))
        startAccessibilityBus();
}

AccessibilityBus::~AccessibilityBus() {
    accessibility_.reset();
    listener_.reset();
    QDBusConnection::disconnectFromBus(accessibilityName_);
    QDBusConnection::disconnectFromBus(connectionName_);
    const auto group = static_cast<pid_t>(daemon_.processId());
    if (group <= 0)
        return;
    // The bus launcher, the accessibility bus and its registry run in the session bus's group.
    ::kill(-group, SIGTERM);
    daemon_.waitForFinished(10'000);
    ::kill(-group, SIGKILL);
}

bool AccessibilityBus::startSessionBus(const QProcessEnvironment& env) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        failure_ = QStringLiteral("no dbus-daemon");
        return false;
    }
    QProcessEnvironment own = env;
    own.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(own);
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.setChildProcessModifier([] { ::setpgid(0, 0); });
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    while (daemon_.waitForReadyRead(30'000) && !daemon_.canReadLine()) {
    }
    if (!daemon_.canReadLine()) {
        failure_ = QStringLiteral("the session bus did not start");
        return false;
    }
    sessionAddress_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return true;
}

// Asking for the accessibility bus starts it.
bool AccessibilityBus::startAccessibilityBus() {
    const QDBusConnection session = QDBusConnection::connectToBus(sessionAddress_, connectionName_);
    const QDBusMessage address =
        ask(session, QDBusMessage::createMethodCall(busService, busPath, busService,
                                                    QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        failure_ = QStringLiteral("the accessibility bus did not start: ") + address.errorMessage();
        return false;
    }
    accessibility_ = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                                   accessibilityName_);
    if (!accessibility_->isConnected()) {
        failure_ = QStringLiteral("the accessibility bus does not answer");
        return false;
    }
    return true;
}

std::optional<QProcessEnvironment> privateSessionIn(const QString& scratch) {
    const QDir folder(scratch);
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    if (!folder.mkpath(home) || !folder.mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner))
        return std::nullopt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

QProcessEnvironment AccessibilityBus::readable(QProcessEnvironment env) const {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_);
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return env;
}

bool AccessibilityBus::switchOn() {
    QDBusMessage enable =
        QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Set"));
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    return ask(QDBusConnection(connectionName_), enable).type() == QDBusMessage::ReplyMessage;
}

std::optional<AccessibilityBus::Element> AccessibilityBus::application(qint64 pid) const {
    if (!accessibility_)
        return std::nullopt;
    for (const Reference& app : children(*accessibility_, registry, rootPath)) {
        if (accessibility_->interface()->servicePid(app.service).value() != pid)
            continue;
        int budget = mostElements;
        return read(app.service, app.path, 0, budget);
    }
    return std::nullopt;
}

std::optional<AccessibilityBus::Element>
AccessibilityBus::applicationNamed(const QString& name) const {
    if (!accessibility_)
        return std::nullopt;
    for (const Reference& app : children(*accessibility_, registry, rootPath)) {
        QDBusMessage get = QDBusMessage::createMethodCall(app.service, app.path, properties,
                                                          QStringLiteral("Get"));
        get << accessible << QStringLiteral("Name");
        if (answer(*accessibility_, get).toString() != name)
            continue;
        int budget = mostElements;
        return read(app.service, app.path, 0, budget);
    }
    return std::nullopt;
}

AccessibilityBus::Element AccessibilityBus::read(const QString& service, const QString& path,
                                                 int depth, int& budget) const {
    const auto method = [&](const QString& name) {
        return answer(*accessibility_,
                      QDBusMessage::createMethodCall(service, path, accessible, name));
    };
    Element element;
    element.role = method(QStringLiteral("GetRole")).toUInt();
    element.roleName = method(QStringLiteral("GetRoleName")).toString();
    QDBusMessage name =
        QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    name << accessible << QStringLiteral("Name");
    element.name = answer(*accessibility_, name).toString();
    element.states =
        stateBits(ask(*accessibility_, QDBusMessage::createMethodCall(service, path, accessible,
                                                                      QStringLiteral("GetState"))));
    element.service = service;
    element.path = path;
    if (depth >= deepest)
        return element;
    for (const Reference& child : children(*accessibility_, service, path)) {
        if (--budget < 0)
            break;
        element.children.append(read(child.service, child.path, depth + 1, budget));
    }
    return element;
}

std::optional<AccessibilityBus::Text> AccessibilityBus::text(const Element& element, int start,
                                                             int end) const {
    if (!accessibility_)
        return std::nullopt;
    const QStringList interfaces =
        answer(*accessibility_,
               QDBusMessage::createMethodCall(element.service, element.path, accessible,
                                              QStringLiteral("GetInterfaces")))
            .toStringList();
    if (!interfaces.contains(textInterface))
        return std::nullopt;
    const auto property = [&](const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(element.service, element.path, properties,
                                                          QStringLiteral("Get"));
        get << textInterface << name;
        return answer(*accessibility_, get);
    };
    Text read;
    read.characters = property(QStringLiteral("CharacterCount")).toInt();
    read.caret = property(QStringLiteral("CaretOffset")).toInt();
    QDBusMessage part = QDBusMessage::createMethodCall(element.service, element.path, textInterface,
                                                       QStringLiteral("GetText"));
    part << start << end;
    read.part = answer(*accessibility_, part).toString();
    QDBusMessage selection = QDBusMessage::createMethodCall(
        element.service, element.path, textInterface, QStringLiteral("GetSelection"));
    selection << 0;
    const QDBusMessage selected = ask(*accessibility_, selection);
    if (selected.type() == QDBusMessage::ReplyMessage && selected.arguments().size() == 2)
        read.selection = {selected.arguments()[0].toInt(), selected.arguments()[1].toInt()};
    return read;
}

std::optional<QRect> AccessibilityBus::characterExtents(const Element& element, int offset) const {
    if (!accessibility_)
        return std::nullopt;
    // In screen coordinates.
    QDBusMessage call = QDBusMessage::createMethodCall(element.service, element.path, textInterface,
                                                       QStringLiteral("GetCharacterExtents"));
    call << offset << uint(0);
    const QDBusMessage reply = ask(*accessibility_, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4)
        return std::nullopt;
    const QList<QVariant> box = reply.arguments();
    return QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
}

AccessibilityBus::Part AccessibilityBus::characterAt(const Element& element, int offset) const {
    Part part;
    if (!accessibility_)
        return part;
    // The character boundary of AT-SPI's text interface.
    QDBusMessage call = QDBusMessage::createMethodCall(element.service, element.path, textInterface,
                                                       QStringLiteral("GetTextAtOffset"));
    call << offset << uint(0);
    const QDBusMessage reply = ask(*accessibility_, call);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 3)
        part = {reply.arguments()[0].toString(), reply.arguments()[1].toInt(),
                reply.arguments()[2].toInt()};
    return part;
}

bool AccessibilityBus::listen() {
    if (!accessibility_)
        return false;
    auto* listener = new HeardEvents;
    listener_.reset(listener);
    for (const char* kind :
         {"TextChanged", "TextCaretMoved", "TextSelectionChanged", "PropertyChange"}) {
        if (!accessibility_->connect(QString(), QString(), objectEvents, QString::fromLatin1(kind),
                                     listener, SLOT(hear(QDBusMessage))))
            return false;
    }
    // What a screen reader asks for, all object events, which the applications read from the
    // registry.
    QDBusMessage wanted = QDBusMessage::createMethodCall(registry, registryPath, registry,
                                                         QStringLiteral("RegisterEvent"));
    wanted << QStringLiteral("Object:");
    return ask(*accessibility_, wanted).type() == QDBusMessage::ReplyMessage;
}

QList<AccessibilityBus::Event> AccessibilityBus::events() const {
    const auto* listener = static_cast<const HeardEvents*>(listener_.get());
    return listener ? listener->heard : QList<Event>();
}

const AccessibilityBus::Element*
AccessibilityBus::Element::find(const std::function<bool(const Element&)>& matches) const {
    if (matches(*this))
        return this;
    for (const Element& child : children)
        if (const Element* found = child.find(matches))
            return found;
    return nullptr;
}

QString AccessibilityBus::Element::outline(int depth) const {
    QString lines = QString(depth * 2, QLatin1Char(' ')) + roleName + QStringLiteral(": ") + name +
                    QStringLiteral(" [%1]").arg(states, 0, 16) + QLatin1Char('\n');
    for (const Element& child : children)
        lines += child.outline(depth + 1);
    return lines;
}

} // namespace tarnwick

#include "AccessibilityBus.moc"
