/*
 * Checks the assistant window against a model whose engine is a stub. A test sets the replies by
 * command name, acts on the model or on the widgets, lets pending work settle and then compares
 * the model, the widgets and the requests the engine received. A reply has to be set before the
 * action that asks for it, and a held reply keeps the model in its in-between state until it is
 * released. The view refers to the model, so a test that makes a new model must drop the old view
 * first and build another.
 */
#include "ModelFixture.h"
#include "QtPrinters.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/ConversationRow.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Assistant/SymbolButton.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Assistant/WelcomePanel.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Shell/Launch.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <limits>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// How many accessible elements at or under `widget` say `text`.
int spoken(QWidget* widget, const QString& text) {
    int count = 0;
    // A std::function rather than auto, because the lambda has to call itself by name to walk down
    // the tree.
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* element) {
        // The root query and child() may both give null, which ends that branch.
        if (!element)
            return;
        // An element whose name and value both match counts once, but a parent and a child that
        // both say the text count as two.
        if (element->text(QAccessible::Name).contains(text) ||
            element->text(QAccessible::Value).contains(text))
            ++count;
        for (int index = 0; index < element->childCount(); ++index)
            visit(element->child(index));
    };
    visit(QAccessible::queryAccessibleInterface(widget));
    return count;
}

// The order matters to the tests: a refresh with nothing selected picks the first entry, c1.
QJsonArray twoConversations() {
    return {entry(QStringLiteral("c1"), QStringLiteral("First")),
            entry(QStringLiteral("c2"), QStringLiteral("Second"))};
}

// Builds the window without showing it, so tests that don't call showWindow ask isVisibleTo
// instead of isVisible, which is false for children of a hidden window.
class AssistantWindowTest : public ModelFixture {
protected:
    AssistantWindowTest() { makeView(); }

    void makeView() {
        // Requests to open another part of the program are recorded in order instead of being
        // carried out.
        view = std::make_unique<AssistantView>(*model,
                                               [this](const QString& id) { opened.append(id); });
        view->resize(1080, 760);
    }

    // Shows the window, which refreshes the model.
    void showWindow() {
        view->show();
        QApplication::setActiveWindow(view.get());
        settle();
    }

    // Gives null for an id that is not listed. Tests call it again after each change rather than
    // keep the pointer, because a refresh may rebuild the rows.
    ConversationRow* row(const QString& id) const {
        for (ConversationRow* row : view->sidebar()->rows()) {
            if (row->id() == id)
                return row;
        }
        return nullptr;
    }

    // Opens a row's context menu and chooses its one item.
    void deleteThroughMenu(const QString& id) {
        // The id must be in the list, as the row is used without a check.
        ConversationRow* target = row(id);
        emit target->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = target->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Delete Conversation…"));
        menu->actions().first()->trigger();
        // Triggering the action from code does not close the menu, so it is closed by hand before
        // the dialog is used.
        menu->close();
    }

    QStringList opened;
    std::unique_ptr<AssistantView> view;
};

