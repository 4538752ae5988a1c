#include "DashboardPages.h"
#include "DashboardServer.h"
#include "WebTestSupport.h"

#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/LoadLimit.h"
#include "TarnwickApp/Dashboard/PageDialogs.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Dashboard/WebViewHost.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {
namespace {

const QString ru = QStringLiteral("ru");
const QString en = QStringLiteral("en");

// One served and saved dashboard for every test; a fresh controller in a shown window each.
class WebControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pages = new DashboardPages();
        for (const char* lang : {"en-GB", "RU", "de", ""})
            pages->write(QStringLiteral("lang-%1.html").arg(QString::fromLatin1(lang)),
                         QStringLiteral("<html lang=\"%1\"><title>%1</title></html>")
                             .arg(QString::fromLatin1(lang)));
        pages->write(QStringLiteral("lang-none.html"), QStringLiteral("<html><p>none</p></html>"));
    }
    static void TearDownTestSuite() { delete pages; }

    WebControllerTest() {
        web.onPageLocale = [this](const QString& code) { reported.append(code); };
        web.onLiveFailure = [this] { ++liveFailures; };
        window.resize(640, 480);
        auto* layout = new QVBoxLayout(&window);
        host = new WebViewHost(web, &window);
        layout->addWidget(host);
        window.show();
    }

    QWebEnginePage* page() { return web.page(); }
    QString script() {
        const QList<QWebEngineScript> scripts =
            page()->scripts().find(QStringLiteral("tarnwick-page-locale"));
        return scripts.size() == 1 ? scripts.front().sourceCode() : QString();
    }
    // Shows an origin and waits for the load it starts.
    void showAndWait(const DashboardOrigin& origin, bool russian, int seed) {
        const LoadCounter loads(page());
        web.show(origin, russian, seed);
        ASSERT_TRUE(loads.waitForEnded(1));
        settleLanguage();
    }
    void loadAndWait(const QUrl& url) {
        const LoadCounter loads(page());
        page()->load(url);
        ASSERT_TRUE(loads.waitForEnded(1));
        settleLanguage();
    }
    // A press of the mouse in the middle of the view, or of a key in it, held for a while.
    void activate(bool key, int holdMs) {
        QWidget* surface = web.view()->focusProxy();
        const QPoint middle = surface->rect().center();
        if (key) {
            web.view()->setFocus();
            QTest::keyPress(surface, Qt::Key_A);
        } else {
            QTest::mousePress(surface, Qt::LeftButton, {}, middle);
        }
        QTest::qWait(holdMs);
        if (key)
            QTest::keyRelease(surface, Qt::Key_A);
        else
            QTest::mouseRelease(surface, Qt::LeftButton, {}, middle);
    }
    // The page's language is read back after every load; give it its round trip.
    void settleLanguage() { evaluated(page(), QStringLiteral("1")); }
    QString storedLocale() {
        return evaluated(page(), QStringLiteral("localStorage.getItem('tarnwick.locale')"))
            .toString();
    }

    static inline DashboardPages* pages = nullptr;
    WebController web;
    QWidget window;
    WebViewHost* host;
    QStringList reported;
    int liveFailures = 0;
};

TEST_F(WebControllerTest, ShowLoadsOnlyWhatChanged) {
    const LoadCounter loads(page());
    showAndWait(pages->live(), false, 0);
    EXPECT_EQ(loads.started(), 1);
    EXPECT_TRUE(script().contains(QStringLiteral("want=\"en\", seed=\"0\"")))
        << script().toStdString();

    // Same origin, seed and language: nothing happens to the page.
    web.show(pages->live(), false, 0);
    QTest::qWait(200);
    EXPECT_EQ(loads.started(), 1);

    // The other language under the same seed: a new script for later documents, no reload.
    web.show(pages->live(), true, 0);
    QTest::qWait(200);
    EXPECT_EQ(loads.started(), 1);
    EXPECT_TRUE(script().contains(QStringLiteral("want=\"ru\", seed=\"0\"")));

    // A new seed reloads the same page once.
    web.show(pages->live(), true, 1);
    ASSERT_TRUE(loads.waitForEnded(2));
    QTest::qWait(200);
    EXPECT_EQ(loads.started(), 2);
    EXPECT_EQ(page()->url(), pages->live().base());
    EXPECT_TRUE(script().contains(QStringLiteral("seed=\"1\"")));

    // A new origin loads, without a new script when language and seed stay.
    const QString before = script();
    showAndWait(pages->saved(), true, 1);
    EXPECT_EQ(loads.started(), 3);
    EXPECT_EQ(page()->url(), pages->saved().base());
    EXPECT_EQ(script(), before);
    EXPECT_EQ(web.currentURL(), pages->saved().base());
}

