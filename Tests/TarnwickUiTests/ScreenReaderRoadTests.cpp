// What a screen reader says while a person drives the application by the keyboard alone: every
// window opens on a named control, the focus moves in one step where the next action is, each
// window's menus are its own, and the changes a person sees are heard.
#include "KeyboardRoad.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

using Event = AccessibilityEvents::Event;
using Kind = AccessibilityEvents::Kind;

bool isFocus(const Event& event) {
    return event.kind == Kind::focus;
}

bool focusOn(const Event& event, const QString& name) {
    return isFocus(event) && event.name == name;
}

class ScreenReaderRoad : public KeyboardRoad {
protected:
    bool listens() const override { return true; }

    // When the demo's waiting request opens the secret window at the start (the engine's
    // signature is trusted), Escape closes it and the dashboard has the keyboard again, on a
    // named button.
    void closeSecretWindow() {
        if (!waitFor([this] { return shows(QStringLiteral("Secret request")); }, 10'000))
            return;
        nextStep();
        press(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([this] { return !shows(QStringLiteral("Secret request")); }));
        std::optional<Event> back = firstFocus();
        ASSERT_TRUE(back) << heard();
        EXPECT_FALSE(back->name.isEmpty()) << heard();
        EXPECT_EQ(back->roleName, QStringLiteral("push button")) << heard();
        events->listen(1'000);
        nextStep();
    }
    // Waits until the window titled `title` becomes active.
    bool activates(const QString& title) {
        return events->waitFor([&title](const Event& e) {
            return e.kind == Kind::activate && e.name.startsWith(title);
        });
    }

    // Checks what was heard since the last step, then forgets it: the focus never reached a
    // container that says nothing of itself.
    void nextStep() {
        for (const Event& event : events->heard()) {
            const bool silentContainer = event.roleName == QStringLiteral("filler") ||
                                         event.roleName == QStringLiteral("panel") ||
                                         event.roleName == QStringLiteral("unknown");
            EXPECT_FALSE(isFocus(event) && silentContainer && event.name.isEmpty())
                << events->transcript().toStdString();
        }
        events->clear();
    }
    // The first focus heard since the last step, once one came.
    std::optional<Event> firstFocus(int milliseconds = 30'000) {
        if (!events->waitFor(isFocus, milliseconds))
            return std::nullopt;
        for (const Event& event : events->heard())
            if (isFocus(event))
                return event;
        return std::nullopt;
    }
    // Presses `key` until the focus reaches an element named `name`.
    bool walkTo(const QString& name, const QString& key = QStringLiteral("Tab")) {
        for (int step = 0; step < 30; ++step) {
            nextStep();
            press(key);
            std::optional<Event> reached = firstFocus(3'000);
            if (reached && reached->name == name)
                return true;
        }
        return false;
    }
    std::string heard() const { return events->transcript().toStdString(); }
};

// Opening the assistant, a new conversation, a switch of conversation and F10: each puts the
// focus where the next action is, in one step, on a named control.
TEST_F(ScreenReaderRoad, TheAssistantKeepsTheFocusWhereTheNextActionIs) {
    ASSERT_TRUE(events->failure().isEmpty()) << events->failure().toStdString();
    closeSecretWindow();

    press(QStringLiteral("ctrl+shift+a"));
    ASSERT_TRUE(activates(QStringLiteral("Assistant"))) << heard();
    ASSERT_TRUE(focusReaches(QStringLiteral("Question"))) << outline();
    events->listen(500);
    for (const Event& event : events->heard())
        EXPECT_FALSE(focusOn(event, QStringLiteral("Settings"))) << heard();
    ASSERT_TRUE(reads(&KeyboardRoad::anySelected)) << outline();

    // From an answer in the transcript, which the switch rebuilds, to the row that names the
    // conversation now shown.
    ASSERT_TRUE(walkTo(QStringLiteral("Answer"), QStringLiteral("shift+Tab"))) << heard();
    nextStep();
    press(QStringLiteral("ctrl+Next"));
    std::optional<Event> switched = firstFocus();
    ASSERT_TRUE(switched) << heard();
    EXPECT_FALSE(switched->name.isEmpty()) << heard();
    EXPECT_NE(switched->name, QStringLiteral("Settings")) << heard();
    EXPECT_NE(switched->name, QStringLiteral("Question")) << heard();

    // From the transcript, a new conversation goes straight to the question field.
    ASSERT_TRUE(walkTo(QStringLiteral("Answer"), QStringLiteral("shift+Tab"))) << heard();
    nextStep();
    press(QStringLiteral("ctrl+n"));
    std::optional<Event> started = firstFocus();
    ASSERT_TRUE(started) << heard();
    EXPECT_EQ(started->name, QStringLiteral("Question")) << heard();

    // F10 opens this window's File menu on its first item; Right moves to the next menu
    // without leaving the menus.
    nextStep();
    press(QStringLiteral("F10"));
    ASSERT_TRUE(events->waitFor([](const Event& e) {
        return focusOn(e, QStringLiteral("New Conversation"));
    })) << heard();
    for (const Event& event : events->heard())
        EXPECT_FALSE(event.kind == Kind::activate && !event.name.startsWith(u"Assistant"))
            << "another window: " << heard();
    nextStep();
    press(QStringLiteral("Right"));
    ASSERT_TRUE(events->waitFor([](const Event& e) {
        return focusOn(e, QStringLiteral("Overview"));
    })) << heard();
    for (const Event& event : events->heard()) {
        EXPECT_FALSE(isFocus(event) && event.roleName != QStringLiteral("menu item") &&
                     event.roleName != QStringLiteral("menu"))
            << "the focus left the menus: " << heard();
        EXPECT_FALSE(event.kind == Kind::activate && !event.name.startsWith(u"Assistant"))
            << heard();
    }
    press(QStringLiteral("Escape"));
    nextStep();
}

// The settings, pairing and secret windows open and close on named controls; a switch of
// language is heard.
TEST_F(ScreenReaderRoad, WindowsOpenOnNamedControlsAndChangesAreHeard) {
    ASSERT_TRUE(events->failure().isEmpty()) << events->failure().toStdString();
    closeSecretWindow();
    nextStep();
    press(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(activates(QStringLiteral("Settings"))) << heard();
    ASSERT_TRUE(focusReaches(QStringLiteral("Choose: Program"))) << outline();

    // Russian: the window's title, the names and the descriptions change where a screen
    // reader hears them.
    ASSERT_TRUE(walkTo(QStringLiteral("Русский"))) << heard();
    nextStep();
    press(QStringLiteral("space"));
    EXPECT_TRUE(events->waitFor([](const Event& e) {
        return e.kind == Kind::name && e.roleName == QStringLiteral("frame") &&
               e.name == QStringLiteral("Настройки");
    })) << heard();
    // Help texts and placeholders are read as descriptions.
    EXPECT_TRUE(events->waitFor([](const Event& e) {
        return e.kind == Kind::description &&
               e.description.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")));
    })) << heard();
    EXPECT_TRUE(events->waitFor([](const Event& e) {
        return e.kind == Kind::name &&
               e.name == QStringLiteral("Сохранить и проверить подключение");
    })) << heard();

    // Pairing from the settings window's own File menu, which F10 opens, in Russian now.
    nextStep();
    press(QStringLiteral("F10"));
    ASSERT_TRUE(events->waitFor([](const Event& e) {
        return focusOn(e, QStringLiteral("Новая беседа"));
    })) << heard();
    ASSERT_TRUE(walkTo(QStringLiteral("Сопряжение этого компьютера…"), QStringLiteral("Down")))
        << heard();
    press(QStringLiteral("Return"));
    ASSERT_TRUE(activates(QStringLiteral("Сопряжение"))) << heard();
    ASSERT_TRUE(events->waitFor([](const Event& e) {
        return isFocus(e) && e.roleName == QStringLiteral("push button") && !e.name.isEmpty();
    })) << heard();
    nextStep();
}

} // namespace
} // namespace tarnwick
