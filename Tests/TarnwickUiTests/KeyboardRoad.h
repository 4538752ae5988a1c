#pragma once

// The application as a person drives it with the keyboard alone, on a display with a window
// manager, and as a screen reader follows it over AT-SPI.
#include "AccessibilityBus.h"
#include "AccessibilityEvents.h"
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

using namespace atspi;

class KeyboardRoad : public testing::Test {
protected:
    using Element = AccessibilityBus::Element;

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
        // Listening from before the start, as a screen reader that runs already.
        if (listens())
            events.emplace(*bus->connection());
        app.launch(bus->readable(app.environment(display.name())), {});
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
        events.reset();
        bus.reset();
    }

    // Whether the test hears the events a screen reader hears; the application sends them
    // only while someone listens, and takes longer over every change then.
    virtual bool listens() const { return false; }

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
    std::optional<AccessibilityEvents> events;
    std::optional<Element> tree;
};

} // namespace tarnwick