TEST_F(WebControllerTest, LoadErrorsOfServedAndSavedPages) {
    // A served page that does not answer: the card's text and one re-query of the state.
    const DashboardOrigin dead = DashboardPages::deadLive();
    showAndWait(dead, false, 0);
    ASSERT_TRUE(web.loadError().has_value());
    EXPECT_FALSE(web.loadError()->isEmpty());
    EXPECT_FALSE(web.loadError()->contains(QLatin1Char('<'))) << web.loadError()->toStdString();
    EXPECT_EQ(liveFailures, 1);

    // Showing the same origin again keeps the error and asks nothing.
    web.show(dead, false, 0);
    EXPECT_TRUE(web.loadError().has_value());
    EXPECT_EQ(liveFailures, 1);

    // A new origin clears it; a saved page that is missing only shows the card.
    const auto missing = DashboardOrigin::files(
        pages->workspace() + QStringLiteral("/gone/index.html"), pages->workspace());
    web.show(*missing, false, 0);
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs));
    EXPECT_EQ(liveFailures, 1);

    // A finished page clears the card again.
    showAndWait(pages->saved(), false, 0);
    EXPECT_EQ(web.loadError(), std::nullopt);
}

// A server that answers with an error status has answered: its own page shows, as any other.
TEST_F(WebControllerTest, AnErrorStatusIsAFinishedNavigation) {
    DashboardServer server;
    server.answer(QStringLiteral("index.html"), DashboardServer::page("<title>Index</title>"));
    const struct {
        int status;
        QByteArray headers;
    } cases[] = {
        {404, {}},
        {500, {}},
        {401, "WWW-Authenticate: Basic realm=\"dashboard\"\r\n"},
    };
    showAndWait(server.origin(), false, 0);
    for (const auto& c : cases) {
        const QString name = QStringLiteral("status-%1.html").arg(c.status);
        server.answer(name, DashboardServer::page("<title>Server's own</title><p id=own>" +
                                                      QByteArray::number(c.status) + "</p>",
                                                  c.status, c.headers));
        loadAndWait(server.url(name));
        EXPECT_EQ(web.loadError(), std::nullopt) << c.status;
        EXPECT_EQ(liveFailures, 0) << c.status;
        EXPECT_EQ(evaluated(page(), QStringLiteral("document.getElementById('own').textContent")),
                  QString::number(c.status));
        EXPECT_EQ(web.title(), QStringLiteral("Server's own")) << c.status;
    }
    // Without a body of its own the page stays empty, and still nothing failed.
    loadAndWait(server.url(QStringLiteral("nothing-here.html")));
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(liveFailures, 0);
}

// The limit is the main document's: a document that arrived stays while a part of it stalls.
TEST_F(WebControllerTest, TheTimeLimitIsTheMainDocuments) {
    DashboardServer server;
    const QString index = QStringLiteral("index.html");
    server.answer(QStringLiteral("stall.png"), DashboardServer::stalling());
    DashboardServer silent;
    silent.answer(index, DashboardServer::stalling());
    // The page's process is up before the limit runs, which the start of one alone may outlast.
    server.answer(index, DashboardServer::page("<title>Quick</title>"));
    showAndWait(server.origin(), false, 0);
    constexpr std::chrono::milliseconds limit(2'000);
    web.setLoadLimit(limit);

    server.answer(index,
                  DashboardServer::page("<title>Slow part</title><p>shown</p><img src=stall.png>"));
    web.reload();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return evaluated(page(), QStringLiteral("document.title")) ==
                   QStringLiteral("Slow part");
        },
        pageWaitMs));
    // The limit runs out while the image still loads.
    QTest::qWait(int(2 * limit.count()));
    settleLanguage();
    EXPECT_TRUE(web.isLoading());
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(liveFailures, 0);

    // A document that never arrives fails at the limit.
    web.show(silent.origin(), false, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs));
    EXPECT_EQ(web.loadError(), QStringLiteral("net::ERR_TIMED_OUT"));
    EXPECT_EQ(liveFailures, 1);
}

// The limit holds for every load of the main document: on the view's first open, where the
// empty document the view starts with is no document of the page, and on a reload, where the
// document of the last load stays until the new one arrives.
TEST_F(WebControllerTest, TheTimeLimitHoldsOnTheFirstOpenAndOnReload) {
    DashboardServer server;
    const QString index = QStringLiteral("index.html");
    server.answer(index, DashboardServer::stalling());
    // Long enough for the page's process to start, which the first open and the reload after
    // it wait for.
    web.setLoadLimit(std::chrono::milliseconds(6'000));
    const auto failsAtTheLimit = [this](int failures) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs));
        EXPECT_EQ(web.loadError(), QStringLiteral("net::ERR_TIMED_OUT"));
        EXPECT_EQ(liveFailures, failures);
    };

    web.show(server.origin(), false, 0);
    failsAtTheLimit(1);

    server.answer(index, DashboardServer::page("<title>Index</title>"));
    web.reload();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return web.title() == QStringLiteral("Index"); }, pageWaitMs));
    EXPECT_EQ(web.loadError(), std::nullopt);
    server.answer(index, DashboardServer::stalling());
    web.reload();
    failsAtTheLimit(2);
}

