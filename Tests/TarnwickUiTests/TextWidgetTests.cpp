#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/LabelAccessible.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct Made {
    const char* name;
    std::function<WrappingLabel*(QWidget* parent)> make;
};

const QString markdown = QStringLiteral("Disk *space* is **low**: run `df` & see.");

const Made made[] = {{"plain text",
                      [](QWidget* parent) {
                          return makeLabel(markdown, Format::plain, font(TextStyle::body),
                                           Theme::text(), false, parent);
                      }},
                     {"rendered text",
                      [](QWidget* parent) {
                          return makeLabel(markdown, Format::rendered, font(TextStyle::body),
                                           Theme::text(), true, parent);
                      }},
                     {"text label", [](QWidget* parent) {
                          return textLabel(font(TextStyle::body), Theme::text(), true, parent);
                      }}};

// A caller gets the text widget's own small interface only: nothing makes a text that can be
// driven, or read back, as a label of the toolkit's.
TEST(TextWidget, NoTextIsHandedOutAsALabel) {
    for (const Made& tested : made) {
        SCOPED_TRACE(tested.name);
        QWidget window;
        QWidget* text = tested.make(&window);
        EXPECT_EQ(qobject_cast<QLabel*>(text), nullptr);
        EXPECT_FALSE(text->property("text").isValid());
    }
}

struct Heard {
    const char* name;
    bool rendered;
    LabelPresence presence;
    QAccessible::Role role;
};

const Heard heard[] = {
    {"plain", false, LabelPresence::text, QAccessible::StaticText},
    {"rendered", true, LabelPresence::text, QAccessible::StaticText},
    {"plain heading", false, LabelPresence::heading, QAccessible::Heading},
    {"rendered heading", true, LabelPresence::heading, QAccessible::Heading},
};

// A text that only shows is heard as Qt's own label: named by its text as a person reads it,
// never by the markup it was given.
TEST(TextWidget, AssistiveTechnologyHearsTheTextAsItReads) {
    const QString read = QStringLiteral("Disk space is low: run df & see.");
    for (const Heard& tested : heard) {
        SCOPED_TRACE(tested.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &window);
        layout->addWidget(label);
        if (tested.rendered)
            label->showRendered(markdown);
        else
            label->setText(read);
        presentAs(label, tested.presence);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), tested.role);
        EXPECT_EQ(element->text(QAccessible::Name), read);
    }
}

// Screens set every text again on each change they draw: a text set again as it stands keeps
// what is selected in it, and only another text puts the selection away.
TEST(TextWidget, TheSameTextSetAgainKeepsTheSelection) {
    for (const Format format : {Format::plain, Format::rendered}) {
        SCOPED_TRACE(format == Format::plain ? "plain" : "rendered");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        WrappingLabel* label =
            makeLabel(markdown, format, font(TextStyle::body), Theme::text(), true, &window);
        layout->addWidget(label);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        label->setSelection(5, 5);
        const QString selected = label->selectedText();
        ASSERT_EQ(selected.size(), 5);
        const auto show = [&](const QString& text) {
            if (format == Format::plain)
                label->setText(text);
            else
                label->showRendered(text);
        };
        // Equal, not shared.
        show(QString(markdown.constData(), markdown.size()));
        EXPECT_EQ(label->selectedText(), selected);
        EXPECT_EQ(label->caretPosition(), 10);
        show(markdown + u'!');
        EXPECT_FALSE(label->hasSelectedText());
    }
}

} // namespace
} // namespace tarnwick