TEST_F(AssistantWindowTest, StatusFooterFollowsTheConnection) {
    // One row of the table: arrange brings a new model into some state, and the other members are
    // what the footer must then show.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString line;
        Tone tone;
        QString symbol;
    };
    // Sets the reply first and then blocks until the refresh has taken it in, so the checks can
    // follow at once.
    const auto status = [this](QJsonObject reply) {
        engine.answer(QStringLiteral("status"), reply);
        QCoro::waitFor(model->refresh());
    };
    QJsonObject noVersion = readyStatus();
    // Without a version the line keeps the spaces on both sides of it, which is why the expected
    // text has two spaces before the dot.
    noVersion.remove(QStringLiteral("engine_version"));
    QJsonObject agentOff = readyStatus();
    agentOff.insert(QStringLiteral("agent_enabled"), false);
    const QList<Case> cases{
        {"disconnected", [] {}, QStringLiteral("Not connected"), Tone::negative,
         QStringLiteral("xmark.circle")},
        {"ready", [&] { status(readyStatus()); }, QStringLiteral("Tarnwick 2.4.1 · ready"),
         Tone::positive, QStringLiteral("checkmark.circle.fill")},
        {"no version", [&] { status(noVersion); }, QStringLiteral("Tarnwick  · ready"),
         Tone::positive, QStringLiteral("checkmark.circle.fill")},
        {"setup needed", [&] { status(agentOff); }, QStringLiteral("Tarnwick 2.4.1 · setup needed"),
         Tone::warning, QStringLiteral("exclamationmark.circle")},
        {"failed refresh",
         [&] {
             // A good refresh comes first, so this case shows that a later failure replaces the
             // ready line and doesn't leave it standing.
             status(readyStatus());
             engine.answer(QStringLiteral("status"), BridgeError::timeout());
             QCoro::waitFor(model->refresh());
         },
         QStringLiteral("Not connected"), Tone::negative, QStringLiteral("xmark.circle")},
    };
    for (const Case& c : cases) {
        // The view goes before the model it refers to is replaced, and a new one is bound to the
        // new model.
        view.reset();
        makeModel();
        makeView();
        c.arrange();
        const Sidebar* sidebar = view->sidebar();
        EXPECT_EQ(sidebar->statusText()->text(), c.line) << c.name;
        EXPECT_EQ(sidebar->status()->accessibleName(), c.line) << c.name;
        // Exactly one element may say the line: the text and symbol inside must not repeat the
        // name of the element around them.
        EXPECT_EQ(spoken(sidebar->status(), c.line), 1) << "read once: " << c.name;
        EXPECT_EQ(sidebar->statusSymbol()->property("symbol").toString(), c.symbol) << c.name;
        EXPECT_EQ(sidebar->statusSymbol()->property("tint").value<QColor>(), toneColor(c.tone))
            << c.name;
        EXPECT_EQ(AssistantView::statusTone(*model), c.tone) << c.name;
    }
}

TEST_F(AssistantWindowTest, BusyDisablesTheListAndNewConversationOnly) {
    connect(twoConversations());
    // A failure followed by a new connection comes before the real check, so the controls are also
    // shown to recover from an earlier error.
    engine.answer(QStringLiteral("status"), BridgeError::timeout());
    QCoro::waitFor(model->refresh());
    ASSERT_TRUE(model->failure());
    connect(twoConversations());
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    // Holding the reply keeps the request open, which is what makes the model busy for the checks
    // below.
    engine.hold(QStringLiteral("ask"));
    model->setQuestion(QStringLiteral("Hi"));
    model->setSelected(QStringLiteral("c1"));
    settle();
    // The task is kept and not awaited here: waiting now would never end, because the reply is
    // still held.
    auto sending = model->send();
    ASSERT_TRUE(model->busy());

    EXPECT_FALSE(view->sidebar()->list()->isEnabled());
    EXPECT_FALSE(row(QStringLiteral("c1"))->isEnabled());
    EXPECT_FALSE(view->newConversationAction()->isEnabled());
    EXPECT_TRUE(view->refreshAction()->isEnabled());
    EXPECT_TRUE(view->dashboardAction()->isEnabled());
    EXPECT_TRUE(view->sidebar()->settingsLink()->isEnabled());
    for (const QPushButton* suggestion : view->welcome()->suggestions())
        EXPECT_FALSE(suggestion->isEnabled());
    // Release has to come before the wait, and the wait before the end of the test, so that no
    // unfinished request outlives the model.
    engine.release();
    QCoro::waitFor(std::move(sending));
}