// Every way the main frame can go to another document has the limit: one that never arrives
// shows the card.
TEST_F(WebControllerTest, EveryNavigationHasTheTimeLimit) {
    DashboardServer server;
    const QString index = QStringLiteral("index.html");
    server.answer(index, DashboardServer::page("<title>Index</title>"
                                               "<a id=link href=stall.html>stall</a>"
                                               "<form id=form method=post action=stall.html>"
                                               "<button id=send>send</button></form>"));
    server.answer(QStringLiteral("next.html"), DashboardServer::page("<title>Next</title>"));
    server.answer(QStringLiteral("stall.html"), DashboardServer::stalling());
    showAndWait(server.origin(), false, 0);
    web.setLoadLimit(std::chrono::milliseconds(4'000));
    const struct {
        const char* navigation;
        std::function<void()> start;
    } cases[] = {
        {"link", [this] { clickElement(web.view(), QStringLiteral("link")); }},
        {"script",
         [this] { page()->runJavaScript(QStringLiteral("location.href = 'stall.html'")); }},
        {"form", [this] { clickElement(web.view(), QStringLiteral("send")); }},
        {"back",
         [&] {
             loadAndWait(server.url(QStringLiteral("next.html")));
             server.answer(index, DashboardServer::stalling());
             web.view()->back();
         }},
    };
    int failures = 0;
    for (const auto& c : cases) {
        server.answer(index, DashboardServer::page("<title>Index</title>"
                                                   "<a id=link href=stall.html>stall</a>"
                                                   "<form id=form method=post action=stall.html>"
                                                   "<button id=send>send</button></form>"));
        const LoadCounter loads(page());
        web.reload();
        ASSERT_TRUE(loads.waitForEnded(1)) << c.navigation;
        settleLanguage();
        ASSERT_EQ(web.loadError(), std::nullopt) << c.navigation;
        c.start();
        EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs))
            << c.navigation;
        EXPECT_EQ(web.loadError(), QStringLiteral("net::ERR_TIMED_OUT")) << c.navigation;
        EXPECT_EQ(liveFailures, ++failures) << c.navigation;
        EXPECT_TRUE(QTest::qWaitFor([this] { return !web.isLoading(); }, pageWaitMs))
            << c.navigation;
    }
}

// A page whose script never returns holds its process: the load that follows fails at the limit,
// the process is ended, and Reload and Overview load the page in a new one.
TEST_F(WebControllerTest, AHungPageFailsAtTheLimitAndLoadsAgainInANewProcess) {
    DashboardServer server;
    const QString index = QStringLiteral("index.html");
    server.answer(index, DashboardServer::page("<title>Hangs</title>"));
    showAndWait(server.origin(), false, 0);
    const struct {
        const char* recovery;
        std::function<void()> start;
    } cases[] = {
        {"reload", [this] { web.reload(); }},
        {"overview", [&] { web.load(server.origin()); }},
    };
    int failures = 0;
    for (const auto& c : cases) {
        // The page's script spins from here on; the next load waits for it for ever.
        page()->runJavaScript(QStringLiteral("setTimeout(() => { for (;;) {} }, 100)"));
        QTest::qWait(600);
        web.setLoadLimit(std::chrono::milliseconds(2'000));
        const qint64 hung = page()->renderProcessPid();
        web.reload();
        EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs))
            << c.recovery;
        EXPECT_EQ(web.loadError(), QStringLiteral("net::ERR_TIMED_OUT")) << c.recovery;
        EXPECT_EQ(liveFailures, ++failures) << c.recovery;
        EXPECT_TRUE(QTest::qWaitFor(
            [hung] { return !QFile::exists(QStringLiteral("/proc/%1").arg(hung)); }, pageWaitMs))
            << c.recovery << ": the hung process still runs";

        // A new process may take longer to start than the short limit.
        web.setLoadLimit(LoadLimit::limit);
        const QByteArray title = QByteArray("Back by ") + c.recovery;
        server.answer(index, DashboardServer::page("<title>" + title + "</title>"));
        c.start();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return web.title() == QString::fromLatin1(title); }, pageWaitMs))
            << c.recovery;
        EXPECT_EQ(web.loadError(), std::nullopt) << c.recovery;
        EXPECT_EQ(evaluated(page(), QStringLiteral("1 + 1")), 2) << c.recovery;
    }
}

// A page whose process ends is loaded again; when the process of the same page ends again
// within a minute, the card shows instead, and Reload is the person's to press.
TEST_F(WebControllerTest, APageWhoseProcessEndsTwiceShowsTheCard) {
    showAndWait(pages->saved(), false, 0);
    const auto end = [this] {
        const qint64 pid = page()->renderProcessPid();
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), SIGKILL);
    };
    const LoadCounter loads(page());
    end();
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(evaluated(page(), QStringLiteral("1 + 1")), 2);

    end();
    EXPECT_TRUE(QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs));
    // Time for a reload that must not happen.
    QTest::qWait(500);
    EXPECT_EQ(loads.started(), 1);

    web.reload();
    ASSERT_TRUE(loads.waitForEnded(2));
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(page()->url(), pages->saved().base());
}

TEST_F(WebControllerTest, CancelledAndInterruptedLoadsAreNoFailures) {
    web.show(pages->live(), false, 0);
    // Interrupted by another load, then the second one stopped at once.
    const LoadCounter loads(page());
    page()->load(pages->liveUrl(QStringLiteral("projects.html")));
    page()->triggerAction(QWebEnginePage::Stop);
    // Time for a failure that must not be reported; the stopped load may end later still.
    QTest::qWait(500);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !web.isLoading(); }, pageWaitMs));
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(liveFailures, 0);
}

