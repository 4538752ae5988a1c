/*
 * Checks the menu bar from the outside: which items are enabled in which state, what they do to
 * the model and the windows, and how their keys, letters and languages behave. The commands own
 * one set of menus, and each window's bar has menus of its own over the same actions, so a test
 * can trigger an item through the commands and see the effect in any window. Item states follow
 * the model, which tests change directly or through scripted engine replies. Calls to the engine
 * finish in the event loop, so a test that counts them has to settle first.
 */
#include "ModelFixture.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/SymbolButton.h"
#include "TarnwickApp/Shell/AppCommands.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Mnemonics.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const QString workspace = QStringLiteral("/home/ann/ws");

class ShellMenus : public ModelFixture {
protected:
    // The model is made anew with a stored program and workspace, so everything that takes the
    // model is built after it. The registry has to be in the context before the scenes are added,
    // and the commands come last because they take the delegate.
    ShellMenus() {
        makeModel({{QStringLiteral("executable"), QStringLiteral("/opt/engine")},
                   {QStringLiteral("workspace"), workspace}});
        registry = std::make_unique<WindowRegistry>(*model);
        context.model = model.get();
        context.windows = registry.get();
        addScenes(*registry, context);
        delegate = std::make_unique<ApplicationDelegate>(context, QStringList{});
        commands = std::make_unique<AppCommands>(context, *delegate);
    }

    // Takes things down in the reverse order of their making: the commands were given the
    // delegate, the delegate a context that points at the registry, and the registry the model,
    // which the base class still holds.
    ~ShellMenus() override {
        commands.reset();
        delegate.reset();
        registry.reset();
    }