TEST_F(AssistantWindowTest, RowsSelectAndLoadOnce) {
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    showWindow();
    // The refresh on showing picks the first conversation, which the window loads.
    EXPECT_EQ(model->selected(), QStringLiteral("c1"));
    // Selecting and loading are separate steps, and together they may cost one request, not one
    // each for the refresh and the selection.
    EXPECT_EQ(engine.calls(QStringLiteral("get")).size(), 1);
    EXPECT_TRUE(row(QStringLiteral("c1"))->isSelected());
    EXPECT_FALSE(row(QStringLiteral("c2"))->isSelected());
    // Read as a state, in every language, not as a word in the description.
    const auto state = [this](const char* id) {
        return QAccessible::queryAccessibleInterface(row(QString::fromUtf8(id)))->state();
    };
    EXPECT_TRUE(state("c1").selected);
    EXPECT_TRUE(state("c2").selectable);
    EXPECT_FALSE(state("c2").selected);
    EXPECT_TRUE(row(QStringLiteral("c1"))->accessibleDescription().isEmpty());

    QTest::mouseClick(row(QStringLiteral("c2")), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->selected(), QStringLiteral("c2"));
    // One request for c1 when the window was shown and one for c2 after the click make two.
    EXPECT_EQ(engine.calls(QStringLiteral("get")).size(), 2);
    EXPECT_EQ(engine.calls(QStringLiteral("get")).last().request.value(QStringLiteral("id")),
              QStringLiteral("c2"));
    EXPECT_TRUE(row(QStringLiteral("c2"))->isSelected());
    EXPECT_TRUE(state("c2").selected);
    EXPECT_FALSE(state("c1").selected);
    EXPECT_FALSE(row(QStringLiteral("c1"))->isSelected());

    // Clicking the row that is already selected must not load it again, so the count stays at two.
    QTest::mouseClick(row(QStringLiteral("c2")), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("get")).size(), 2);
}

TEST_F(AssistantWindowTest, DeletingAsksFirst) {
    connect(twoConversations());
    deleteThroughMenu(QStringLiteral("c2"));
    // Choosing the menu item sets a pending request in the model, and the dialog follows from
    // that; the engine hears nothing yet.
    EXPECT_EQ(model->deleting(), QStringLiteral("c2"));
    ASSERT_NE(view->deleteDialog(), nullptr);
    EXPECT_EQ(view->deleteDialog()->text(), QStringLiteral("Delete “Second”?"));
    EXPECT_EQ(view->deleteDialog()->informativeText(),
              QStringLiteral("Its questions and answers are removed from this workspace. This "
                             "cannot be undone."));
    EXPECT_EQ(view->deleteDialog()->buttonRole(view->deleteButton()), QMessageBox::DestructiveRole);

    // Dismissed: nothing is deleted and the request is withdrawn.
    view->deleteDialog()->reject();
    settle();
    // Rejecting the dialog must clear the model's request too, or the two would disagree about
    // whether a question is open.
    EXPECT_EQ(model->deleting(), std::nullopt);
    EXPECT_EQ(view->deleteDialog(), nullptr);
    EXPECT_TRUE(engine.calls(QStringLiteral("delete")).isEmpty());

    deleteThroughMenu(QStringLiteral("c2"));
    // The next listing has c1 alone and is set before the click, because the refresh after the
    // deletion asks for it.
    engine.answer(QStringLiteral("status"), readyStatus({twoConversations().first()}));
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(engine.calls(QStringLiteral("delete")).size(), 1);
    EXPECT_EQ(engine.calls(QStringLiteral("delete")).first().request.value(QStringLiteral("id")),
              QStringLiteral("c2"));
    EXPECT_EQ(model->deleting(), std::nullopt);
    EXPECT_EQ(view->sidebar()->rows().size(), 1);
}

// A title from the engine is text: no link to follow, no picture loaded, no words lost.
TEST_F(AssistantWindowTest, TheDeleteDialogShowsTheTitleAsItStands) {
    // The title mixes loose tags, a link, an image and an entity that is already escaped. Shown as
    // rich text it would lose words; unescaped, the last part would read as a tag.
    const QString title =
        QStringLiteral("Compare <div> vs <span>: <a href=\"https://x.org\">go</a> "
                       "<img src=\"https://x.org/i.png\"> &lt;b&gt;");
    connect(QJsonArray{entry(QStringLiteral("c1"), title)});
    model->setDeleting(QStringLiteral("c1"));
    ASSERT_NE(view->deleteDialog(), nullptr);
    // This is the object name Qt itself gives to the text label inside a QMessageBox.
    const auto* label = view->deleteDialog()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // A message box left to detect the format could take these tags for rich text, so the plain
    // format is checked as well as the text.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("Delete “%1”?").arg(title));
}