TEST_F(WebControllerTest, TheLanguageIsImposedOncePerSeed) {
    showAndWait(pages->saved(), true, 4);
    EXPECT_EQ(storedLocale(), ru);
    EXPECT_EQ(evaluated(page(), QStringLiteral("document.documentElement.lang")).toString(), ru);
    EXPECT_TRUE(reported.isEmpty()) << "the page speaks the language it was handed";

    // The person picks English on the page: the same seed does not overwrite it on reload,
    // and the page's language comes back to the application.
    const LoadCounter loads(page());
    evaluated(page(), QStringLiteral("choose('en')"));
    ASSERT_TRUE(loads.waitForEnded(1));
    settleLanguage();
    EXPECT_EQ(storedLocale(), en);
    EXPECT_EQ(reported, QStringList{en});
    web.reload();
    ASSERT_TRUE(loads.waitForEnded(2));
    settleLanguage();
    EXPECT_EQ(storedLocale(), en);
    EXPECT_EQ(reported, QStringList{en});

    // A new seed imposes the application's language again.
    web.show(pages->saved(), true, 5);
    ASSERT_TRUE(loads.waitForEnded(3));
    settleLanguage();
    EXPECT_EQ(storedLocale(), ru);
    EXPECT_EQ(reported, QStringList{en}) << "the page speaks the language it was handed";
}

TEST_F(WebControllerTest, ThePageLanguageIsReadBackAfterEveryLoad) {
    showAndWait(pages->saved(), true, 0);
    struct Case {
        const char* page;
        QStringList reported;
    };
    const Case cases[] = {
        {"lang-en-GB.html", {en}},         {"lang-de.html", {en}},     {"lang-.html", {en}},
        {"lang-none.html", {en}},          {"lang-RU.html", {en, ru}}, {"lang-RU.html", {en, ru}},
        {"lang-en-GB.html", {en, ru, en}},
    };
    for (const Case& c : cases) {
        loadAndWait(pages->savedUrl(QString::fromLatin1(c.page)));
        EXPECT_EQ(reported, c.reported) << c.page;
    }
}

TEST_F(WebControllerTest, LinksLeaveOnlyThroughTheBrowser) {
    const QUrl otherPort = DashboardPages::deadLive().base();
    const QString outside =
        QUrl::fromLocalFile(pages->workspace() + QStringLiteral("/double/dashboard.json"))
            .toString();
    pages->write(QStringLiteral("links.html"),
                 QStringLiteral("<style>a { display: block; padding: 20px; }</style>"
                                "<a id=port href=\"%1\">port</a><a id=file href=\"%2\">file</a>"
                                "<a id=blank target=_blank href=projects.html>new</a>")
                     .arg(otherPort.toString(), outside));
    const BrowserStandIn browser;

    web.show(pages->live(), false, 0);
    loadAndWait(pages->liveUrl(QStringLiteral("links.html")));
    clickElement(web.view(), QStringLiteral("port"));
    ASSERT_TRUE(QTest::qWaitFor([&browser] { return !browser.opened().isEmpty(); }, pageWaitMs));
    // Time for a navigation that must not happen.
    QTest::qWait(300);
    EXPECT_EQ(browser.opened(), QList<QUrl>{otherPort});
    EXPECT_EQ(page()->url(), pages->liveUrl(QStringLiteral("links.html")));

    web.show(pages->saved(), false, 0);
    loadAndWait(pages->savedUrl(QStringLiteral("links.html")));
    clickElement(web.view(), QStringLiteral("file"));
    QTest::qWait(300);
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("links.html")));
    EXPECT_EQ(browser.opened().size(), 1);

    const LoadCounter loads(page());
    clickElement(web.view(), QStringLiteral("blank"));
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("projects.html")));
    EXPECT_EQ(browser.opened().size(), 1);
}

// A page's own scripts and frames hand nothing to the browser: only what the person started
// leaves.
TEST_F(WebControllerTest, NothingLeavesWithoutThePersonsGesture) {
    const QString away = QStringLiteral("https://example.org/");
    pages->write(QStringLiteral("pushy.html"),
                 QStringLiteral("<iframe src=\"%1\"></iframe>"
                                "<script>window.open('%1'); window.open('%1', '_blank');</script>")
                     .arg(away));
    const BrowserStandIn browser;
    showAndWait(pages->live(), false, 0);
    loadAndWait(pages->liveUrl(QStringLiteral("pushy.html")));
    evaluated(page(), QStringLiteral("window.open('%1'); location.href = '%1'; 1").arg(away));
    // Time for a hand-over that must not happen.
    QTest::qWait(500);
    settleLanguage();
    EXPECT_TRUE(browser.opened().isEmpty()) << browser.opened().size();
    EXPECT_EQ(page()->url(), pages->liveUrl(QStringLiteral("pushy.html")));
}

