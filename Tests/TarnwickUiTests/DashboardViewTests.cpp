/*
 * Runs the dashboard window against engine replies chosen by each test and checks what a person
 * would see: the stacked page, banner, toolbar, titles and load card. A test scripts a reply, has
 * the model ask for it, lets the event loop settle and then reads the view's widgets, while a real
 * web view loads the real pages the reply names. The saved and served pages are shared by the
 * whole first suite; engine, model, web controller and view are new for each test. The last test
 * swaps the scripted engine for a model that runs the engine test double.
 */
#include "DashboardPages.h"
#include "EngineDouble.h"
#include "ModelFixture.h"
#include "TabWalk.h"
#include "WebTestSupport.h"

#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/DashboardPanels.h"
#include "TarnwickApp/Dashboard/DashboardToolbar.h"
#include "TarnwickApp/Dashboard/DashboardView.h"
#include "TarnwickApp/Dashboard/LoadFailureCard.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Dashboard/WebViewHost.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Shell/DashboardCommands.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Given in UTC. The tests get the expected wording from model->when rather than from fixed text,
// so it follows the model's own formatting of the time.
const QString builtAt = QStringLiteral("2024-03-05T14:07:09Z");

// The values are the indexes of the view's stacked content, 0 to 3, and page() is compared with
// them directly, so their order must match the order in which the view adds its pages.
enum Page { pagesPage, checkingPage, notBuiltPage, unavailablePage };