TEST_F(AssistantWindowTest, ReturnInTheDeleteDialogNeverDeletes) {
    showWindow();
    connect(twoConversations());
    // The first pass presses Return with the focus the dialog starts with; the second moves the
    // focus to the delete button, where Return would be most likely to confirm.
    for (const bool tabbedToDelete : {false, true}) {
        deleteThroughMenu(QStringLiteral("c2"));
        QMessageBox* dialog = view->deleteDialog();
        ASSERT_NE(dialog, nullptr);
        settle();
        if (tabbedToDelete) {
            view->deleteButton()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(view->deleteButton()->hasFocus());
        }
        // The key goes to whichever widget has the focus, as it would from a keyboard, and not to
        // a button picked by the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(view->deleteDialog(), nullptr) << "Return cancels; tabbed: " << tabbedToDelete;
        EXPECT_EQ(model->deleting(), std::nullopt);
    }
    // Checked after both passes, so a deletion in either one fails the test.
    EXPECT_TRUE(engine.calls(QStringLiteral("delete")).isEmpty());
}

// Where the next action is: a new conversation and a confirmed deletion leave the focus in the
// question field; a refresh that rebuilds the list leaves it on the same conversation's row,
// and only the selected conversation's row looks selected.
TEST_F(AssistantWindowTest, TheFocusGoesWhereTheNextActionIs) {
    showWindow();
    connect(twoConversations());
    model->setSelected(QStringLiteral("c1"));
    settle();
    QWidget* field = view->composer()->field();

    // The focus is put on c2 while c1 is selected, so a rebuild that merely focused the selected
    // row would be caught.
    row(QStringLiteral("c2"))->setFocus(Qt::TabFocusReason);
    connect(twoConversations());
    settle();
    // The row is looked up again after the refresh, so what counts is the conversation under the
    // focus and not the old widget.
    EXPECT_EQ(QApplication::focusWidget(), row(QStringLiteral("c2")));

    view->newConversationAction()->trigger();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);

    model->setSelected(QStringLiteral("c1"));
    settle();
    row(QStringLiteral("c1"))->setFocus(Qt::TabFocusReason);
    // Both replies are needed: one for the deletion itself and one for the listing that follows,
    // in which c1 is gone.
    engine.answer(QStringLiteral("delete"), QJsonObject{});
    engine.answer(QStringLiteral("status"),
                  readyStatus(QJsonArray{entry(QStringLiteral("c2"), QStringLiteral("Second"))}));
    model->setDeleting(QStringLiteral("c1"));
    ASSERT_NE(view->deleteDialog(), nullptr);
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(engine.calls(QStringLiteral("delete")).size(), 1);
    // The window's focus, which it has again as the dialog goes.
    EXPECT_EQ(view->focusWidget(), field);
    // Compared with the model's selection and not a fixed id, so the rule holds whichever
    // conversation is selected after the deletion.
    for (const ConversationRow* remaining : view->sidebar()->rows())
        EXPECT_EQ(remaining->isSelected(), model->selected() == remaining->id())
            << remaining->id().toStdString();
}

TEST_F(AssistantWindowTest, ARequestForAnUnlistedConversationStillAsks) {
    connect(twoConversations());
    // With no listed entry there is no title to quote, so the question has empty quotation marks,
    // yet the id still reaches the engine unchanged.
    model->setDeleting(QStringLiteral("gone"));
    ASSERT_NE(view->deleteDialog(), nullptr);
    EXPECT_EQ(view->deleteDialog()->text(), QStringLiteral("Delete “”?"));
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(engine.calls(QStringLiteral("delete")).size(), 1);
    EXPECT_EQ(engine.calls(QStringLiteral("delete")).first().request.value(QStringLiteral("id")),
              QStringLiteral("gone"));

    // The request withdrawn elsewhere closes the dialog.
    model->setDeleting(QStringLiteral("c1"));
    model->setDeleting(std::nullopt);
    settle();
    EXPECT_EQ(view->deleteDialog(), nullptr);
}