// A person's click or key lets the page send one link to the browser: the one the click or key
// opens, or the page's first one after it. A second one, here from a timer that every click and
// key arms, never leaves.
TEST_F(WebControllerTest, OneActivationLetsOneLinkLeave) {
    const QUrl first(QStringLiteral("https://example.org/first"));
    const QUrl later(QStringLiteral("https://example.org/later"));
    pages->write(QStringLiteral("gestures.html"),
                 QStringLiteral("<style>div, a { display: block; padding: 20px; }</style>"
                                "<div id=plain>plain</div>"
                                "<div id=opener onclick=\"window.open('%1')\">opener</div>"
                                "<div id=deferred onclick=\"setTimeout(() => "
                                "location.href = '%1', 0)\">deferred</div>"
                                "<a id=link href=\"%1\">link</a>"
                                "<a id=blank target=_blank href=\"%1\">blank</a>"
                                "<script>window.tried = false;"
                                "for (const type of ['click', 'keydown'])"
                                "  addEventListener(type, () => setTimeout(() => {"
                                "    window.tried = true; location.href = '%2'; }, 300));"
                                "</script>")
                     .arg(first.toString(), later.toString()));
    const struct {
        const char* gesture;
        QList<QUrl> opened;
    } cases[] = {
        {"plain", {later}},  {"tab", {later}},  {"deferred", {first}},
        {"opener", {first}}, {"link", {first}}, {"blank", {first}},
    };
    showAndWait(pages->live(), false, 0);
    for (const auto& c : cases) {
        const BrowserStandIn browser;
        loadAndWait(pages->liveUrl(QStringLiteral("gestures.html")));
        if (qstrcmp(c.gesture, "tab") == 0) {
            web.view()->setFocus();
            QTest::keyClick(web.view()->focusProxy(), Qt::Key_Tab);
        } else {
            clickElement(web.view(), QString::fromLatin1(c.gesture));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return evaluated(page(), QStringLiteral("window.tried")).toBool(); },
            pageWaitMs))
            << c.gesture;
        // Time for a hand-over that must not happen.
        QTest::qWait(500);
        EXPECT_EQ(browser.opened(), c.opened) << c.gesture;
        EXPECT_EQ(page()->url(), pages->liveUrl(QStringLiteral("gestures.html"))) << c.gesture;
    }
}

// Pages that try to get more links out of the person than the person gave activations: each
// press with its release, or key press, lets one leave, within the activation's lifespan, and
// nothing the page does in its handlers makes a second one.
TEST_F(WebControllerTest, HostilePagesGetOneLinkForEachActivation) {
    constexpr int lifespanMs = 1'500;
    web.page()->setActivationLifespan(std::chrono::milliseconds(lifespanMs));
    // Every page counts its tries in `n`; each try is a new address.
    const QString go =
        QStringLiteral("<style>html, body { height: 100%; margin: 0 }</style>"
                       "<script>let n = 0;"
                       "const go = () => location.href = 'https://example.org/' + n++;"
                       "const on = (types, f) => types.forEach(t => "
                       "addEventListener(t, f));%1</script>");
    const struct {
        const char* name;
        QString script;
        int tries;
        qsizetype opened;
    } cases[] = {
        // Navigates on the press and again on the click: the release is the same activation.
        {"press-and-click", QStringLiteral("on(['mousedown', 'click', 'keydown', 'keyup'], go);"),
         2, 1},
        // The page never hears the press end; its timers are still one activation's.
        {"cancelled",
         QStringLiteral("on(['pointerdown', 'keydown'], e => { e.preventDefault();"
                        "setTimeout(go, 200); setTimeout(go, 400); });"),
         2, 1},
        {"too-late",
         QStringLiteral("on(['pointerdown', 'keydown'], () => setTimeout(go, %1));")
             .arg(lifespanMs + 500),
         1, 0},
        // The dialog's answer is the dialog's, not the page's.
        {"alert",
         QStringLiteral("on(['mousedown', 'keydown'], () => { alert('Wait');"
                        "setTimeout(go, 300); setTimeout(go, 400); });"),
         2, 1},
        {"forged-mark",
         QStringLiteral(
             "on(['mouseup', 'keyup'], () => { console.debug('tarnwick:gesture-handled');"
             "setTimeout(go, 100); setTimeout(go, 200); });"),
         2, 1},
    };
    const struct {
        const char* name;
        bool key;
        int holdMs;
    } inputs[] = {{"click", false, 0}, {"held click", false, 150}, {"held key", true, 150}};
    showAndWait(pages->live(), false, 0);
    for (const auto& c : cases) {
        pages->write(QStringLiteral("%1.html").arg(QLatin1String(c.name)), go.arg(c.script));
        for (const auto& input : inputs) {
            const BrowserStandIn browser;
            loadAndWait(pages->liveUrl(QStringLiteral("%1.html").arg(QLatin1String(c.name))));
            if (c.script.contains(QStringLiteral("alert(")))
                answerNextDialog(
                    [](QDialog* dialog) { clickButton(dialog, QStringLiteral("OK")); });
            activate(input.key, input.holdMs);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return evaluated(page(), QStringLiteral("n")).toInt() >= c.tries; },
                pageWaitMs))
                << c.name << ", " << input.name;
            // Time for a hand-over that must not happen.
            QTest::qWait(300);
            EXPECT_EQ(browser.opened().size(), c.opened) << c.name << ", " << input.name;
        }
    }
}