// What a person reads in a label that shows rendered text.
QString shown(const WrappingLabel* label) {
    // Rendered text breaks lines with U+2028. Turning it into a newline lets a test split a
    // banner's detail into its lines, as the failed server start does below.
    return label->spokenText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// The dashboard window on a scripted engine whose replies name the engine test double's real
// served and saved pages.
class DashboardViewTest : public ModelFixture {
protected:
    // Runs before the first fixture object is constructed, which the constructor relies on when it
    // reads pages->workspace().
    static void SetUpTestSuite() { pages = new DashboardPages(); }
    static void TearDownTestSuite() { delete pages; }

    DashboardViewTest() {
        makeModel({{QStringLiteral("executable"), QStringLiteral("/opt/tarnwick/engine")},
                   {QStringLiteral("workspace"), pages->workspace()}});
        // Both replies are scripted before a view exists, so the first look that makeView sets off
        // finds a ready engine with saved pages and a stopped server.
        engine.answer(QStringLiteral("status"), readyStatus());
        engine.answer(QStringLiteral("dashboard"), files());
    }

    // Each test calls this itself instead of the constructor, so that it can first hold a reply,
    // connect to a signal or build the menu over a controller that has no view yet.
    void makeView() {
        AppContext context;
        context.model = model.get();
        context.web = &web;
        view = std::make_unique<DashboardView>(context);
        view->resize(1000, 700);
        view->show();
        settle();
    }

    // The server state is inserted last, so it replaces a `server` entry that `more` might carry.
    // Used alone it names no pages, which the view shows as nothing built.
    static QJsonObject reply(const QString& server, QJsonObject more = {}) {
        more.insert(QStringLiteral("server"), server);
        return more;
    }
    // The engine names saved pages by a local path, not by a file URL, hence toLocalFile.
    static QJsonObject files(const QString& server = QStringLiteral("stopped"),
                             QJsonObject more = {}) {
        more.insert(QStringLiteral("files"), pages->saved().base().toLocalFile());
        return reply(server, more);
    }
    // Builds on files(), so a live reply has three entries: server "verified", files with the
    // saved path and url with the served address. The view must prefer the served pages although
    // saved ones are named too.
    static QJsonObject live(QJsonObject more = {}) {
        more.insert(QStringLiteral("url"), pages->live().base().toString());
        return files(QStringLiteral("verified"), more);
    }

    // Takes a reply object or a BridgeError alike. Waiting for the refresh brings the outcome into
    // the model; settling then lets the view catch up, so a test can check its widgets on the next
    // line.
    void dashboard(const FakeEngine::Outcome& outcome) {
        engine.answer(QStringLiteral("dashboard"), outcome);
        QCoro::waitFor(model->refreshDashboard());
        settle();
    }

    int page() const { return view->content()->currentIndex(); }
    QString bannerTitle() const { return shown(view->banner()->titleLabel()); }
    QString bannerDetail() const { return shown(view->banner()->detailLabel()); }
    // Waits until the pages the view handed to the web view have loaded.
    void waitForPages() {
        // "Not loading" is also true before the first load has begun, so the address must be set
        // as well. A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !web.isLoading() && !web.page()->url().isEmpty(); }, pageWaitMs));
        // A script's round trip through the page, so that messages the page sent earlier have been
        // handled before the test starts counting loads.
        evaluated(web.page(), QStringLiteral("1"));
    }

    static inline DashboardPages* pages = nullptr;
    WebController web;
    // Declared after web so that it is destroyed first: the view holds a pointer to the
    // controller, and to the model of the base class, which goes later still.
    std::unique_ptr<DashboardView> view;
};

// One reply and what the window must show for it. With bannerShown false, the tone, text and
// button fields are not checked. A title or detail left as QString() claims nothing, since any
// text contains the empty string.
struct BannerCase {
    const char* name;
    QJsonObject reply;
    bool bannerShown;
    Tone tone;
    QString titleContains;
    QString detailContains;
    QString serverButton;
    bool serverEnabled;
    QString subtitle;
};

TEST_F(DashboardViewTest, EachModeShowsItsBannerTitleAndToolbar) {
    makeView();
    const QString march = model->when(QDateTime::fromString(builtAt, Qt::ISODate));
    const QString stopped = QStringLiteral("stopped");
    const QString always = QStringLiteral("always_on");
    // One view goes through the rows in order, so a row also checks that the row before it left
    // nothing behind: the live row must hide the warning banner of the held port.
    const BannerCase cases[] = {
        {"saved pages without a build time", files(), true, Tone::neutral,
         QStringLiteral("these are the saved pages."), QStringLiteral("Reading works as usual"),
         QStringLiteral("Start server"), true, QStringLiteral("Saved pages")},
        {"saved pages with a build time", files(stopped, {{QStringLiteral("built_at"), builtAt}}),
         true, Tone::neutral, QStringLiteral("saved pages from ") + march, QString(),
         QStringLiteral("Start server"), true, QStringLiteral("Saved pages · ") + march},
        {"saved pages, server always on", files(stopped, {{always, true}}), true, Tone::neutral,
         QString(), QString(), QStringLiteral("Restart server"), true,
         QStringLiteral("Saved pages")},
        {"saved pages, port held elsewhere", files(QStringLiteral("other-workspace")), true,
         Tone::warning, QString(), QStringLiteral("The dashboard port is held by another server"),
         QStringLiteral("Start server"), false, QStringLiteral("Saved pages")},
        {"live pages", live(), false, Tone::neutral, QString(), QString(), QString(), false,
         QStringLiteral("Live")},
        {"nothing built", reply(stopped), false, Tone::neutral, QString(), QString(), QString(),
         false, QString()},
    };
    for (const BannerCase& c : cases) {
        dashboard(c.reply);
        // Live pages have no banner but a subtitle, so they count as pages; the last row has
        // neither, so the not-built page is expected and Overview and Open in Browser must be off.
        const bool hasPages = c.bannerShown || !c.subtitle.isEmpty();
        EXPECT_EQ(page(), hasPages ? pagesPage : notBuiltPage) << c.name;
        EXPECT_EQ(view->banner()->isVisible(), c.bannerShown) << c.name;
        EXPECT_EQ(view->subtitle(), c.subtitle) << c.name;
        EXPECT_EQ(view->toolbar()->overview()->isEnabled(), hasPages) << c.name;
        EXPECT_EQ(view->toolbar()->openInBrowser()->isEnabled(), hasPages) << c.name;
        EXPECT_TRUE(view->toolbar()->reload()->isEnabled()) << c.name;
        if (!c.bannerShown)
            continue;
        EXPECT_EQ(view->banner()->tone(), c.tone) << c.name;
        EXPECT_TRUE(bannerTitle().contains(c.titleContains)) << c.name;
        EXPECT_TRUE(bannerDetail().contains(c.detailContains)) << c.name;
        EXPECT_EQ(view->serverButton()->text(), c.serverButton) << c.name;
        EXPECT_EQ(view->serverButton()->isEnabled(), c.serverEnabled) << c.name;
    }
}

// Every toolbar button a person can press is a stop of Tab, ringed, and the window opens on
// the first of them, ringed too, so that coming back to the window shows where the keyboard is.
TEST_F(DashboardViewTest, EveryToolbarButtonIsAStopWithItsRing) {
    makeView();
    // Without an active window QApplication::focusWidget() is null, and the key presses below
    // would have no target.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Reload shows once the page has loaded.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !view->toolbar()->reloadShowsProgress(); }, 60'000));
    const QList<QToolButton*> buttons = pressableButtons(*view->toolbar());
    QStringList names;
    for (const QToolButton* button : buttons)
        names.append(button->text());
    // Overview, Reload, Open in Browser and Assistant; Back and Forward wait for a history.
    ASSERT_EQ(buttons.size(), 4) << names.join(u'|').toStdString();
    QWidget* first = view->focusWidget();
    ASSERT_TRUE(buttons.contains(first));
    EXPECT_TRUE(showsFocusRing(first));

    // Tab and Shift+Tab from there, within the toolbar: past its end the page takes the keys.
    QList<TabStop> stops;
    // The check above asks just that the focus starts on one of the buttons, so Shift+Tab covers
    // those that may come before it. Each direction starts again from the same button.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        focusFromKeyboard(first);
        // Ten steps are more than the four buttons need; the bound ends a walk that would circle
        // inside the toolbar.
        for (int step = 0; step < 10; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* stop = QApplication::focusWidget();
            if (!view->toolbar()->isAncestorOf(stop))
                break;
            // The ring is noted while the button has the focus, because the next key moves it on.
            stops.append({stop, showsFocusRing(stop)});
        }
    }
    for (QToolButton* button : buttons) {
        if (button == first)
            continue;
        const auto reached = std::find_if(
            stops.begin(), stops.end(), [button](const TabStop& s) { return s.widget == button; });
        ASSERT_NE(reached, stops.end()) << button->text().toStdString();
        EXPECT_TRUE(reached->ringed) << button->text().toStdString();
    }
}

