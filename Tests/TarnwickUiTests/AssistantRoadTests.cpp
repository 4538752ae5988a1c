/*
 * Drives the assistant window from end to end against an engine double whose behaviour is set by a
 * plan written into a temporary workspace. A test calls open first, because that creates the model
 * and the view the other helpers use, and then acts through mouse and key events. Two kinds of
 * time are at work: waitUntil spins the real event loop, while the job poller sleeps on a virtual
 * clock that moves when a test advances it. The checks compare the model with what the widgets
 * show, usually after settle.
 */
#include "EngineDouble.h"
#include "QtPrinters.h"
#include "VirtualClock.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/ConversationRow.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Assistant/WelcomePanel.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// A question's road through the real window and the engine test double, with job polls in
// virtual time.
class AssistantRoadTest : public testing::Test {
protected:
    // A fatal assertion in here returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void open(const QJsonObject& plan) {
        // The plan is on disk before the model is made on the same workspace, so the double has it
        // from the first request.
        ASSERT_TRUE(writeDoubleState(workspace.path(), QStringLiteral("assistant"),
                                     {{QStringLiteral("plan"), plan}}));
        model = modelOnTheDouble(workspace.path(), clock);
        view = std::make_unique<AssistantView>(*model, [](const QString&) {});
        view->resize(1080, 760);
        view->show();
        // Qt gives keyboard focus to widgets of the active window, and the tests that type or
        // press Ctrl+Enter depend on that.
        QApplication::setActiveWindow(view.get());
        // Both halves are awaited so that no test acts while the connection is still being made.
        ASSERT_TRUE(waitUntil([this] { return model->ready() && !model->connecting(); }));
    }

    // Runs the event loop until the condition holds; the deadline only guards against a hang.
    static bool waitUntil(const std::function<bool()>& condition) {
        // Two minutes of real time, unrelated to the virtual clock.
        const QDeadlineTimer guard(120000);
        while (!condition() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asks once more after the loop, so a condition met in the last pass counts and an expired
        // guard gives false. Conditions are therefore evaluated several times and must bear
        // repetition.
        return condition();
    }

    // Lets the job poller ask the engine, 2 s of virtual time at a time, until the condition
    // holds.
    bool pollUntil(const std::function<bool()>& condition) {
        return waitUntil([&] {
            // Time moves when the condition is still unmet and something sleeps on the clock, so
            // each step has a wait to end and none is spent after the goal is reached.
            if (!condition() && clock->sleepers() > 0)
                clock->advance(2s);
            return condition();
        });
    }

    // The emptiness check must come before last(), which needs a non-empty list.
    bool lastTurnIs(const char* status) const {
        return !model->busy() && !model->turns().isEmpty() &&
               model->turns().last().status == QLatin1String(status);
    }

    // Asks the first suggested question with Ctrl+Enter and waits for its turn to show.
    void askSuggestion() {
        // The click fills the field and opens the composer; the question is sent by the key press
        // below.
        QTest::mouseClick(view->welcome()->suggestions().first(), Qt::LeftButton);
        ASSERT_TRUE(view->composing());
        QTest::keyClick(view->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        // The conversation list is part of the condition because callers go on to read the
        // sidebar's first row.
        ASSERT_TRUE(waitUntil([this] {
            return !model->turns().isEmpty() && model->job() && !model->conversations().isEmpty();
        }));
        settle();
    }

    // The newest turn's view, as the transcript shows it.
    TurnView* lastTurn() const {
        // Views are keyed by turn index: three turns look up key 2, and no turns look up -1. The
        // result is null when the transcript holds no view for that turn, so callers check it
        // first.
        const auto& views = view->transcript()->turnViews();
        const qsizetype last = model->turns().size() - 1;
        return views.contains(last) ? views.value(last) : nullptr;
    }

    // Members are destroyed in reverse order: the view goes before the model it refers to, and the
    // workspace directory goes last.
    QTemporaryDir workspace;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<Model> model;
    std::unique_ptr<AssistantView> view;
};

TEST_F(AssistantRoadTest, ASuggestedQuestionTravelsToItsAnswer) {
    // With a plan of 0 polls the answer is expected after a single 2 s step of the clock.
    ASSERT_NO_FATAL_FAILURE(open({{QStringLiteral("polls"), 0}}));
    ASSERT_TRUE(view->welcome()->isVisible());
    ASSERT_NO_FATAL_FAILURE(askSuggestion());

    EXPECT_FALSE(view->welcome()->isVisible());
    ASSERT_EQ(view->sidebar()->rows().size(), 1);
    EXPECT_TRUE(view->sidebar()->rows().first()->isSelected());
    EXPECT_EQ(view->sidebar()->rows().first()->title(),
              QStringLiteral("Which projects need attention?"));
    ASSERT_NE(lastTurn(), nullptr);
    EXPECT_EQ(lastTurn()->findChild<WrappingLabel*>(QStringLiteral("question"))->text(),
              QStringLiteral("Which projects need attention?"));
    EXPECT_NE(lastTurn()->findChild<WrappingLabel*>(QStringLiteral("working")), nullptr);
    EXPECT_TRUE(view->composer()->stopButton()->isVisible());
    EXPECT_TRUE(view->composer()->field()->text().isEmpty());

    // The clock is moved once the poller is asleep on it; a step taken earlier would have no wait
    // to end.
    ASSERT_TRUE(waitUntil([this] { return clock->sleepers() == 1; }));
    clock->advance(2s);
    ASSERT_TRUE(waitUntil([this] {
        return !model->busy() && model->turns().last().status == QStringLiteral("completed");
    }));
    settle();
    // The view is looked up afresh, so the checks don't depend on the transcript keeping the same
    // widget when the answer arrives.
    ASSERT_NE(lastTurn(), nullptr);
    const WrappingLabel* answer = lastTurn()->findChild<WrappingLabel*>(QStringLiteral("answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->spokenText().contains(QStringLiteral("needs attention first")));
    EXPECT_EQ(lastTurn()->findChild<WrappingLabel*>(QStringLiteral("cost"))->text(),
              QStringLiteral("double-model-1 · $0.0042"));
    // Gathering the lines into one list makes an extra or missing limitation fail the comparison,
    // not just a changed text.
    QStringList limitations;
    for (const WrappingLabel* line :
         lastTurn()->findChildren<WrappingLabel*>(QStringLiteral("limitation")))
        limitations.append(line->text());
    EXPECT_EQ(limitations, QStringList{QStringLiteral("Some snapshots carry no measurement time, "
                                                      "so their freshness is unknown.")});
    EXPECT_EQ(lastTurn()->findChild<WrappingLabel*>(QStringLiteral("working")), nullptr);
    EXPECT_TRUE(view->composer()->sendButton()->isVisible());
    const TranscriptView* transcript = view->transcript();
    // At rest the end marker meets the bottom of the viewport: a marker at 900 in a viewport 600
    // high means a value of 300. Content shorter than the viewport would give a negative number,
    // hence the floor of 0.
    EXPECT_EQ(transcript->verticalScrollBar()->value(),
              std::max(0, transcript->endMarkerBottom() - transcript->viewport()->height()));
}

TEST_F(AssistantRoadTest, AQuestionTheEngineDeclinesShowsWhy) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    view->composer()->field()->setFocus();
    QTest::keyClicks(view->composer()->field(),
                     QStringLiteral("Is sk-live_4eC39HqLyjWDarjtT1zdp7dc still valid?"));
    QTest::keyClick(view->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
    // The refusal arrives as a failure of the model, not as a turn, so no conversation may be left
    // behind and the model must be idle again.
    ASSERT_TRUE(waitUntil([this] { return model->failure().has_value(); }));
    settle();
    ASSERT_TRUE(view->banner()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->banner()->titleLabel()->spokenText().contains(
        QStringLiteral("The question looks like it contains a credential.")));
    EXPECT_TRUE(model->conversations().isEmpty());
    EXPECT_FALSE(model->busy());
}

TEST_F(AssistantRoadTest, StopEndsTheAnswerInProgress) {
    // The high poll count keeps the job running while Stop is pressed.
    ASSERT_NO_FATAL_FAILURE(open({{QStringLiteral("polls"), 100}}));
    ASSERT_NO_FATAL_FAILURE(askSuggestion());
    ASSERT_TRUE(view->composer()->stopButton()->isEnabled());
    // Counted before the click, so a larger number later proves that the poller has started
    // another wait since then.
    const qsizetype polls = clock->waits().size();
    QTest::mouseClick(view->composer()->stopButton(), Qt::LeftButton);
    // The engine ends the job at the runner's next step: until then the turn works on and the
    // window follows it again.
    ASSERT_TRUE(waitUntil([this, polls] { return clock->waits().size() > polls; }));
    settle();
    EXPECT_TRUE(model->busy());
    ASSERT_NE(lastTurn(), nullptr);
    EXPECT_NE(lastTurn()->findChild<WrappingLabel*>(QStringLiteral("working")), nullptr);
    EXPECT_TRUE(view->composer()->stopButton()->isVisible());

    // Virtual time starts to move here; up to this point the turn had to stay in progress.
    ASSERT_TRUE(pollUntil([this] { return lastTurnIs("cancelled"); }));
    settle();
    ASSERT_NE(lastTurn(), nullptr);
    const WrappingLabel* failure = lastTurn()->findChild<WrappingLabel*>(QStringLiteral("failure"));
    ASSERT_NE(failure, nullptr);
    // A cancelled turn uses the same label as a failed one, but in the muted colour.
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), Theme::muted());
    EXPECT_TRUE(view->composer()->sendButton()->isVisible());
}

TEST_F(AssistantRoadTest, AConversationIsDeletedThroughTheDialog) {
    ASSERT_NO_FATAL_FAILURE(open({{QStringLiteral("polls"), 100}}));
    ASSERT_NO_FATAL_FAILURE(askSuggestion());
    QTest::mouseClick(view->composer()->stopButton(), Qt::LeftButton);
    // The job has to end first, since the conversation list is disabled while the model is busy.
    ASSERT_TRUE(pollUntil([this] { return lastTurnIs("cancelled"); }));
    settle();

    ConversationRow* row = view->sidebar()->rows().first();
    // Emitting the signal stands for a right click and makes the row build its menu.
    emit row->customContextMenuRequested(QPoint(4, 4));
    QMenu* menu = row->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    ASSERT_NE(view->deleteDialog(), nullptr);
    EXPECT_EQ(view->deleteDialog()->text(),
              QStringLiteral("Delete “Which projects need attention?”?"));
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return model->conversations().isEmpty(); }));
    settle();
    EXPECT_TRUE(view->sidebar()->rows().isEmpty());
    EXPECT_TRUE(view->welcome()->isVisible());
    EXPECT_EQ(model->deleting(), std::nullopt);
}

} // namespace
} // namespace tarnwick