// A page that tries all the time gets at most one link for each click, and none at all without
// one: not even from a click the person made on the page before it.
TEST_F(WebControllerTest, APageThatTriesAllTheTimeGetsNoMoreLinksThanClicks) {
    constexpr int lifespanMs = 1'500;
    web.page()->setActivationLifespan(std::chrono::milliseconds(lifespanMs));
    pages->write(QStringLiteral("plain.html"),
                 QStringLiteral("<style>html, body { height: 100%; margin: 0 }</style>"));
    pages->write(QStringLiteral("trying.html"),
                 QStringLiteral("<style>html, body { height: 100%; margin: 0 }</style><script>"
                                "let n = 0;"
                                "setInterval(() => location.href = 'https://example.org/' + n++,"
                                "  250);</script>"));
    showAndWait(pages->live(), false, 0);
    for (const int holdMs : {0, 150}) {
        const BrowserStandIn browser;
        loadAndWait(pages->liveUrl(QStringLiteral("trying.html")));
        for (int click = 0; click < 10; ++click) {
            activate(false, holdMs);
            QTest::qWait(300 - holdMs);
        }
        QTest::qWait(500);
        EXPECT_GE(browser.opened().size(), 1) << holdMs;
        EXPECT_LE(browser.opened().size(), 10) << holdMs;
    }

    const BrowserStandIn browser;
    loadAndWait(pages->liveUrl(QStringLiteral("plain.html")));
    activate(false, 0);
    loadAndWait(pages->liveUrl(QStringLiteral("trying.html")));
    QTest::qWait(lifespanMs + 500);
    EXPECT_TRUE(browser.opened().isEmpty()) << browser.opened().size();
}

// A key held down repeats, but the person pressed it once.
TEST_F(WebControllerTest, AHeldKeyIsOneActivation) {
    pages->write(QStringLiteral("keys.html"),
                 QStringLiteral("<script>let n = 0; addEventListener('keydown', () => "
                                "location.href = 'https://example.org/' + n++);</script>"));
    const BrowserStandIn browser;
    showAndWait(pages->live(), false, 0);
    loadAndWait(pages->liveUrl(QStringLiteral("keys.html")));
    web.view()->setFocus();
    QWidget* surface = web.view()->focusProxy();
    QTest::simulateEvent(surface, true, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false);
    for (int repeat = 0; repeat < 5; ++repeat)
        QTest::simulateEvent(surface, true, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QTest::simulateEvent(surface, false, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return evaluated(page(), QStringLiteral("n")).toInt() >= 6; }, pageWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(browser.opened().size(), 1);
}

TEST_F(WebControllerTest, AFileInputOpensNoDialog) {
    pages->write(QStringLiteral("upload.html"),
                 QStringLiteral("<input id=file type=file style=\"width: 300px; height: 60px\">"
                                "<script>var clicked = false;"
                                "document.getElementById('file').onclick = () => clicked = true;"
                                "</script>"));
    showAndWait(pages->saved(), false, 0);
    loadAndWait(pages->savedUrl(QStringLiteral("upload.html")));
    bool dialogShown = false;
    answerNextDialog([&dialogShown](QDialog* dialog) {
        dialogShown = true;
        dialog->reject();
    });
    clickElement(web.view(), QStringLiteral("file"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return evaluated(page(), QStringLiteral("clicked")).toBool(); }, pageWaitMs));
    // The chooser is asked for right after the click reaches the page.
    QTest::qWait(500);
    settleLanguage();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(evaluated(page(), QStringLiteral("document.getElementById('file').files.length")), 0);
}

// A saved page's script reads the files of its own folder and nothing beside it.
TEST_F(WebControllerTest, ASavedPageReadsOnlyItsOwnFolder) {
    pages->write(QStringLiteral("data.txt"), QStringLiteral("inside"));
    const QString outside =
        QUrl::fromLocalFile(pages->workspace() + QStringLiteral("/double/dashboard.json"))
            .toString();
    const auto read = [this](const QString& url) {
        return evaluated(page(), QStringLiteral("(function () {"
                                                "  const request = new XMLHttpRequest();"
                                                "  try {"
                                                "    request.open('GET', '%1', false);"
                                                "    request.send();"
                                                "    return request.responseText;"
                                                "  } catch (error) { return 'refused'; }"
                                                "})()")
                                     .arg(url))
            .toString();
    };

    showAndWait(pages->saved(), false, 0);
    EXPECT_EQ(read(QStringLiteral("data.txt")), QStringLiteral("inside"));
    EXPECT_EQ(read(outside), QStringLiteral("refused"));
}

TEST_F(WebControllerTest, PageDialogsAnswerThePage) {
    web.t = [](const QString& key) {
        return key == QStringLiteral("Cancel") ? QStringLiteral("Отмена") : key;
    };
    showAndWait(pages->saved(), false, 0);
    struct Case {
        const char* script;
        const char* button;
        QVariant answer;
        std::function<void(QDialog*)> before;
    };
    const auto emptyField = [](QDialog* dialog) {
        auto* input = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(input);
        EXPECT_EQ(input->text(), QStringLiteral("draft"));
        input->clear();
    };
    const Case cases[] = {
        {"confirm('Delete?')", "OK", true, {}},
        {"confirm('Delete?')", "Отмена", false, {}},
        {"prompt('Name?', 'draft') === null", "Отмена", true, {}},
        {"prompt('Name?', 'draft')", "OK", QString(), emptyField},
        {"alert('Done'); 'after'", "OK", QStringLiteral("after"), {}},
    };
    for (const Case& c : cases) {
        QStringList buttons;
        bool overTheWindow = false;
        answerNextDialog([&](QDialog* dialog) {
            buttons = buttonTexts(dialog);
            overTheWindow = dialog->parentWidget() == &window;
            if (c.before)
                c.before(dialog);
            clickButton(dialog, QString::fromUtf8(c.button));
        });
        const QVariant answer = evaluated(page(), QString::fromLatin1(c.script));
        EXPECT_EQ(answer, c.answer) << c.script << " " << c.button;
        EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << c.script;
        EXPECT_TRUE(overTheWindow) << c.script;
    }
}

