#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <QRect>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// The AT-SPI roles and states that the tests read.
namespace atspi {
constexpr uint activeState = 1;
constexpr uint focusedState = 12;
constexpr uint selectedState = 23;
constexpr uint sensitiveState = 24;
// A top-level window.
constexpr uint frameRole = 23;
// A container that says nothing of itself.
constexpr uint fillerRole = 56;
constexpr uint headingRole = 83;
constexpr uint linkRole = 88;
constexpr uint webDocumentRole = 95;
} // namespace atspi

// The environment of a session of a test's own: home and a private runtime folder made in
// `scratch`; none when they cannot be made.
std::optional<QProcessEnvironment> privateSessionIn(const QString& scratch);

// A session bus of a test's own with the desktop's accessibility bus behind it, and what
// assistive technology reads there over AT-SPI once it is switched on.
class AccessibilityBus {
public:
    // The bus and what it starts live in `env`'s home and runtime folders.
    explicit AccessibilityBus(const QProcessEnvironment& env);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Why the accessibility bus could not start; empty once it answers.
    const QString& failure() const { return failure_; }
    // The session bus address for the programs to be read.
    const QString& sessionAddress() const { return sessionAddress_; }
    // `env` for a program to be read here: on this session bus, which leads it to the
    // accessibility bus, and on no other accessibility bus it may have come with.
    QProcessEnvironment readable(QProcessEnvironment env) const;
    // What a screen reader does as it starts; false when the bus refused.
    bool switchOn();
    // The accessibility bus itself, once it answers.
    const std::optional<QDBusConnection>& connection() const { return accessibility_; }

    // One accessible element as a screen reader sees it.
    struct Element {
        // The AT-SPI role, and its name in the application's own words.
        uint role = 0;
        QString roleName;
        QString name;
        // The AT-SPI states, one bit each (focused is bit 12, sensitive bit 24).
        quint64 states = 0;
        // Where it is on the bus.
        QString service;
        QString path;
        QList<Element> children;

        bool has(uint state) const { return (states >> state) & 1U; }

        // The first element at or under this one that `matches`, depth first.
        const Element* find(const std::function<bool(const Element&)>& matches) const;
        // The tree in lines of "role name: name", indented by depth, for failure messages.
        QString outline(int depth = 0) const;
    };
    // The accessible tree of the process `pid`'s application, as far as it is read yet.
    std::optional<Element> application(qint64 pid) const;
    // The accessible tree of the application the registry lists under `name`, for one started
    // by a script whose process is not the application's.
    std::optional<Element> applicationNamed(const QString& name) const;

    // What a screen reader reads of an element's text interface: how many characters it
    // holds, a range of them, the caret and the first selection (start, end).
    struct Text {
        int characters = -1;
        QString part;
        int caret = -1;
        std::pair<int, int> selection{-1, -1};
    };
    // Nothing when the element offers no text interface.
    std::optional<Text> text(const Element& element, int start, int end) const;
    // Where the character at `offset` of an element's text is on the screen; nothing when the
    // element offers no text interface.
    std::optional<QRect> characterExtents(const Element& element, int offset) const;
    // The character at `offset` and its start and end, as the text interface finds them.
    struct Part {
        QString text;
        int start = -1;
        int end = -1;
    };
    Part characterAt(const Element& element, int offset) const;

    // An object event a screen reader hears: "TextChanged" with "insert" or "delete", its
    // offset and length and the text; "TextCaretMoved" with the caret's offset;
    // "TextSelectionChanged"; "PropertyChange" with "accessible-name".
    struct Event {
        QString path;
        QString kind;
        QString detail;
        int first = 0;
        int second = 0;
        QVariant data;
    };
    // Asks the applications to send every object event, as a screen reader does, and hears
    // them from then on; false when the registry refused.
    bool listen();
    // The events heard so far, oldest first.
    QList<Event> events() const;

private:
    bool startSessionBus(const QProcessEnvironment& env);
    bool startAccessibilityBus();
    Element read(const QString& service, const QString& path, int depth, int& budget) const;

    QProcess daemon_;
    QString failure_;
    QString sessionAddress_;
    QString connectionName_;
    QString accessibilityName_;
    std::optional<QDBusConnection> accessibility_;
    std::unique_ptr<QObject> listener_;
};

} // namespace tarnwick