TEST_F(DashboardViewTest, CheckingShowsProgressAndOnlyReload) {
    // The application is already active, so only the window's own look at the state is held.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    engine.hold(QStringLiteral("dashboard"));
    // The web view is made once the window is on screen, without waiting for the engine.
    bool madeOnScreen = false;
    // Connected before makeView so that the signal is not missed. `view` is still null while the
    // DashboardView constructor runs, so a web view made that early would leave madeOnScreen
    // false.
    QObject::connect(&web, &WebController::viewCreated, &web, [this, &madeOnScreen] {
        madeOnScreen = view && view->windowHandle() && view->windowHandle()->isExposed();
    });
    makeView();
    // The dashboard reply is still held here, so this passes only if the web view is made without
    // it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return web.prepared(); }));
    EXPECT_TRUE(madeOnScreen);
    EXPECT_EQ(web.view()->parentWidget(), view->webHost());
    EXPECT_EQ(page(), checkingPage);
    EXPECT_EQ(view->checking()->label()->text(), QStringLiteral("Opening the dashboard…"));
    EXPECT_FALSE(view->banner()->isVisible());
    EXPECT_FALSE(view->toolbar()->overview()->isEnabled());
    EXPECT_FALSE(view->toolbar()->openInBrowser()->isEnabled());
    EXPECT_TRUE(view->toolbar()->reload()->isEnabled());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Project Tarnwick"));
    engine.release();
    settle();
    EXPECT_EQ(page(), pagesPage);
}