// A page's message shows as it stands, as a browser shows it: markup in it is text.
TEST_F(WebControllerTest, PageDialogsShowTheirMessageAsText) {
    showAndWait(pages->saved(), false, 0);
    const QString message =
        QStringLiteral("Compare <div> vs <span>: <a href=\"https://x.org\">go</a> &lt;b&gt;");
    for (const char* call : {"alert", "confirm", "prompt"}) {
        QStringList shown;
        answerNextDialog([&](QDialog* dialog) {
            for (const QPlainTextEdit* text : dialog->findChildren<QPlainTextEdit*>())
                shown.append(text->toPlainText());
            clickButton(dialog, QStringLiteral("OK"));
        });
        evaluated(page(), QStringLiteral("%1('%2')").arg(QLatin1String(call), message));
        EXPECT_EQ(shown, QStringList{message}) << call;
    }
}

// Closing the window answers the open dialog as dismissed; the page's next dialog waits, unseen,
// until the window is shown again, and appears over it.
TEST_F(WebControllerTest, ClosingTheWindowDismissesTheDialogAndTheNextWaitsForIt) {
    showAndWait(pages->saved(), false, 0);
    bool shownWhileClosed = true;
    QWidget* secondOver = nullptr;
    answerNextDialog([&](QDialog*) {
        window.close();
        // Time for a dialog that must not appear while the window is closed.
        QTimer::singleShot(500, &window, [&] {
            shownWhileClosed = shownDialog() != nullptr;
            answerNextDialog([&](QDialog* second) {
                secondOver = second->parentWidget();
                clickButton(second, QStringLiteral("OK"));
            });
            window.show();
        });
    });
    EXPECT_EQ(evaluated(page(), QStringLiteral("[confirm('First?'), confirm('Second?')]")),
              QVariantList({false, true}));
    EXPECT_FALSE(shownWhileClosed);
    EXPECT_EQ(secondOver, &window);
}

// A message longer than the screen scrolls inside a dialog that fits on it, and a line longer
// than the dialog is wide wraps: every character of either can be brought into view.
TEST_F(WebControllerTest, ALongMessageFitsOnTheScreen) {
    showAndWait(pages->saved(), false, 0);
    for (const char* message : {"'line\\n'.repeat(200000)", "'x'.repeat(199999) + 'Z'"}) {
        QRect dialogArea;
        QRect screenArea;
        bool lastShows = false;
        answerNextDialog([&](QDialog* dialog) {
            dialogArea = dialog->frameGeometry();
            screenArea = dialog->screen()->availableGeometry();
            auto* text = dialog->findChild<QPlainTextEdit*>();
            if (text) {
                text->moveCursor(QTextCursor::End);
                text->ensureCursorVisible();
                lastShows = text->viewport()->rect().contains(text->cursorRect());
            }
            clickButton(dialog, QStringLiteral("OK"));
        });
        evaluated(page(), QStringLiteral("alert(%1); 1").arg(QLatin1String(message)));
        EXPECT_FALSE(dialogArea.isEmpty()) << message;
        EXPECT_LE(dialogArea.height(), screenArea.height()) << message;
        EXPECT_LE(dialogArea.width(), screenArea.width()) << message;
        EXPECT_TRUE(lastShows) << message;
    }
}

// A second dialog of the page while one is open, as from a frame in another process or a page
// reloaded meanwhile: the view takes no input until both have their answers.
TEST_F(WebControllerTest, TheViewWaitsForTheLastOpenDialog) {
    showAndWait(pages->saved(), false, 0);
    PageDialogs dialogs(web);
    std::optional<bool> enabledBetween;
    answerNextDialog([&](QDialog* first) {
        auto* poll = new QTimer(first);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, first] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                auto* second = qobject_cast<QDialog*>(shown);
                if (second && second != first && second->isVisible()) {
                    poll->stop();
                    clickButton(second, QStringLiteral("OK"));
                    return;
                }
            }
        });
        poll->start(10);
        dialogs.ask(QStringLiteral("Second"), std::nullopt, std::nullopt);
        enabledBetween = web.view()->isEnabled();
        clickButton(first, QStringLiteral("OK"));
    });
    EXPECT_TRUE(dialogs.ask(QStringLiteral("First"), std::nullopt, std::nullopt).accepted);
    EXPECT_EQ(enabledBetween, false);
    EXPECT_TRUE(web.view()->isEnabled());
}

TEST_F(WebControllerTest, ReloadAndAddressBeforeAnyOrigin) {
    const LoadCounter loads(page());
    EXPECT_EQ(web.currentURL(), std::nullopt);
    web.reload();
    QTest::qWait(200);
    EXPECT_EQ(loads.started(), 0);
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(web.currentURL(), std::nullopt);
}

// Nothing here needs the web engine until a page is shown.
TEST_F(WebControllerTest, TheViewIsMadeByTheFirstShowIntoTheNewestContainer) {
    web.reload();
    EXPECT_EQ(web.currentURL(), std::nullopt);
    EXPECT_FALSE(web.prepared());
    web.show(pages->saved(), false, 0);
    ASSERT_TRUE(web.prepared());
    EXPECT_EQ(web.view()->parentWidget(), host);
    EXPECT_EQ(web.currentURL(), pages->saved().base());
}