    // Compares texts without the mnemonic mark, so tests need not know which letter is underlined.
    // The text has to match the current interface language exactly. A miss records a failure with
    // the text and returns null, and most callers use the result straight away.
    QAction* item(QMenu* menu, const QString& text) const {
        for (QAction* action : menu->actions()) {
            if (withoutMnemonic(action->text()) == text)
                return action;
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    // The labels are read as UTF-8 because some of them end in an ellipsis character.
    QAction* file(const char* text) const {
        return item(commands->fileMenu(), QString::fromUtf8(text));
    }
    QAction* dashboard(const char* text) const {
        return item(commands->dashboardMenu(), QString::fromUtf8(text));
    }
    // Only looks a window up and does not open it. One that does not exist yet counts as not
    // shown.
    bool shown(const QString& id) const {
        const QWidget* window = registry->window(id);
        return window && window->isVisible();
    }
    // The assistant window, active, with the conversation c1 selected.
    QWidget* activeAssistant() {
        model->setSelected(QStringLiteral("c1"));
        QWidget* window = registry->open(WindowRegistry::assistant);
        // Shortcuts and keyboard focus depend on the active window, so it is made active here and
        // not left to the desktop.
        QApplication::setActiveWindow(window);
        return window;
    }
    // The engine accepts the question as job j1 and nothing reports that job as finished, so the
    // model stays busy after send() returns. The assertion leaves only this helper, not the test
    // that called it.
    void makeBusy() {
        engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
        model->setQuestion(QStringLiteral("What changed?"));
        QCoro::waitFor(model->send());
        ASSERT_TRUE(model->busy());
    }

    AppContext context;
    std::unique_ptr<WindowRegistry> registry;
    std::unique_ptr<ApplicationDelegate> delegate;
    std::unique_ptr<AppCommands> commands;
};

// The order matters to the tests: c2 is the last conversation, the one at which moving forward
// stops.
const QJsonArray two = {entry(QStringLiteral("c1"), QStringLiteral("One")),
                        entry(QStringLiteral("c2"), QStringLiteral("Two"))};

TEST_F(ShellMenus, ConversationItemsFollowTheListTheSelectionAndBusy) {
    struct Row {
        const char* state;
        bool newConversation, deleteConversation, previous, next;
    };
    // Pairing and the dashboard's overview are expected to be enabled in every row, busy or not,
    // so they have no column of their own.
    const auto expect = [this](const Row& row) {
        EXPECT_EQ(file("New Conversation")->isEnabled(), row.newConversation) << row.state;
        EXPECT_EQ(file("Delete Conversation…")->isEnabled(), row.deleteConversation) << row.state;
        EXPECT_EQ(file("Previous Conversation")->isEnabled(), row.previous) << row.state;
        EXPECT_EQ(file("Next Conversation")->isEnabled(), row.next) << row.state;
        EXPECT_TRUE(file("Pair this machine…")->isEnabled()) << row.state;
        EXPECT_TRUE(dashboard("Overview")->isEnabled()) << row.state;
    };
    // With an empty list a new conversation can still be started, but there is nothing to delete
    // or move to.
    expect({"nothing listed", true, false, false, false});
    connect(two);
    // Cleared by hand, so the row does not depend on what connecting selects.
    model->setSelected(std::nullopt);
    expect({"listed, none selected", true, false, true, true});
    model->setSelected(QStringLiteral("c2"));
    // c2 is the last conversation, yet Next stays enabled; it simply does not move any further.
    expect({"one selected", true, true, true, true});
    makeBusy();
    // c2 was selected and the list is still there, so it is the running question alone that turns
    // all four items off.
    expect({"busy", false, false, false, false});
}

TEST_F(ShellMenus, ConversationItemsActOnTheModelAndOpenTheAssistantOnlyWhenAsked) {
    connect(two);
    model->setSelected(std::nullopt);
    file("Previous Conversation")->trigger();
    EXPECT_EQ(model->selected(), QStringLiteral("c2")) << "no selection: the last";
    file("Next Conversation")->trigger();
    EXPECT_EQ(model->selected(), QStringLiteral("c2")) << "stays at the end";
    // Moving through the list changes the selection but opens no window, unlike the delete item
    // below.
    EXPECT_FALSE(shown(WindowRegistry::assistant));

    file("Delete Conversation…")->trigger();
    EXPECT_EQ(model->deleting(), QStringLiteral("c2"));
    EXPECT_EQ(model->conversations().size(), 2) << "only marked; the window asks first";
    EXPECT_TRUE(shown(WindowRegistry::assistant));

    // A new conversation is an empty selection until a question is sent, so nothing is added to
    // the list here.
    file("New Conversation")->trigger();
    EXPECT_EQ(model->selected(), std::nullopt);
    file("Pair this machine…")->trigger();
    EXPECT_TRUE(shown(WindowRegistry::pairing));
}

TEST_F(ShellMenus, DashboardItemsFollowTheDashboardState) {
    // No dashboard reply has arrived yet, so starting the server is off while rebuilding the pages
    // is already possible.
    EXPECT_FALSE(dashboard("Start Server")->isEnabled()) << "nothing known yet";
    EXPECT_TRUE(dashboard("Rebuild Pages")->isEnabled());
    EXPECT_FALSE(dashboard("Back")->isEnabled());
    EXPECT_FALSE(dashboard("Forward")->isEnabled());
    EXPECT_FALSE(dashboard("Open in Browser")->isEnabled()) << "no page shown";

    // A stopped server together with saved pages is the state that enables Start Server. The reply
    // is scripted first because Reload fetches it.
    engine.answer(QStringLiteral("dashboard"),
                  QJsonObject{{QStringLiteral("server"), QStringLiteral("stopped")},
                              {QStringLiteral("files"), workspace + "/dashboard/index.html"}});
    dashboard("Reload")->trigger();
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("dashboard")).size(), 1);
    EXPECT_TRUE(dashboard("Start Server")->isEnabled()) << "saved pages, free port";

    // Holding the reply keeps the action running, so the items can be read while they are off.
    engine.hold(QStringLiteral("serve"));
    dashboard("Start Server")->trigger();
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("serve")).size(), 1);
    EXPECT_FALSE(dashboard("Start Server")->isEnabled()) << "an action runs";
    EXPECT_FALSE(dashboard("Rebuild Pages")->isEnabled()) << "an action runs";
    engine.release();
    // The released reply is handled in the event loop; only after that do the dashboard actions
    // come back on.
    settle();
    EXPECT_TRUE(dashboard("Rebuild Pages")->isEnabled());

    dashboard("Rebuild Pages")->trigger();
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("build")).size(), 1);
    dashboard("Overview")->trigger();
    EXPECT_TRUE(shown(WindowRegistry::dashboard));
}