TEST_F(DashboardViewTest, ServerWorkAndFailuresInTheBanner) {
    makeView();
    dashboard(live());
    EXPECT_FALSE(view->banner()->isVisible());

    // A rebuild under way, then failing: the live banner follows.
    engine.hold(QStringLiteral("build"));
    engine.answer(QStringLiteral("build"), BridgeError::timeout());
    // Not awaited yet: the reply is held, and the test looks at the banner in the middle of the
    // build. The task is kept and awaited after the release, so the failure has reached the model
    // before the next checks.
    auto building = model->dashboardAction(QStringLiteral("build"), Model::buildTimeout);
    settle();
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_EQ(bannerTitle(), QStringLiteral("Rebuild Pages"));
    EXPECT_EQ(view->banner()->tone(), Tone::neutral);
    EXPECT_TRUE(view->bannerProgress()->isVisible());
    EXPECT_FALSE(view->serverButton()->isVisible());
    engine.release();
    QCoro::waitFor(std::move(building));
    settle();
    EXPECT_EQ(view->banner()->tone(), Tone::negative);
    EXPECT_EQ(bannerTitle(), model->message(QStringLiteral("backend-timeout"), {}));
    EXPECT_FALSE(view->bannerProgress()->isVisible());

    // Saved pages: a failed start is the banner's second line; the button starts the server.
    dashboard(files());
    engine.answer(QStringLiteral("serve"), BridgeError::timeout());
    QTest::mouseClick(view->serverButton(), Qt::LeftButton);
    settle();
    const QStringList lines = bannerDetail().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(1).contains(model->message(QStringLiteral("backend-timeout"), {})));
    engine.answer(QStringLiteral("serve"), live());
    QTest::mouseClick(view->serverButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("serve")).size(), 2);
    // The scripted dashboard reply still says stopped, so the change to live must come from the
    // reply to serve itself.
    EXPECT_EQ(view->subtitle(), QStringLiteral("Live"));
    EXPECT_FALSE(view->banner()->isVisible());
}

