// The application as a person drives it with the keyboard alone, on a display with a window
// manager, and as a screen reader follows it over AT-SPI.
#include "AccessibilityBus.h"
#include "ApplicationRun.h"
#include "EngineDouble.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <iostream>

namespace tarnwick {
namespace {

using Element = AccessibilityBus::Element;

using namespace atspi;

class KeyboardRoad : public testing::Test {
protected:
    void SetUp() override {
        if (!display.ready())
            GTEST_SKIP() << "no virtual X server (Xvfb)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "no xdotool";
        if (!display.manageWindows())
            GTEST_SKIP() << "no window manager (openbox)";
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.seedDemo());
        bus.emplace(app.environment(display.name()));
        if (!bus->failure().isEmpty())
            GTEST_SKIP() << bus->failure().toStdString();
        ASSERT_TRUE(bus->switchOn());
        QProcessEnvironment env = app.environment(display.name());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->sessionAddress());
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        app.launch(env, {});
        ASSERT_TRUE(app.running.waitForStarted());
        ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("Project Tarnwick")); }))
            << "the dashboard window never showed";
    }

    void TearDown() override {
        if (HasFailure()) {
            QFile log(app.path("app.log"));
            if (log.open(QIODevice::ReadOnly))
                std::cerr << "the application's output:\n"
                          << log.readAll().right(4000).toStdString();
        }
        app.end();
        bus.reset();
    }

    // Presses keys as xdotool names them ("ctrl+shift+a"), or types text, into the window
    // that has the keyboard.
    void press(const QString& keys) const { xdotool({QStringLiteral("key"), keys}); }
    void type(const QString& text) const { xdotool({QStringLiteral("type"), text}); }
    void xdotool(const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(30'000));
    }

    bool shows(const QString& title) const {
        const QList<VirtualDisplay::Window> windows = display.viewable(app.running.processId());
        return std::any_of(windows.begin(), windows.end(),
                           [&title](const auto& window) { return window.title.startsWith(title); });
    }
    std::optional<VirtualDisplay::Window> window(const QString& title) const {
        for (const auto& window : display.viewable(app.running.processId())) {
            if (window.title.startsWith(title))
                return window;
        }
        return std::nullopt;
    }

    // The active window as the screen reader reads it afresh.
    const Element* activeWindow() {
        tree = bus->application(app.running.processId());
        return tree ? tree->find([](const Element& e) {
            return e.role == frameRole && e.has(activeState);
        })
                    : nullptr;
    }
    // What the screen reader reports as having the focus in the active window.
    std::optional<Element> focus() {
        const Element* window = activeWindow();
        const Element* found =
            window ? window->find([](const Element& e) { return e.has(focusedState); }) : nullptr;
        return found ? std::optional(*found) : std::nullopt;
    }
    // Waits, reading the tree a few times a second at most, until `condition` holds for the
    // active window.
    bool reads(const std::function<bool(const Element&)>& condition) {
        const QDeadlineTimer deadline(60'000);
        while (!deadline.hasExpired()) {
            const Element* window = activeWindow();
            if (window && condition(*window))
                return true;
            QThread::msleep(250);
        }
        return false;
    }
    // Waits until the focus is on an element named `name` that takes input.
    bool focusReaches(const QString& name) {
        return reads([&name](const Element& window) {
            const Element* found =
                window.find([](const Element& e) { return e.has(focusedState); });
            return found && found->name == name && found->has(sensitiveState);
        });
    }
    static bool anySelected(const Element& window) {
        return window.find([](const Element& e) { return e.has(selectedState); });
    }
    std::string outline() const { return tree ? tree->outline().toStdString() : "no tree"; }

    // The questions the engine double has been asked, in order.
    QStringList asked() const {
        QStringList questions;
        const QJsonObject state = readDoubleState(app.path("ws"), QStringLiteral("assistant"));
        for (const QJsonValue conversation : state.value(QStringLiteral("conversations")).toArray())
            for (const QJsonValue turn : conversation[QStringLiteral("turns")].toArray())
                questions.append(turn[QStringLiteral("question")].toString());
        return questions;
    }
    bool answered(const QString& question) const {
        const QJsonObject state = readDoubleState(app.path("ws"), QStringLiteral("assistant"));
        for (const QJsonValue conversation : state.value(QStringLiteral("conversations")).toArray())
            for (const QJsonValue turn : conversation[QStringLiteral("turns")].toArray())
                if (turn[QStringLiteral("question")].toString() == question)
                    return turn[QStringLiteral("status")].toString() != QStringLiteral("working");
        return false;
    }

    VirtualDisplay display;
    ApplicationRun app;
    std::optional<AccessibilityBus> bus;
    std::optional<Element> tree;
};

// A new conversation, a question, its answer and the next question, without the mouse; the
// screen reader hears a named control wherever the focus is.
TEST_F(KeyboardRoad, TheNextQuestionIsTypedWhereTheLastOneWas) {
    press(QStringLiteral("ctrl+shift+a"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("Assistant")); }));
    // Opening the window selects the first conversation once the engine has answered; the
    // dashboard's own refresh may select it again after Ctrl+N, which leaves the focus as it is.
    ASSERT_TRUE(reads(&KeyboardRoad::anySelected)) << outline();
    press(QStringLiteral("ctrl+n"));
    ASSERT_TRUE(focusReaches(QStringLiteral("Question"))) << outline();

    const QString first = QStringLiteral("Which projects need attention?");
    type(first);
    press(QStringLiteral("ctrl+Return"));
    ASSERT_TRUE(waitFor([&] { return answered(first); })) << asked().join(u'|').toStdString();
    std::optional<Element> meanwhile = focus();
    ASSERT_TRUE(meanwhile) << "nothing has the focus: " << outline();
    EXPECT_FALSE(meanwhile->name.isEmpty()) << outline();
    EXPECT_NE(meanwhile->role, fillerRole) << outline();
    ASSERT_TRUE(focusReaches(QStringLiteral("Question"))) << outline();

    const QString next = QStringLiteral("And the disk space?");
    type(next);
    press(QStringLiteral("ctrl+Return"));
    EXPECT_TRUE(waitFor([&] { return asked().contains(next); }))
        << asked().join(u'|').toStdString();
}