TEST_F(WebControllerTest, TheNewestContainerKeepsTheView) {
    auto second = std::make_unique<WebViewHost>(web);
    second->show();
    EXPECT_EQ(web.view()->parentWidget(), second.get());
    window.hide();
    window.show();
    EXPECT_EQ(web.view()->parentWidget(), second.get());
    // A container that goes away hands the view back instead of destroying it.
    second.reset();
    ASSERT_TRUE(web.view());
    EXPECT_EQ(web.view()->parentWidget(), nullptr);
}

// A hidden page is frozen, not thrown away: shown again, it is the page the person left.
TEST_F(WebControllerTest, AHiddenPageIsKeptFrozenAndShownAsItWas) {
    showAndWait(pages->saved(), false, 0);
    loadAndWait(pages->savedUrl(QStringLiteral("projects.html")));
    evaluated(page(), QStringLiteral("window.kept = 'what the person did'"));
    const LoadCounter loads(page());
    window.hide();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Frozen);
    window.show();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    EXPECT_EQ(evaluated(page(), QStringLiteral("window.kept")),
              QStringLiteral("what the person did"));
    EXPECT_EQ(loads.started(), 0);
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("projects.html")));
    EXPECT_EQ(web.loadError(), std::nullopt);
}

// A page still loading when it is hidden cannot be frozen: it is discarded, its process ended,
// and its load starts again when it is shown.
TEST_F(WebControllerTest, AHiddenPageStillLoadingIsDiscardedAndLoadedWhenShown) {
    DashboardServer server;
    server.answer(QStringLiteral("index.html"),
                  DashboardServer::page("<title>Slow part</title><img src=stall.png>"));
    server.answer(QStringLiteral("stall.png"), DashboardServer::stalling());
    web.show(server.origin(), false, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return web.isLoading() && web.title() == QStringLiteral("Slow part"); },
        pageWaitMs));
    const qint64 pid = page()->renderProcessPid();
    window.hide();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
    EXPECT_TRUE(QTest::qWaitFor(
        [pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, pageWaitMs))
        << "the hidden page's process still runs";

    const LoadCounter loads(page());
    window.show();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    EXPECT_TRUE(QTest::qWaitFor([&loads] { return loads.started() > 0; }, pageWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return evaluated(page(), QStringLiteral("document.title")) ==
                   QStringLiteral("Slow part");
        },
        pageWaitMs));
    EXPECT_EQ(page()->url(), server.origin().base());
    EXPECT_EQ(web.loadError(), std::nullopt);
}

// The page waits in its dialog for the person: hiding it then changes nothing until the dialog
// has handed its answer back.
TEST_F(WebControllerTest, APageWithAnOpenDialogStaysRunningWhenHidden) {
    showAndWait(pages->saved(), false, 0);
    std::optional<QWebEnginePage::LifecycleState> whileOpen;
    answerNextDialog([this, &whileOpen](QDialog* dialog) {
        window.hide();
        whileOpen = page()->lifecycleState();
        clickButton(dialog, QStringLiteral("OK"));
    });
    page()->runJavaScript(QStringLiteral("alert('Done'); window.answered = 'yes'"));
    ASSERT_TRUE(QTest::qWaitFor([&whileOpen] { return whileOpen.has_value(); }, pageWaitMs));
    EXPECT_EQ(whileOpen, QWebEnginePage::LifecycleState::Active);
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Frozen);
    window.show();
    EXPECT_EQ(evaluated(page(), QStringLiteral("window.answered")), QStringLiteral("yes"));
    EXPECT_EQ(page()->url(), pages->saved().base());
}

// The page's own process runs with the switches that keep a hidden page quiet.
TEST_F(WebControllerTest, ThePagesProcessRunsWithTheQuietSwitches) {
    showAndWait(pages->saved(), false, 0);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(page()->renderProcessPid()));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    // The engine gives its processes a title of their own: the arguments joined by spaces.
    const QList<QByteArray> arguments = commandLine.readAll().replace('\0', ' ').split(' ');
    const auto features = std::find_if(arguments.begin(), arguments.end(), [](const QByteArray& a) {
        return a.startsWith("--enable-features=");
    });
    ASSERT_NE(features, arguments.end()) << arguments.join(" ").toStdString();
    EXPECT_TRUE(features->mid(18).split(',').contains("UseFiveMinutesThreadReclaimTime"))
        << features->toStdString();
}

TEST_F(WebControllerTest, MirrorsHistoryAndTitle) {
    pages->write(QStringLiteral("untitled.html"), QStringLiteral("<p>no title</p>"));
    showAndWait(pages->saved(), false, 0);
    EXPECT_EQ(web.title(), QStringLiteral("Tarnwick: Overview"));
    EXPECT_FALSE(web.canGoBack());
    loadAndWait(pages->savedUrl(QStringLiteral("untitled.html")));
    EXPECT_EQ(web.title(), QString());
    EXPECT_TRUE(web.canGoBack());
    EXPECT_FALSE(web.canGoForward());
    const LoadCounter loads(page());
    web.view()->back();
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_TRUE(QTest::qWaitFor([this] { return web.canGoForward(); }, pageWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return web.title() == QStringLiteral("Tarnwick: Overview"); }, pageWaitMs));
}

} // namespace
} // namespace tarnwick