// A reply without pages leads to the build panel whatever the server state is; a port held by
// others just adds a notice. The build fails here on purpose, to show that the button comes back
// for another try.
TEST_F(DashboardViewTest, NotBuiltOffersTheBuild) {
    makeView();
    dashboard(reply(QStringLiteral("other-account")));
    NotBuiltPanel* panel = view->notBuilt();
    EXPECT_EQ(page(), notBuiltPage);
    EXPECT_EQ(panel->title()->text(), QStringLiteral("This workspace has no dashboard yet"));
    EXPECT_TRUE(panel->portBusy()->isVisible());
    EXPECT_FALSE(panel->failure()->isVisible());

    engine.hold(QStringLiteral("build"));
    engine.answer(QStringLiteral("build"), BridgeError::backend(QStringLiteral("build-failed")));
    QTest::mouseClick(panel->buildButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(panel->buildButton()->isEnabled());
    EXPECT_TRUE(panel->progress()->isVisible());
    engine.release();
    settle();
    EXPECT_TRUE(panel->buildButton()->isEnabled());
    EXPECT_FALSE(panel->progress()->isVisible());
    EXPECT_TRUE(panel->failure()->isVisible());
    EXPECT_FALSE(shown(panel->failure()).isEmpty());

    dashboard(reply(QStringLiteral("stopped")));
    EXPECT_FALSE(panel->portBusy()->isVisible());
}

TEST_F(DashboardViewTest, UnavailableNamesTheCauseAndItsWayOut) {
    makeView();
    struct Case {
        BridgeError error;
        QString title;
        bool guide;
    };
    const Case cases[] = {
        {BridgeError::missing(QStringLiteral("/opt/tarnwick/engine")),
         QStringLiteral("Tarnwick is not installed yet"), true},
        {BridgeError::backend(QStringLiteral("unknown-workspace")),
         QStringLiteral("This folder is not a workspace yet"), false},
        {BridgeError::timeout(), QStringLiteral("The dashboard cannot be opened"), false},
    };
    for (const Case& c : cases) {
        dashboard(c.error);
        UnavailablePanel* panel = view->unavailable();
        EXPECT_EQ(page(), unavailablePage);
        EXPECT_EQ(panel->title()->text(), c.title);
        EXPECT_EQ(panel->guideButton()->isVisible(), c.guide) << c.title.toStdString();
        EXPECT_TRUE(panel->failure()->isVisible());
        EXPECT_TRUE(panel->retryButton()->isVisible());
        EXPECT_TRUE(panel->settingsButton()->isVisible());
    }
    // The script changes without a refresh, so the saved pages can appear only if the Retry button
    // itself asks the engine again.
    engine.answer(QStringLiteral("dashboard"), files());
    QTest::mouseClick(view->unavailable()->retryButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page(), pagesPage);
}

TEST_F(DashboardViewTest, TitleFollowsThePageAndTheCardItsFailure) {
    makeView();
    const LoadCounter loads(web.page());
    dashboard(files());
    ASSERT_TRUE(loads.waitForEnded(1));
    // The window title joins the page's own title, "Tarnwick: Overview", with the view's subtitle,
    // "Saved pages".
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return view->windowTitle() == QStringLiteral("Tarnwick: Overview — Saved pages");
        },
        pageWaitMs))
        << view->windowTitle().toStdString();
    EXPECT_FALSE(view->loadFailure()->isVisible());

    // A served page that does not answer: the card, its Reload, and a fresh look at the state.
    const int asked = engine.calls(QStringLiteral("dashboard")).size();
    // Written out by hand because live() would name the server that does answer.
    dashboard(QJsonObject{{QStringLiteral("server"), QStringLiteral("verified")},
                          {QStringLiteral("url"), DashboardPages::deadLive().base().toString()}});
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->loadFailure()->isVisible(); }, pageWaitMs));
    EXPECT_EQ(view->loadFailure()->titleLabel()->text(), QStringLiteral("The page did not load"));
    EXPECT_FALSE(view->loadFailure()->messageLabel()->text().isEmpty());
    settle();
    // One question is the refresh in dashboard() above; at least one more must come from the view
    // after the served page failed.
    EXPECT_GE(engine.calls(QStringLiteral("dashboard")).size(), asked + 2);
    QTest::mouseClick(view->loadFailure()->reloadButton(), Qt::LeftButton);
    // Checked with no wait in between: the press itself must take the card away, whatever the new
    // load comes to.
    EXPECT_FALSE(view->loadFailure()->isVisible());
}

TEST_F(DashboardViewTest, ANewBuildTimeReloadsTheShownPages) {
    makeView();
    // The first load must be over, or the counter made next would count it as a reload.
    waitForPages();
    const LoadCounter loads(web.page());
    // Learning a build time where none was known is not a new build. The change from March 5 to
    // March 6 below is one, and must cause exactly one load.
    dashboard(files(QStringLiteral("stopped"), {{QStringLiteral("built_at"), builtAt}}));
    QTest::qWait(300);
    EXPECT_EQ(loads.started(), 0) << "from no build time to one";
    dashboard(files(QStringLiteral("stopped"),
                    {{QStringLiteral("built_at"), QStringLiteral("2024-03-06T09:00:00Z")}}));
    ASSERT_TRUE(loads.waitForEnded(1));
    QTest::qWait(300);
    EXPECT_EQ(loads.started(), 1);
}