TEST_F(AssistantWindowTest, FailureBannerOffersRefreshAndSettings) {
    // The window is not shown in this test, so the question is whether the banner would be visible
    // if it were.
    EXPECT_FALSE(view->banner()->isVisibleTo(view.get()));
    engine.answer(QStringLiteral("status"), BridgeError::timeout());
    QCoro::waitFor(model->refresh());
    ASSERT_TRUE(view->banner()->isVisibleTo(view.get()));
    EXPECT_EQ(view->banner()->tone(), Tone::negative);
    EXPECT_TRUE(
        view->banner()->titleLabel()->spokenText().contains(QStringLiteral("took too long")));

    QJsonObject agentOff = readyStatus();
    agentOff.insert(QStringLiteral("agent_enabled"), false);
    engine.answer(QStringLiteral("status"), agentOff);
    // The held reply stops the refresh halfway, which lets the test see both refresh controls
    // disabled in the meantime.
    engine.hold(QStringLiteral("status"));
    auto refreshing = model->refresh();
    EXPECT_FALSE(view->bannerRefresh()->isEnabled());
    EXPECT_FALSE(view->refreshAction()->isEnabled());
    engine.release();
    QCoro::waitFor(std::move(refreshing));
    EXPECT_TRUE(view->bannerRefresh()->isEnabled());
    // The engine answered, but with its agent switched off, so the banner stays and drops from an
    // error to a warning.
    EXPECT_EQ(view->banner()->tone(), Tone::warning);

    QTest::mouseClick(view->bannerSettings(), Qt::LeftButton);
    QTest::mouseClick(view->sidebar()->settingsLink(), Qt::LeftButton);
    view->dashboardAction()->trigger();
    // The list proves both the targets and their order: the banner's link, the sidebar's link,
    // then the dashboard action.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("settings"), QStringLiteral("settings"),
                                   QStringLiteral("dashboard")}));

    engine.answer(QStringLiteral("status"), readyStatus());
    QCoro::waitFor(model->refresh());
    EXPECT_FALSE(view->banner()->isVisibleTo(view.get()));
}

TEST_F(AssistantWindowTest, WelcomeShowsTheApplicationIcon) {
    // The window icon belongs to the whole application, so it is put back for the other tests. The
    // panel is built while the new icon is set and must keep its own picture of it afterwards.
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(applicationIcon());
    const WelcomePanel welcome(
        *model, [] {}, [] {});
    QApplication::setWindowIcon(before);

    const auto* icon = welcome.findChild<QLabel*>(QStringLiteral("applicationIcon"));
    ASSERT_NE(icon, nullptr);
    const QImage image = icon->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    // The image is measured in device pixels; dividing by the ratio gives points, so 112 by 112
    // pixels at a ratio of 2 are 56 by 56.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(56, 56));
    // The rounded square's accent shows in its middle band.
    EXPECT_EQ(image.pixelColor(image.width() / 10, image.height() / 2), Theme::accent());
}