TEST_F(ShellMenus, EveryWindowShowsTheMenusInTheInterfaceLanguage) {
    auto* assistant = qobject_cast<QMainWindow*>(registry->open(WindowRegistry::assistant));
    auto* pairing = qobject_cast<QMainWindow*>(registry->open(WindowRegistry::pairing));
    const auto titles = [](QMainWindow* window) {
        QStringList texts;
        for (const QAction* action : window->menuBar()->actions())
            texts.append(withoutMnemonic(action->text()));
        return texts;
    };
    EXPECT_EQ(titles(assistant), (QStringList{QStringLiteral("File"), QStringLiteral("Dashboard"),
                                              QStringLiteral("Window"), QStringLiteral("Help")}));
    // Both windows were open before the switch. English was read in one and Russian is read in the
    // other, so an open window has to change its titles in place.
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(titles(pairing), (QStringList{QStringLiteral("Файл"), QStringLiteral("Дашборд"),
                                            QStringLiteral("Окно"), QStringLiteral("Справка")}));
    // A missing text already fails inside item(), which names what it looked for.
    EXPECT_NE(item(commands->fileMenu(), QStringLiteral("Новая беседа")), nullptr);
    EXPECT_NE(item(commands->dashboardMenu(), QStringLiteral("Пересобрать страницы")), nullptr);
}

// Alt and a letter reach every title and item, in either language; F10 opens the first menu.
TEST_F(ShellMenus, EveryTitleAndItemHasItsOwnLetterInBothLanguages) {
    auto* window = qobject_cast<QMainWindow*>(registry->open(WindowRegistry::assistant));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The underlined letters of the texts, each lower-cased; empty for a text without one.
    const auto letters = [](const QStringList& texts) {
        QStringList found;
        for (const QString& text : texts) {
            const QString plain = withoutMnemonic(text);
            const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            // Exactly one mark counts: "&File" gives position 0 and the letter "f", while a text
            // with none or with two gives an empty string and fails the check below.
            found.append(at < 0 || text.count(QRegularExpression(QStringLiteral("&[^&]"))) != 1
                             ? QString()
                             : text.mid(at + 1, 1).toLower());
            EXPECT_FALSE(plain.isEmpty());
        }
        return found;
    };
    const auto expectMarked = [&letters](const QStringList& texts, const char* where) {
        const QStringList found = letters(texts);
        EXPECT_FALSE(found.contains(QString())) << where << ": " << texts.join(u'|').toStdString();
        // A set drops repeated letters, so f, d, f would leave two out of three and fail.
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()).size(), found.size())
            << where << ": " << texts.join(u'|').toStdString();
    };
    // The letters belong to the translated texts, so each language has to be checked on its own.
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::russian}) {
        model->setLanguage(language);
        QStringList titles;
        for (const QAction* action : window->menuBar()->actions())
            titles.append(action->text());
        expectMarked(titles, "menu bar");
        for (QMenu* menu : commands->menus()) {
            QStringList items;
            for (const QAction* action : menu->actions()) {
                // Separators and hidden items cannot be chosen, so they need no letter and may not
                // take one from the others.
                if (!action->isSeparator() && action->isVisible())
                    items.append(action->text());
            }
            expectMarked(items, "menu");
        }
    }

    // Alt+F below is the letter of the English title, so the language has to be English again.
    model->setLanguage(AppLanguage::english);
    // This is the menu in the window's own bar, not the one the commands own; the keys open this
    // one.
    QMenu* file = window->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    file->close();
    // The menu has to be seen closed first, or the wait after F10 could be met by the menu Alt+F
    // had opened.
    ASSERT_TRUE(QTest::qWaitFor([file] { return !file->isVisible(); }));
    QTest::keyClick(window, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    file->close();
}