TEST_F(DashboardViewTest, LanguageChangeReloadsButAnAdoptedPageLanguageDoesNot) {
    makeView();
    waitForPages();
    const LoadCounter loads(web.page());
    // The seed rises when the application imposes its language on the page. Choosing Russian
    // raises it by one and reloads; adopting the page's own choice must leave it alone.
    const int seed = model->localeSeed();

    model->setLanguage(AppLanguage::russian);
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_EQ(model->localeSeed(), seed + 1);
    EXPECT_EQ(evaluated(web.page(), QStringLiteral("document.documentElement.lang")).toString(),
              QStringLiteral("ru"));
    EXPECT_EQ(view->toolbar()->reload()->text(), QStringLiteral("Перезагрузить"));

    // The person picks English on the page itself: the application follows without a reload.
    evaluated(web.page(), QStringLiteral("choose('en')"));
    ASSERT_TRUE(loads.waitForEnded(2));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return model->language() == AppLanguage::english; }, pageWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(model->localeSeed(), seed + 1);
    // The first load came from the application's change, the second from the page, which reloads
    // itself when its language is chosen. A third would mean that the application answered the
    // adopted language with a reload.
    EXPECT_EQ(loads.started(), 2);
}

TEST_F(DashboardViewTest, ActivatingTheApplicationAsksForTheStateOnlyWhileShown) {
    makeView();
    const int asked = engine.calls(QStringLiteral("dashboard")).size();
    // Emitted by hand, so the test does not depend on the desktop really switching applications.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("dashboard")).size(), asked + 1);

    // The window closed: the change rules rest.
    view->hide();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("dashboard")).size(), asked + 1);
}

// A page dialog open while the dashboard turns to a panel and its window is closed: the answer
// reaches the page, and the page shown again is the one the person left, not loaded anew.
TEST_F(DashboardViewTest, APageDialogOutlivesAPanelAndAClosedWindow) {
    makeView();
    waitForPages();
    // A mark on the window object goes away with its document, so finding it at the end shows that
    // the page was neither reloaded nor discarded.
    evaluated(web.page(), QStringLiteral("window.kept = 'kept'"));
    const LoadCounter loads(web.page());
    bool answered = false;
    // Set up before the alert opens. The page's script stands still in alert() while this handler
    // turns the view to the panel, hides the window and only then answers.
    answerNextDialog([this, &answered](QDialog* dialog) {
        dashboard(BridgeError::timeout());
        EXPECT_EQ(page(), unavailablePage);
        view->hide();
        clickButton(dialog, QStringLiteral("OK"));
        answered = true;
    });
    // Started without waiting for a result. The second statement runs once alert() has returned,
    // so window.answered proves that the answer reached the page.
    web.page()->runJavaScript(QStringLiteral("alert('Saved'); window.answered = 'answered'"));
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, pageWaitMs));
    settle();
    dashboard(files());
    view->show();
    settle();
    EXPECT_EQ(page(), pagesPage);
    EXPECT_EQ(evaluated(web.page(), QStringLiteral("window.kept + ' ' + window.answered")),
              QStringLiteral("kept answered"));
    EXPECT_EQ(loads.started(), 0);
}