// Each window opens within the screen by its keys and closes by Escape or Ctrl+W, as by its
// close button; the confirmation of a deletion opens centred on its window.
TEST_F(KeyboardRoad, WindowsOpenAndCloseByTheirKeys) {
    struct Case {
        QString opening;
        QString title;
        QString closing;
    };
    // Alt+F opens File, where T is "Pair this machine…"; Alt+H opens Help, where A is About.
    const QList<Case> cases{
        {QStringLiteral("ctrl+comma"), QStringLiteral("Settings"), QStringLiteral("Escape")},
        {QStringLiteral("alt+f t"), QStringLiteral("Pair this machine"), QStringLiteral("Escape")},
        {QStringLiteral("alt+h a"), QStringLiteral("About Project Tarnwick"),
         QStringLiteral("Escape")},
        {QStringLiteral("ctrl+comma"), QStringLiteral("Settings"), QStringLiteral("ctrl+w")},
        {QStringLiteral("ctrl+shift+a"), QStringLiteral("Assistant"), QStringLiteral("ctrl+w")},
    };
    // The virtual display's one screen.
    const QRect screen(0, 0, 1600, 1000);
    for (const Case& c : cases) {
        for (const QString& keys : c.opening.split(u' '))
            press(keys);
        ASSERT_TRUE(waitFor([&] { return shows(c.title); })) << c.title.toStdString();
        const QRect frame = display.frame(window(c.title)->id);
        EXPECT_TRUE(screen.contains(frame))
            << c.title.toStdString() << " at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
        press(c.closing);
        EXPECT_TRUE(waitFor([&] { return !shows(c.title); }))
            << c.title.toStdString() << " stayed after " << c.closing.toStdString();
    }

    press(QStringLiteral("ctrl+shift+a"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("Assistant")); }));
    const QRect assistant = display.frame(window(QStringLiteral("Assistant"))->id);
    ASSERT_TRUE(reads(&KeyboardRoad::anySelected)) << outline();
    // File, then "Delete Conversation…".
    press(QStringLiteral("alt+f"));
    press(QStringLiteral("d"));
    ASSERT_TRUE(waitFor([this] { return shows(QStringLiteral("Delete")); }));
    const QRect dialog = display.frame(window(QStringLiteral("Delete"))->id);
    EXPECT_LE(std::abs(dialog.center().x() - assistant.center().x()), 40)
        << "dialog at " << dialog.x() << "," << dialog.y() << ", window at " << assistant.x() << ","
        << assistant.y();
    EXPECT_LE(std::abs(dialog.center().y() - assistant.center().y()), assistant.height() / 3);
    press(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([this] { return !shows(QStringLiteral("Delete")); }));
}

} // namespace
} // namespace tarnwick