// For an image 56 pixels wide and high this reads x 5, y 28: close to the left edge but halfway
// down, away from the rounded corners.
TEST_F(AssistantWindowTest, SuggestionsFillTheFieldAndSendNothing) {
    // The engine can't be found, so the window opens disconnected and the welcome panel has its
    // link to the settings.
    engine.answer(QStringLiteral("status"), BridgeError::missing(QStringLiteral("/nowhere")));
    showWindow();
    const WelcomePanel* welcome = view->welcome();
    ASSERT_TRUE(welcome->isVisibleTo(view.get()));
    // Disconnected: the settings link shows.
    EXPECT_TRUE(welcome->connectLink()->isVisibleTo(view.get()));
    QTest::mouseClick(welcome->connectLink(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("settings")});

    connect();
    EXPECT_FALSE(welcome->connectLink()->isVisibleTo(view.get()));
    // Text already in the field must be replaced by the suggestion, not added to.
    model->setQuestion(QStringLiteral("something else"));
    QTest::mouseClick(welcome->suggestions().at(1), Qt::LeftButton);
    EXPECT_EQ(model->question(), QStringLiteral("How much disk space is available?"));
    EXPECT_TRUE(view->composing());
    EXPECT_TRUE(engine.calls(QStringLiteral("ask")).isEmpty());

    model->setLanguage(AppLanguage::russian);
    // After the language changes, the same button has to fill in the text it now shows, which must
    // be the Russian entry of the lookup table.
    QTest::mouseClick(welcome->suggestions().at(0), Qt::LeftButton);
    EXPECT_EQ(model->question(), welcome->suggestions().at(0)->text());
    EXPECT_EQ(model->question(),
              Lookup{QStringLiteral("ru")}.plain(QStringLiteral("Which projects need attention?")));
}

TEST_F(AssistantWindowTest, NewTurnsScrollToTheEndAndTheWelcomeGoes) {
    QJsonArray turns;
    // Forty turns are more than the viewport can hold, so there is something to scroll.
    for (int i = 0; i < 40; ++i) {
        QJsonObject turn = doneTurn(QStringLiteral("r%1").arg(i));
        turn.insert(QStringLiteral("question"), QStringLiteral("Question %1?").arg(i));
        turn.insert(QStringLiteral("answer"),
                    QJsonObject{{QStringLiteral("answer"), QStringLiteral("An answer.")}});
        turns.append(turn);
    }
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript(turns));
    showWindow();
    TranscriptView* transcript = view->transcript();
    EXPECT_FALSE(transcript->welcome()->isVisible());
    QScrollBar* bar = transcript->verticalScrollBar();
    // Without a scroll range the position checks below would say nothing about scrolling.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), transcript->endMarkerBottom() - transcript->viewport()->height());
    // The transcript keeps views for turns near the visible area: at the end turn 39 has one and
    // turn 0 has none, and after a scroll to the top turn 0 gets its own.
    EXPECT_TRUE(transcript->turnViews().contains(39));
    EXPECT_FALSE(transcript->turnViews().contains(0));

    // Scrolled up, the person stays there until the turns are loaded again.
    bar->setValue(0);
    settle();
    EXPECT_TRUE(transcript->turnViews().contains(0));
    // Loading the same conversation again counts as new turns, so the transcript leaves the top
    // and returns to the end.
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    settle();
    EXPECT_EQ(bar->value(), transcript->endMarkerBottom() - transcript->viewport()->height());

    model->newConversation();
    settle();
    EXPECT_TRUE(transcript->welcome()->isVisible());
    EXPECT_TRUE(transcript->turnViews().isEmpty());
}

// Each turn ends with a line 1 point high in the border colour, as wide as the turn.
TEST_F(AssistantWindowTest, EachTurnEndsWithItsSeparator) {
    QJsonArray turns;
    for (int i = 0; i < 2; ++i) {
        QJsonObject turn = doneTurn(QStringLiteral("r%1").arg(i));
        turn.insert(QStringLiteral("answer"),
                    QJsonObject{{QStringLiteral("answer"), QStringLiteral("An answer.")}});
        turns.append(turn);
    }
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript(turns));
    showWindow();
    // The viewport is drawn once, and both turns are read from that picture by their own
    // coordinates.
    const QImage drawn = view->transcript()->viewport()->grab().toImage();
    const auto lineAt = [&](const QRect& turn, int y) {
        int pixels = 0;
        // QRect::right() is the last column inside the rectangle, so the loop covers exactly
        // width() pixels and a full line counts as the turn's width.
        for (int x = turn.left(); x <= turn.right(); ++x)
            pixels += drawn.pixelColor(x, y).rgb() == Theme::border().rgb() ? 1 : 0;
        return pixels;
    };
    ASSERT_EQ(view->transcript()->turnViews().size(), 2);
    for (const TurnView* turn : view->transcript()->turnViews()) {
        const QRect area = turn->geometry();
        // QRect::bottom() is the last row inside the turn. A full count there and none in the row
        // above show a line exactly one pixel high.
        EXPECT_EQ(lineAt(area, area.bottom()), area.width());
        EXPECT_EQ(lineAt(area, area.bottom() - 1), 0);
    }
}