TEST_F(DashboardViewTest, TheMenuDrivesThePagesOfTheWebView) {
    QMenu menu;
    QStringList opened;
    DashboardCommands commands(
        &menu, *model, &web, [&opened](const QString& id) { opened.append(id); }, nullptr);
    const auto item = [&menu](const char* title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == QString::fromLatin1(title))
                return action;
        }
        ADD_FAILURE() << "no item " << title;
        return new QAction(&menu);
    };
    const auto refresh = [&commands] { commands.refresh(Lookup{QStringLiteral("en")}); };
    // The test refreshes the commands itself before it reads an item's text or enabled state, here
    // and again after the page has changed.
    refresh();
    EXPECT_FALSE(item("Back")->isEnabled());
    EXPECT_FALSE(item("Open in Browser")->isEnabled()) << "no page and no origin yet";

    makeView();
    waitForPages();
    const LoadCounter loads(web.page());
    web.page()->load(pages->savedUrl(QStringLiteral("projects.html")));
    ASSERT_TRUE(loads.waitForEnded(1));
    // The controller's copy of the history state may follow the end of the load, so it is waited
    // for before the items are refreshed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return web.canGoBack(); }, pageWaitMs));
    refresh();
    EXPECT_TRUE(item("Back")->isEnabled());
    EXPECT_TRUE(item("Open in Browser")->isEnabled());

    // Overview brings the window forward and loads the dashboard's first page again.
    item("Overview")->trigger();
    ASSERT_TRUE(loads.waitForEnded(2));
    EXPECT_EQ(opened, QStringList{WindowRegistry::dashboard});
    EXPECT_EQ(web.page()->url(), pages->saved().base());

    // Reload asks the engine first, then reloads the page.
    const int asked = engine.calls(QStringLiteral("dashboard")).size();
    item("Reload")->trigger();
    ASSERT_TRUE(loads.waitForEnded(3));
    // Exactly one question to the engine and, with the wait above, one more load: the same-state
    // reply must not stop the reload.
    EXPECT_EQ(engine.calls(QStringLiteral("dashboard")).size(), asked + 1);
}

// The dashboard window over a model that runs the engine test double, with its saved pages.
class DashboardDoubleTest : public testing::Test {
protected:
    void SetUp() override {
        // The double builds its saved pages first, so the view finds files to show. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_EQ(runDouble(workspace.path(), QStringLiteral("build"), "{}").status, 0);
        AppContext context;
        context.model = model.get();
        context.web = &web;
        view = std::make_unique<DashboardView>(context);
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return model->connected() &&
                       std::holds_alternative<DashboardMode::Files>(model->dashboardMode().value);
            },
            pageWaitMs));
        settle();
    }

    // Declared before the model, whose initializer takes the path; being destroyed last, the
    // folder also outlives the model and the view.
    QTemporaryDir workspace;
    std::unique_ptr<Model> model = modelOnTheDouble(workspace.path());
    WebController web;
    std::unique_ptr<DashboardView> view;
};

TEST_F(DashboardDoubleTest, AServerStartRefusedForAHeldPortSaysWhoHoldsIt) {
    ASSERT_TRUE(view->serverButton()->isEnabled());
    // Meanwhile the server of another workspace takes the dashboard port.
    QJsonObject state = readDoubleState(workspace.path(), QStringLiteral("dashboard"));
    // Changes the double's state behind the model's back. Nothing refreshes the model, so the
    // button stays enabled and the refusal comes from the start itself.
    state.insert(QStringLiteral("plan"),
                 QJsonObject{{QStringLiteral("server"), QStringLiteral("other-workspace")}});
    ASSERT_TRUE(writeDoubleState(workspace.path(), QStringLiteral("dashboard"), state));

    QTest::mouseClick(view->serverButton(), Qt::LeftButton);
    // Waits for both, so that the checks see the finished attempt and not a moment in the middle
    // of it.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !model->dashboardWorking() && model->dashboardFailure().has_value(); },
        60000));
    settle();
    EXPECT_EQ(model->dashboardFailure(),
              (Failure{QStringLiteral("dashboard-port-busy"), std::nullopt}));
    ASSERT_TRUE(view->banner()->isVisible());
    const QString detail = shown(view->banner()->detailLabel());
    EXPECT_TRUE(
        detail.contains(QStringLiteral("The dashboard port is held by another server: another "
                                       "workspace's, or another account's on this computer.")))
        << detail.toStdString();
    // The refused start leaves the saved pages showing. Only the beginning is compared, because a
    // build time may follow it.
    EXPECT_TRUE(view->subtitle().startsWith(QStringLiteral("Saved pages")));
}

} // namespace
} // namespace tarnwick