// Each window's menu bar holds menus of its own, over the same items, so that a screen reader
// finds them in that window; F10 opens the first menu of the window it is pressed in.
TEST_F(ShellMenus, EachWindowHasMenusOfItsOwnOverTheSameItems) {
    const QStringList ids{WindowRegistry::dashboard, WindowRegistry::assistant,
                          WindowRegistry::settings};
    // Kept across all the windows, so a menu that two of them shared would be caught at the
    // second.
    QSet<QMenu*> seen;
    for (const QString& id : ids) {
        auto* window = qobject_cast<QMainWindow*>(registry->open(id));
        ASSERT_NE(window, nullptr) << id.toStdString();
        const QList<QAction*> titles = window->menuBar()->actions();
        // Asserted because the loop uses the same index for the commands' menus.
        ASSERT_EQ(titles.size(), commands->menus().size()) << id.toStdString();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QMenu* own = titles[i]->menu();
            ASSERT_NE(own, nullptr);
            EXPECT_FALSE(seen.contains(own)) << id.toStdString() << ": a menu of another window";
            seen.insert(own);
            EXPECT_EQ(own->window(), own) << "a menu is a popup of its own";
            EXPECT_EQ(own->parentWidget(), window->menuBar()) << id.toStdString();
            // The lists hold pointers, so this asks for the very same actions and not for equal
            // copies. A state or text set on an item therefore shows in every window.
            EXPECT_EQ(own->actions(), commands->menus()[i]->actions()) << id.toStdString();
        }
    }
    model->setLanguage(AppLanguage::russian);
    auto* settings = qobject_cast<QMainWindow*>(registry->window(WindowRegistry::settings));
    // The title belongs to the window's own menu, so it has to follow the language separately from
    // the shared items.
    EXPECT_EQ(withoutMnemonic(settings->menuBar()->actions().value(0)->text()),
              QStringLiteral("Файл"));

    // Opened again to bring it forward, because the settings window was the last one opened.
    auto* assistant = qobject_cast<QMainWindow*>(registry->open(WindowRegistry::assistant));
    ASSERT_TRUE(QTest::qWaitForWindowActive(assistant));
    QMenu* file = assistant->menuBar()->actions().value(0)->menu();
    QTest::keyClick(assistant, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    for (const QString& id : ids) {
        // Of all the menus in the three windows only the assistant's first may be open, so F10
        // must not reach the same menu of another window.
        for (const QAction* title : registry->window(id)->findChild<QMenuBar*>()->actions())
            EXPECT_EQ(title->menu()->isVisible(), title->menu() == file) << id.toStdString();
    }
    file->close();
}

// A refresh that changes nothing touches no item and no title: each change lays out every
// window's menu bar again, and refreshes come many times while a page loads.
TEST_F(ShellMenus, ARefreshThatChangesNothingLeavesEveryItemAlone) {
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::pair<QAction*, std::unique_ptr<QSignalSpy>>> spies;
    for (QMenu* menu : commands->menus()) {
        QList<QAction*> actions = menu->actions();
        // The menu's own action carries its title, so changes to the titles are counted together
        // with those to the items.
        actions.append(menu->menuAction());
        for (QAction* action : actions)
            spies.emplace_back(action, std::make_unique<QSignalSpy>(action, &QAction::changed));
    }
    // The signal is sent although nothing about the model has changed, which makes the menus
    // refresh over the same state.
    emit model->busyChanged();
    for (const auto& [action, spy] : spies)
        EXPECT_EQ(spy->count(), 0) << action->text().toStdString();
}

