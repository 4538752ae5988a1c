#include "ModelFixture.h"
#include "QtPrinters.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

class ComposerTest : public ModelFixture {
protected:
    ComposerTest() {
        composer = std::make_unique<Composer>(*model);
        composer->resize(700, 200);
        composer->show();
        // Shortcuts reach only the active window.
        QApplication::setActiveWindow(composer.get());
    }

    QStringList menuItems() const {
        QStringList items;
        for (const QAction* action : composer->scopeButton()->menu()->actions())
            items.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        return items;
    }

    void choose(const QString& item) {
        for (QAction* action : composer->scopeButton()->menu()->actions()) {
            if (action->text() == item)
                action->trigger();
        }
    }

    std::unique_ptr<Composer> composer;
};

struct LengthCase {
    const char* name;
    QString question;
    bool counterShown;
    QString counter;
    bool negative;
    bool sendEnabled;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.name;
}

class ComposerLengthTest : public ComposerTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(ComposerLengthTest, CountsScalarsForTheCounterAndSend) {
    connect();
    const LengthCase& c = GetParam();
    model->setQuestion(c.question);
    const QLabel* counter = composer->counter();
    EXPECT_EQ(counter->isVisible(), c.counterShown);
    if (c.counterShown) {
        EXPECT_EQ(counter->text(), c.counter);
        EXPECT_EQ(counter->palette().color(QPalette::WindowText),
                  c.negative ? toneColor(Tone::negative) : Theme::muted());
    }
    EXPECT_EQ(composer->sendButton()->isEnabled(), c.sendEnabled);
}

const QString flag = QStringLiteral("🇺🇳");
const QString accented = QStringLiteral("e\u0301");

INSTANTIATE_TEST_SUITE_P(
    Lengths, ComposerLengthTest,
    testing::Values(LengthCase{"Scalars5500", QString(5500, u'a'), false, {}, false, true},
                    LengthCase{"Scalars5501", QString(5501, u'a'), true,
                               QStringLiteral("5501/6000"), false, true},
                    LengthCase{"Scalars6000", QString(6000, u'a'), true,
                               QStringLiteral("6000/6000"), false, true},
                    LengthCase{"Scalars6001", QString(6001, u'a'), true,
                               QStringLiteral("6001/6000"), true, false},
                    // 2751 letters a person sees, each a letter and a combining mark.
                    LengthCase{"CombiningMarks", accented.repeated(2751), true,
                               QStringLiteral("5502/6000"), false, true},
                    // Each flag is two scalars and four UTF-16 units.
                    LengthCase{"Flags", flag.repeated(3000) + u'a', true,
                               QStringLiteral("6001/6000"), true, false},
                    LengthCase{"FlagsAtTheLimit", flag.repeated(3000), true,
                               QStringLiteral("6000/6000"), false, true}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// The counter is caption text, not the monospaced face, and a count keeps its width
// whichever digits it shows: what follows the number stays in its place.
TEST_F(ComposerTest, TheCounterIsCaptionTextWithDigitsOfEqualWidth) {
    connect();
    QLabel* counter = composer->counter();
    const auto drawn = [&](qsizetype length) {
        model->setQuestion(QString(length, u'a'));
        return counter->grab().toImage();
    };
    const QImage ones = drawn(5111);
    const QImage eights = drawn(5888);
    EXPECT_EQ(counter->font(), font(TextStyle::caption));
    EXPECT_FALSE(QFontInfo(counter->font()).fixedPitch());
    ASSERT_EQ(ones.size(), eights.size());
    // "/6000" takes the right half of "5111/6000" and "5888/6000" alike.
    const int half = ones.width() / 2;
    EXPECT_EQ(ones.copy(half, 0, ones.width() - half, ones.height()),
              eights.copy(half, 0, eights.width() - half, eights.height()));
}

// Pixels drawn in exactly `colour`.
int pixelsOf(QWidget* widget, const QColor& colour) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

TEST_F(ComposerTest, TheScopeMenuLooksDisabledWhileBusy) {
    connect();
    QToolButton* scope = composer->scopeButton();
    EXPECT_GT(pixelsOf(scope, Theme::text()), 0);
    EXPECT_GT(pixelsOf(scope, Theme::borderStrong()), 0);

    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    engine.hold(QStringLiteral("ask"));
    model->setQuestion(QStringLiteral("What changed?"));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(model->busy());
    ASSERT_FALSE(scope->isEnabled());
    // Text and edge in the colours of a disabled button, nothing in the enabled ones.
    EXPECT_EQ(pixelsOf(scope, Theme::text()), 0);
    EXPECT_EQ(pixelsOf(scope, Theme::borderStrong()), 0);
    EXPECT_GT(pixelsOf(scope, Theme::muted()), 0);
    EXPECT_GT(pixelsOf(scope, Theme::border()), 0);
    engine.release();
    settle();
}

TEST_F(ComposerTest, SendSaysWhyItIsBlocked) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString question;
        QString note;
        QString help;
        bool enabled;
    };
    const QString sendHelp = QStringLiteral("Send (Ctrl+Enter)");
    const QList<Case> cases{
        {"disconnected", [] {}, QStringLiteral("Hi"), QStringLiteral("Not connected to an engine."),
         QStringLiteral("Not connected to an engine."), false},
        {"ready and blank", [this] { connect(); }, QString(), QString(), sendHelp, false},
        {"ready, spaces only", [this] { connect(); }, QStringLiteral("  \n "), QString(), sendHelp,
         false},
        {"ready", [this] { connect(); }, QStringLiteral("Hi"), QString(), sendHelp, true},
        {"no provider",
         [this] {
             QJsonObject status = readyStatus();
             status.insert(QStringLiteral("provider_configured"), false);
             engine.answer(QStringLiteral("status"), status);
             QCoro::waitFor(model->refresh());
         },
         QStringLiteral("Hi"), QStringLiteral("No model provider is configured."),
         QStringLiteral("No model provider is configured."), false},
        {"too long", [this] { connect(); }, QString(6001, u'a'),
         QStringLiteral("The question is longer than 6000 characters."),
         QStringLiteral("The question is longer than 6000 characters."), false},
    };
    for (const Case& c : cases) {
        makeModel();
        composer = std::make_unique<Composer>(*model);
        composer->show();
        c.arrange();
        model->setQuestion(c.question);
        EXPECT_EQ(composer->blockedNote()->isVisible(), !c.note.isEmpty()) << c.name;
        EXPECT_EQ(composer->blockedNote()->text(), c.note) << c.name;
        EXPECT_EQ(composer->sendButton()->toolTip(), c.help) << c.name;
        EXPECT_EQ(composer->sendButton()->isEnabled(), c.enabled) << c.name;
        EXPECT_TRUE(composer->sendButton()->isVisible()) << c.name;
        EXPECT_FALSE(composer->stopButton()->isVisible()) << c.name;
    }
}

