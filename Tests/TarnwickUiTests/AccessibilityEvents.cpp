/*
 * Turns accessibility signals on a D-Bus connection into a list of events that a test can wait on
 * and print. The constructor asks the registry for three event classes and then connects four
 * signals to one slot, `received`. That slot drops what has no kind here, asks the sending element
 * for its role, name and description, and appends the result to `heard_`. Signals are handled only
 * while the event loop runs, so the list grows only when something such as `waitFor` or `listen`
 * pumps it.
 */
#include "AccessibilityEvents.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace tarnwick {
namespace {

const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int callLimitMs = 30'000;

QString kindName(AccessibilityEvents::Kind kind) {
    switch (kind) {
    case AccessibilityEvents::Kind::focus:
        return QStringLiteral("focus");
    case AccessibilityEvents::Kind::name:
        return QStringLiteral("name");
    case AccessibilityEvents::Kind::description:
        return QStringLiteral("description");
    case AccessibilityEvents::Kind::activate:
        return QStringLiteral("activate");
    }
    return {};
}

} // namespace

QString AccessibilityEvents::Event::said() const {
    // A focus event on "Question" with role "text" and no description gives "focus Question (text)
    // ", with the trailing space kept.
    return kindName(kind) + u' ' + name + QStringLiteral(" (") + roleName + QStringLiteral(") ") +
           description;
}

AccessibilityEvents::AccessibilityEvents(const QDBusConnection& bus) : bus_(bus) {
    // The classes of events a screen reader asks for; the applications send only those.
    for (const QString& events :
         {QStringLiteral("Object:"), QStringLiteral("Focus:"), QStringLiteral("Window:")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(registry, registryPath, registry,
                                                           QStringLiteral("RegisterEvent"));
        call << events;
        const QDBusMessage reply = bus_.call(call, QDBus::Block, callLimitMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            failure_ = QStringLiteral("the registry refused the events: ") + reply.errorMessage();
    }
    const QList<std::pair<QString, QString>> signalsHeard{
        {objectEvents, QStringLiteral("PropertyChange")},
        {objectEvents, QStringLiteral("StateChanged")},
        {QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus")},
        {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate")}};
    // The empty service and path match every sender and object, so one connection per signal
    // covers all applications. A failure here replaces an earlier one in `failure_`.
    for (const auto& [interface, member] : signalsHeard) {
        if (!bus_.connect(QString(), QString(), interface, member, this,
                          SLOT(received(QDBusMessage))))
            failure_ = QStringLiteral("no signal ") + member;
    }
}

void AccessibilityEvents::received(const QDBusMessage& message) {
    const QString detail = message.arguments().value(0).toString();
    // A state change carries 1 when the state is gained and 0 when it is lost, so an element
    // losing focus is not recorded. A missing argument also reads as 0.
    const int value = message.arguments().value(1).toInt();
    std::optional<Kind> kind;
    if (message.member() == QStringLiteral("Activate"))
        kind = Kind::activate;
    else if (message.member() == QStringLiteral("StateChanged") &&
             detail == QStringLiteral("focused") && value == 1)
        kind = Kind::focus;
    else if (message.member() == QStringLiteral("PropertyChange") &&
             detail == QStringLiteral("accessible-name"))
        kind = Kind::name;
    else if (message.member() == QStringLiteral("PropertyChange") &&
             detail == QStringLiteral("accessible-description"))
        kind = Kind::description;
    if (!kind)
        return;
    // The calls block without running the event loop, so no second signal is handled before this
    // event is appended and the order of arrival is kept. The element is read now, not when the
    // signal was sent, so its name may already be newer than the change.
    const QDBusMessage role =
        bus_.call(QDBusMessage::createMethodCall(message.service(), message.path(), accessible,
                                                 QStringLiteral("GetRoleName")),
                  QDBus::Block, callLimitMs);
    heard_.append({*kind, role.arguments().value(0).toString(),
                   property(message, QStringLiteral("Name")),
                   property(message, QStringLiteral("Description"))});
}

QString AccessibilityEvents::property(const QDBusMessage& message, const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        message.service(), message.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << accessible << name;
    const QDBusMessage reply = bus_.call(get, QDBus::Block, callLimitMs);
    // `Get` wraps its result in a D-Bus variant, which has to be unwrapped before the string can
    // be read; a reply without one gives an empty string.
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

bool AccessibilityEvents::waitFor(const std::function<bool(const Event&)>& wanted,
                                  int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    // `seen` starts at the oldest event kept, so one heard before this call can satisfy `wanted`;
    // call `clear()` first to wait for a new one. Each event is offered once.
    qsizetype seen = 0;
    while (true) {
        for (; seen < heard_.size(); ++seen) {
            if (wanted(heard_[seen]))
                return true;
        }
        // Checked only after the scan, so events from the last `take()` still count and a limit of
        // 0 still looks through the list.
        if (deadline.hasExpired())
            return false;
        take();
    }
}

void AccessibilityEvents::listen(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        take();
}

// The bus's own thread receives the signals; they reach `received` through the event loop.
void AccessibilityEvents::take() {
    // This returns as soon as nothing is pending, so the short sleep keeps the waiting loops from
    // spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
}

QString AccessibilityEvents::transcript() const {
    QString lines;
    for (const Event& event : heard_)
        lines += event.said() + u'\n';
    return lines;
}

} // namespace tarnwick