TEST_F(AssistantWindowTest, TheTranscriptShowsAScrollBarOnlyWithSomethingToScroll) {
    const auto turns = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            QJsonObject turn = doneTurn(QStringLiteral("r%1").arg(i));
            turn.insert(QStringLiteral("answer"),
                        QJsonObject{{QStringLiteral("answer"), QStringLiteral("An answer.")}});
            list.append(turn);
        }
        return list;
    };
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript(turns(1)));
    showWindow();
    QScrollBar* bar = view->transcript()->verticalScrollBar();
    ASSERT_EQ(view->transcript()->turnViews().size(), 1);
    EXPECT_FALSE(bar->isVisible());

    // The new reply is fetched by loading c1 directly, so the bar has to appear on a transcript
    // that is already on show.
    engine.answer(QStringLiteral("get"), transcript(turns(40)));
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    settle();
    EXPECT_TRUE(bar->isVisible());

    // A new conversation has no turns, so the bar must go again along with them.
    model->newConversation();
    settle();
    EXPECT_TRUE(view->transcript()->welcome()->isVisible());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(AssistantWindowTest, ATurnKeepsItsOpenSourcesWhenItComesBackIntoView) {
    QJsonArray turns;
    // The evidence entry gives each turn a sources group to open, and sixty turns are enough for
    // the last one to lose its view when scrolled to the top.
    for (int i = 0; i < 60; ++i) {
        QJsonObject turn = doneTurn(QStringLiteral("r%1").arg(i));
        turn.insert(QStringLiteral("question"), QStringLiteral("Question %1?").arg(i));
        turn.insert(
            QStringLiteral("answer"),
            QJsonObject{{QStringLiteral("answer"), QStringLiteral("An answer.")},
                        {QStringLiteral("evidence"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("F")}}}}});
        turns.append(turn);
    }
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript(turns));
    showWindow();
    TranscriptView* transcript = view->transcript();
    ASSERT_TRUE(transcript->turnViews().contains(59));
    QTest::mouseClick(transcript->turnViews().value(59)->sources()->header(), Qt::LeftButton);
    settle();

    transcript->verticalScrollBar()->setValue(0);
    settle();
    // This step matters: once the view is gone, the open state can't survive in the widget and has
    // to be kept elsewhere.
    EXPECT_FALSE(transcript->turnViews().contains(59));
    transcript->verticalScrollBar()->setValue(transcript->verticalScrollBar()->maximum());
    settle();
    ASSERT_TRUE(transcript->turnViews().contains(59));
    EXPECT_TRUE(transcript->turnViews().value(59)->sources()->isOpen());
    // The neighbour is still closed, so the state belongs to one turn and not to the transcript as
    // a whole.
    EXPECT_FALSE(transcript->turnViews().value(58)->sources()->isOpen());
}

