// The assistant window walked with Tab, as a keyboard user and a screen reader meet it: every
// stop is in sight and says what it is, by its name or by its text.
#include "EngineDouble.h"
#include "TabWalk.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/SymbolButton.h"
#include "TarnwickApp/Assistant/TranscriptView.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The engine double's demo: conversations whose answers carry their sources.
class KeyboardWalk : public testing::Test {
protected:
    void SetUp() override {
        const QString seeder = QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE))
                                   .dir()
                                   .filePath(QStringLiteral("seed-demo"));
        ASSERT_EQ(QProcess::execute(seeder, {workspace.path()}), 0);
        model = modelOnTheDouble(workspace.path());
        view = std::make_unique<AssistantView>(*model, [](const QString&) {});
        // Low enough that a conversation's answers do not fit at once.
        view->resize(1080, 400);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->turns().isEmpty(); }, 60'000));
        QTest::qWait(50);
    }

    QTemporaryDir workspace;
    std::unique_ptr<Model> model;
    std::unique_ptr<AssistantView> view;
};

TEST_F(KeyboardWalk, EveryStopIsInSightAndSaysWhatItIs) {
    TranscriptView* transcript = view->transcript();
    // Scrolled back a little from the end, as by the wheel: the last answer's sources are
    // below the visible area, and still there to be reached.
    QScrollBar* scroll = transcript->verticalScrollBar();
    ASSERT_GT(scroll->value(), 150) << "the answers fit: nothing to walk";
    scroll->setValue(scroll->value() - 150);
    QTest::qWait(50);
    QWidget* start = view->sidebar()->settingsLink();
    start->setFocus(Qt::TabFocusReason);
    int insideTranscript = 0;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr) << "the focus went nowhere at step " << step;
        if (stop == start)
            break;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(stop);
        const QString name = reader->text(QAccessible::Name);
        // A text stop says what it is by its text, read through the text interface.
        const QAccessibleTextInterface* text = reader->textInterface();
        EXPECT_TRUE(!name.isEmpty() || (text && text->characterCount() > 0))
            << stop->metaObject()->className() << " " << stop->objectName().toStdString();
        EXPECT_NE(reader->role(), QAccessible::Client) << name.toStdString();
        if (transcript->viewport()->isAncestorOf(stop)) {
            ++insideTranscript;
            const QRect shown(stop->mapTo(transcript->viewport(), QPoint()), stop->size());
            EXPECT_TRUE(transcript->viewport()->rect().contains(shown))
                << name.toStdString() << " out of sight at " << shown.y();
        }
    }
    EXPECT_GT(insideTranscript, 1);
}

// Each toolbar button a person sees is a stop of its own, ringed, and says what it does.
TEST_F(KeyboardWalk, EveryToolbarButtonIsAStopWithItsRing) {
    const QList<TabStop> stops = tabAround(view->composer()->field());
    const QList<QToolButton*> buttons = pressableButtons(*view->toolbar());
    ASSERT_EQ(buttons.size(), 3);
    for (QToolButton* button : buttons) {
        const auto reached = std::find_if(
            stops.begin(), stops.end(), [button](const TabStop& s) { return s.widget == button; });
        ASSERT_NE(reached, stops.end()) << button->text().toStdString();
        EXPECT_TRUE(reached->ringed) << button->text().toStdString();
        EXPECT_FALSE(
            QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());
    }
}

// The window opens with the question field focused: the next question is typed there.
TEST_F(KeyboardWalk, TheWindowOpensInTheQuestionField) {
    EXPECT_EQ(view->focusWidget(), view->composer()->field());
}

} // namespace
} // namespace tarnwick