TEST_F(ComposerTest, ScopeMenuListsTheProjects) {
    connect();
    EXPECT_EQ(menuItems(), QStringList{QStringLiteral("All projects")});
    EXPECT_EQ(composer->scopeButton()->text(), QStringLiteral("All projects"));

    connect({}, {project(QStringLiteral("p1"), QStringLiteral("R&D")),
                 project(QStringLiteral("p2"), QStringLiteral("Beta"))});
    EXPECT_EQ(menuItems(), (QStringList{QStringLiteral("All projects"), QStringLiteral("---"),
                                        QStringLiteral("R&&D"), QStringLiteral("Beta")}));
    choose(QStringLiteral("R&&D"));
    EXPECT_EQ(model->scope(), QStringLiteral("p1"));
    EXPECT_EQ(composer->scopeButton()->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(composer->scopeButton()->accessibleName(), QStringLiteral("Scope: R&D"));
    choose(QStringLiteral("All projects"));
    EXPECT_EQ(model->scope(), QString());
    EXPECT_EQ(composer->scopeButton()->text(), QStringLiteral("All projects"));

    // A project that is no longer listed reads as all projects.
    model->setScope(QStringLiteral("gone"));
    EXPECT_EQ(AssistantView::scopeTitle(*model), QStringLiteral("All projects"));
    EXPECT_EQ(composer->scopeButton()->text(), QStringLiteral("All projects"));
}

TEST_F(ComposerTest, WhileAQuestionIsSentStopWaitsForItsJob) {
    connect({}, {project(QStringLiteral("p1"), QStringLiteral("Alpha"))});
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    engine.hold(QStringLiteral("ask"));
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("What changed?"));
    EXPECT_EQ(model->question(), QStringLiteral("What changed?"));
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ControlModifier);
    settle();

    ASSERT_EQ(engine.calls(QStringLiteral("ask")).size(), 1);
    EXPECT_EQ(engine.calls(QStringLiteral("ask")).first().request.value(QStringLiteral("question")),
              QStringLiteral("What changed?"));
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(composer->sendButton()->isVisible());
    EXPECT_TRUE(composer->stopButton()->isVisible());
    EXPECT_FALSE(composer->stopButton()->isEnabled());
    EXPECT_TRUE(composer->workingNote()->isVisible());
    EXPECT_FALSE(composer->blockedNote()->isVisible());
    EXPECT_FALSE(composer->scopeButton()->isEnabled());
    EXPECT_FALSE(composer->field()->isEnabled());
    // A second Ctrl+Enter while busy sends nothing.
    QTest::keyClick(composer.get(), Qt::Key_Return, Qt::ControlModifier);

    engine.release();
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("ask")).size(), 1);
    EXPECT_EQ(model->job(), QStringLiteral("j1"));
    EXPECT_TRUE(composer->stopButton()->isEnabled());
    EXPECT_TRUE(composer->field()->text().isEmpty());

    engine.answer(QStringLiteral("cancel"), jobStatus(QStringLiteral("cancelled")));
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    QTest::mouseClick(composer->stopButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("cancel")).size(), 1);
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(composer->sendButton()->isVisible());
}