TEST_F(ShellMenus, ShortcutsOpenTheirWindowsAndTheDelegateCanOpenWindows) {
    EXPECT_TRUE(delegate->canOpenWindows());
    QAction* assistant = item(commands->windowMenu(), QStringLiteral("Assistant"));
    EXPECT_EQ(assistant->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    EXPECT_EQ(item(commands->windowMenu(), QStringLiteral("Dashboard"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(file("Quit Project Tarnwick")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(file("New Conversation")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // The keys a Linux desktop lets through: Ctrl+Alt+arrows switch workspaces there.
    EXPECT_EQ(file("Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(file("Previous Conversation")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    EXPECT_EQ(file("Next Conversation")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    // Back and forward also answer the keys a browser here uses.
    EXPECT_EQ(dashboard("Back")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                                   QKeySequence(Qt::ALT | Qt::Key_Left)}));
    EXPECT_EQ(dashboard("Forward")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                                   QKeySequence(Qt::ALT | Qt::Key_Right)}));
    // The keys were only compared above; triggering the actions shows that they also open their
    // windows.
    assistant->trigger();
    EXPECT_TRUE(shown(WindowRegistry::assistant));
    file("Settings…")->trigger();
    EXPECT_TRUE(shown(WindowRegistry::settings));
}

TEST_F(ShellMenus, ContentKeepsItsMinimumSizeBelowTheMenusAndToolbar) {
    // These sizes are for the content alone, so the menu bar and a toolbar have to be added to
    // them and not taken out of them.
    const QList<QPair<QString, QSize>> minimums{{WindowRegistry::assistant, {900, 620}},
                                                {WindowRegistry::pairing, {480, 440}},
                                                {WindowRegistry::secret, {520, 460}}};
    for (const auto& [id, minimum] : minimums) {
        auto* window = qobject_cast<QMainWindow*>(registry->open(id));
        ASSERT_NE(window, nullptr) << id.toStdString();
        ASSERT_TRUE(window->menuBar()->isVisibleTo(window)) << id.toStdString();
        // Asks for far less than allowed, so the window ends up at the smallest size it accepts.
        window->resize(1, 1);
        // Lets the resize and the layout take effect before the content is measured.
        QApplication::processEvents();
        const QSize content = window->centralWidget()->size();
        EXPECT_GE(content.width(), minimum.width()) << id.toStdString();
        EXPECT_GE(content.height(), minimum.height()) << id.toStdString();
        EXPECT_GT(window->height(), minimum.height()) << "the menu bar comes on top";
    }
}

TEST_F(ShellMenus, CtrlDeleteDeletesTheNextWordInAFieldAndAsksOnlyElsewhere) {
    connect(two);
    QWidget* window = activeAssistant();
    auto* view = window->findChild<AssistantView*>();
    ASSERT_NE(view, nullptr);
    QuestionField* field = view->composer()->field();
    // With the cursor at the start, the key removes "What" and the space after it and leaves
    // "changed today?".
    field->setText(QStringLiteral("What changed today?"));
    field->moveCursor(QTextCursor::Start);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());

    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("changed today?"));
    EXPECT_EQ(model->deleting(), std::nullopt) << "the field had the key";

    // With the focus out of the field, the same key reaches the menu's shortcut, which marks the
    // selected conversation c1 for deletion.
    field->clearFocus();
    window->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(model->deleting(), QStringLiteral("c1"));
    // The second press must not have edited the text as well.
    EXPECT_EQ(field->text(), QStringLiteral("changed today?"));
}

// What the toolbar's buttons do is also in the menus, with their keys.
TEST_F(ShellMenus, EveryToolbarActionIsAlsoAMenuItem) {
    auto* view = registry->open(WindowRegistry::assistant)->findChild<AssistantView*>();
    ASSERT_NE(view, nullptr);
    QStringList items;
    for (const QMenu* menu : commands->menus()) {
        // Both sides are compared in lower case, since the toolbar may write the same words with
        // other capitals.
        for (const QAction* action : menu->actions())
            items.append(withoutMnemonic(action->text()).toLower());
    }
    for (const QAction* action : view->toolbar()->actions()) {
        EXPECT_TRUE(items.contains(action->text().toLower())) << action->text().toStdString();
    }
    connect(two);
    model->setSelected(QStringLiteral("c1"));
    // The model has to be connecting as soon as the trigger returns, because no event is processed
    // before the check.
    file("Refresh")->trigger();
    EXPECT_TRUE(model->connecting());
}

// Ctrl+N starts a new conversation from wherever the focus is, the question field too, and
// leaves the focus there for the question.
TEST_F(ShellMenus, CtrlNStartsANewConversationReadyForTheQuestion) {
    connect(two);
    QWidget* window = activeAssistant();
    auto* view = window->findChild<AssistantView*>();
    ASSERT_NE(view, nullptr);
    QuestionField* field = view->composer()->field();
    // One place takes typed text and the other is a link in the sidebar, so the shortcut is tried
    // where a field might keep the key and where the focus has to move.
    const QList<QWidget*> places{field, view->sidebar()->settingsLink()};
    for (QWidget* focus : places) {
        // Selected again in each round, because the shortcut has just cleared the selection and
        // the check would pass without it.
        model->setSelected(QStringLiteral("c1"));
        focus->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(focus->hasFocus());
        QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(model->selected(), std::nullopt) << focus->objectName().toStdString();
        EXPECT_TRUE(field->hasFocus()) << focus->objectName().toStdString();
    }
}

} // namespace
} // namespace tarnwick