// Whether the turns in the transcript's visible area have views, each showing its own turn
// laid out to its end, one below the other with only the spacing between them, from the top
// of the area to its bottom or to the last turn.
bool visibleAreaShownWhole(TranscriptView* transcript, qsizetype turns) {
    const int height = transcript->viewport()->height();
    // covered is the first row below the last turn accepted, and last is its index; -1 means that
    // no visible turn has been met yet.
    int covered = std::numeric_limits<int>::min();
    qsizetype last = -1;
    const QMap<qsizetype, TurnView*>& views = transcript->turnViews();
    // QMap iterates in ascending key order, so the turns are met from top to bottom and each can
    // be compared with the one before.
    for (auto at = views.cbegin(); at != views.cend(); ++at) {
        TurnView* view = at.value();
        const QRect place = view->geometry();
        // Views kept outside the visible area are passed over, and nothing is asked of them.
        if (place.bottom() < 0 || place.top() >= height)
            continue;
        auto* answer = view->findChild<WrappingLabel*>(QStringLiteral("answer"));
        // A view counts as whole when its answer is completely laid out and its height is the one
        // its width calls for, not an estimate.
        const bool whole = view->isVisible() && answer && answer->complete() &&
                           place.height() == view->heightForWidth(place.width());
        const bool own = view->turn().question == QStringLiteral("Question %1?").arg(at.key());
        // The first visible turn may leave at most the 24-point spacing above it. Later ones must
        // have the next index and start 24 below: if turn 5 ends with bottom() at 199, covered is
        // 200 and turn 6 has to start at 224.
        const bool next =
            last < 0 ? place.top() <= 24 : at.key() == last + 1 && place.top() == covered + 24;
        if (!whole || !own || !next)
            return false;
        // bottom() is still inside the turn, so the free space begins one row further down.
        covered = place.bottom() + 1;
        last = at.key();
    }
    // The area is filled when the next turn would start at or below its lower edge, or when there
    // are no more turns. With no visible turn at all the result is false.
    return last >= 0 && (covered + 24 >= height || last == turns - 1);
}

TEST_F(AssistantWindowTest, AJumpAnywhereShowsTheTurnsThatLieThereWhole) {
    QJsonArray turns;
    // Turns 0, 7, 14 and so on get 400 list lines; the others get 1 to 40 sentences, so turn 39
    // has 40 and turn 41 has 2.
    for (int i = 0; i < 300; ++i) {
        QJsonObject turn = doneTurn(QStringLiteral("r%1").arg(i));
        turn.insert(QStringLiteral("question"), QStringLiteral("Question %1?").arg(i));
        // Answers of very different heights, so that guessed heights are far from true ones.
        const QString answer = i % 7 == 0
                                   ? QStringLiteral("- a *long* line of answer\n").repeated(400)
                                   : QStringLiteral("An answer. ").repeated(1 + i % 40);
        turn.insert(QStringLiteral("answer"), QJsonObject{{QStringLiteral("answer"), answer},
                                                          {QStringLiteral("next_steps"),
                                                           QJsonArray{QStringLiteral("Look")}}});
        turns.append(turn);
    }
    engine.answer(QStringLiteral("status"), readyStatus(twoConversations()));
    engine.answer(QStringLiteral("get"), transcript(turns));
    showWindow();
    TranscriptView* transcript = view->transcript();
    QScrollBar* bar = transcript->verticalScrollBar();
    // The event loop keeps running while the check is repeated, for up to 30 s, because the layout
    // may need several passes to come to rest.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return visibleAreaShownWhole(transcript, turns.size()); }, 30000));
    // The jumps go up and down and include both ends, so they land among turns that have not been
    // laid out yet.
    for (const double share : {0.0, 0.5, 0.13, 0.97, 0.31, 1.0, 0.72, 0.02}) {
        SCOPED_TRACE(share);
        // The maximum is read again for each jump, since it can change as estimated heights give
        // way to real ones.
        bar->setValue(int(share * bar->maximum()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleAreaShownWhole(transcript, turns.size()); },
                                    30000));
    }
}

TEST_F(AssistantWindowTest, NoConversationsLeavesTheHeaderAndTheFooter) {
    connect();
    EXPECT_TRUE(view->sidebar()->rows().isEmpty());
    EXPECT_EQ(view->sidebar()->header()->text(), QStringLiteral("Conversations"));
    // The language changes while the window exists, so the header and the action have to take
    // their new texts without being built again.
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(view->sidebar()->header()->text(), QStringLiteral("Беседы"));
    EXPECT_EQ(view->newConversationAction()->text(), QStringLiteral("Новая беседа"));
}

} // namespace
} // namespace tarnwick