// Disabling the focused field must not hand the focus to whatever follows in the window: it
// waits on the working note, which says why, and goes back to the field for the next question.
TEST_F(ComposerTest, TheFocusWaitsForTheAnswerAndGoesBackIntoTheField) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    composer->setParent(&window);
    layout->addWidget(composer.get());
    auto* after = new QPushButton(QStringLiteral("after"), &window);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    connect({}, {});
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    engine.hold(QStringLiteral("ask"));
    composer->field()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(composer->field(), QStringLiteral("What changed?"));
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(model->busy());
    QWidget* waiting = QApplication::focusWidget();
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(composer->workingNote()->isAncestorOf(waiting));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(waiting);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Working…"));

    engine.release();
    settle();
    // Tab takes the focus on to Stop, and the model's next change leaves it there.
    ASSERT_TRUE(composer->stopButton()->isEnabled());
    composer->stopButton()->setFocus(Qt::TabFocusReason);
    model->setQuestion(QStringLiteral("Meanwhile"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), composer->stopButton());
    model->setQuestion(QString());

    engine.answer(QStringLiteral("cancel"), jobStatus(QStringLiteral("cancelled")));
    QJsonObject answered = doneTurn(QStringLiteral("r1"));
    answered.insert(
        QStringLiteral("answer"),
        QJsonObject{{QStringLiteral("answer"), QStringLiteral("Two projects changed.")}});
    engine.answer(QStringLiteral("get"), transcript({answered}));
    QTest::mouseClick(composer->stopButton(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(model->busy());
    EXPECT_EQ(QApplication::focusWidget(), composer->field());
    // The field says that the answer came, for a screen reader, until the next question.
    EXPECT_EQ(composer->field()->accessibleDescription(), QStringLiteral("Answer received"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Next"));
    EXPECT_EQ(model->question(), QStringLiteral("Next"));
    EXPECT_TRUE(composer->field()->accessibleDescription().isEmpty());
    composer->setParent(nullptr);
}

TEST_F(ComposerTest, CtrlEnterDoesNothingWhileSendIsDisabled) {
    connect();
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("   "));
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(engine.calls(QStringLiteral("ask")).isEmpty());
}

TEST_F(ComposerTest, TheFieldKeepsWhatWasTyped) {
    connect();
    const QString typed = QStringLiteral("first line\nno\u00A0break");
    model->setQuestion(typed);
    EXPECT_EQ(composer->field()->text(), typed);
    composer->field()->setFocus();
    QTest::keyClick(composer->field(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(composer->field(), QStringLiteral("!"));
    EXPECT_EQ(model->question(), typed + u'!');
}

TEST_F(ComposerTest, TheFieldGrowsFromTwoToFiveLines) {
    const int empty = composer->field()->height();
    model->setQuestion(QStringLiteral("1\n2\n3"));
    const int three = composer->field()->height();
    model->setQuestion(QStringLiteral("1\n2\n3\n4\n5"));
    const int five = composer->field()->height();
    model->setQuestion(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    EXPECT_LT(empty, three);
    EXPECT_LT(three, five);
    EXPECT_EQ(composer->field()->height(), five);
    model->setQuestion(QStringLiteral("1"));
    EXPECT_EQ(composer->field()->height(), empty);
}

TEST_F(ComposerTest, SpeaksTheInterfaceLanguage) {
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Отправить"));
    EXPECT_EQ(composer->scopeButton()->text(),
              Lookup{QStringLiteral("ru")}.plain(QStringLiteral("All projects")));
    EXPECT_EQ(composer->field()->placeholderText(),
              Lookup{QStringLiteral("ru")}.plain(QStringLiteral("Ask about your projects…")));
    EXPECT_NE(composer->notice()->text().left(7), QStringLiteral("Sending"));
}

} // namespace
} // namespace tarnwick
