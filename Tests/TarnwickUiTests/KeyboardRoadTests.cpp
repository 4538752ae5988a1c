// Questions and windows by the keyboard alone.
#include "KeyboardRoad.h"

namespace tarnwick {
namespace {

using Element = AccessibilityBus::Element;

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
