// tarnwick-a11y-relay DESKTOP-SESSION-BUS-ADDRESS
//
// Stands in for the accessibility bus service (org.a11y.Bus at /org/a11y/bus) on the session
// bus of its environment, a private one, answering each question with what the service on the
// desktop's session bus answers: the address of the desktop's accessibility bus, and whether
// accessibility is switched on there. A program on the private bus then joins the accessibility
// bus that the desktop's screen readers read, and is listed in its registry. Runs until it is
// ended by whoever started it.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cstdio>

namespace {

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callLimitMs = 10'000;

// The accessibility bus service of the desktop's session.
class Desktop {
public:
    explicit Desktop(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("desktop"))) {}

    bool connected() const { return bus_.isConnected(); }

    QString address() const {
        const QDBusMessage reply = call(
            QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetAddress")));
        return reply.arguments().value(0).toString();
    }
    bool flag(const QString& name) const {
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
        get << statusInterface << name;
        return call(get).arguments().value(0).value<QDBusVariant>().variant().toBool();
    }
    void setFlag(const QString& name, bool on) const {
        QDBusMessage set =
            QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Set"));
        set << statusInterface << name << QVariant::fromValue(QDBusVariant(on));
        call(set);
    }

private:
    QDBusMessage call(const QDBusMessage& message) const {
        return bus_.call(message, QDBus::Block, callLimitMs);
    }

    QDBusConnection bus_;
};

class BusRelay : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    BusRelay(QObject* parent, const Desktop& desktop)
        : QDBusAbstractAdaptor(parent), desktop_(desktop) {}

public slots:
    QString GetAddress() const { return desktop_.address(); }

private:
    const Desktop& desktop_;
};

class StatusRelay : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled WRITE setIsEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ screenReaderEnabled WRITE setScreenReaderEnabled)
public:
    StatusRelay(QObject* parent, const Desktop& desktop)
        : QDBusAbstractAdaptor(parent), desktop_(desktop) {}

    bool isEnabled() const { return desktop_.flag(QStringLiteral("IsEnabled")); }
    void setIsEnabled(bool on) const { desktop_.setFlag(QStringLiteral("IsEnabled"), on); }
    bool screenReaderEnabled() const {
        return desktop_.flag(QStringLiteral("ScreenReaderEnabled"));
    }
    void setScreenReaderEnabled(bool on) const {
        desktop_.setFlag(QStringLiteral("ScreenReaderEnabled"), on);
    }

private:
    const Desktop& desktop_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarnwick-a11y-relay DESKTOP-SESSION-BUS-ADDRESS\n", stderr);
        return 2;
    }
    const Desktop desktop(QString::fromLocal8Bit(argv[1]));
    QDBusConnection own = QDBusConnection::sessionBus();
    if (!desktop.connected() || !own.isConnected()) {
        std::fputs("tarnwick-a11y-relay: a session bus cannot be reached\n", stderr);
        return 1;
    }
    QObject relay;
    new BusRelay(&relay, desktop);
    new StatusRelay(&relay, desktop);
    if (!own.registerObject(path, &relay, QDBusConnection::ExportAdaptors) ||
        !own.registerService(service)) {
        std::fputs("tarnwick-a11y-relay: org.a11y.Bus is taken on this bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}

#include "main.moc"
