#include "DashboardPages.h"
#include "WebTestSupport.h"

#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Dashboard/WebViewHost.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include <memory>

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

    QWebEnginePage* page() const { return web.page(); }
    QString script() const {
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
    // The page's language is read back after every load; give it its round trip.
    void settleLanguage() { evaluated(page(), QStringLiteral("1")); }
    QString storedLocale() const {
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
    EXPECT_TRUE(script().contains(QStringLiteral("want=\"en\", seed=\"0\""))) << script().toStdString();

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
    EXPECT_EQ(liveFailures, 1);
    std::cout << "error text: " << web.loadError()->toStdString() << "\n";

    // Showing the same origin again keeps the error and asks nothing.
    web.show(dead, false, 0);
    EXPECT_TRUE(web.loadError().has_value());
    EXPECT_EQ(liveFailures, 1);

    // A new origin clears it; a saved page that is missing only shows the card.
    const auto missing =
        DashboardOrigin::files(pages->workspace() + QStringLiteral("/gone/index.html"),
                               pages->workspace());
    web.show(*missing, false, 0);
    EXPECT_EQ(web.loadError(), std::nullopt);
    QTest::qWaitFor([this] { return web.loadError().has_value(); }, pageWaitMs);
    EXPECT_TRUE(web.loadError().has_value());
    EXPECT_EQ(liveFailures, 1);

    // A finished page clears the card again.
    showAndWait(pages->saved(), false, 0);
    EXPECT_EQ(web.loadError(), std::nullopt);
}

TEST_F(WebControllerTest, CancelledAndInterruptedLoadsAreNoFailures) {
    web.show(pages->live(), false, 0);
    // Interrupted by another load, then the second one stopped at once.
    const LoadCounter loads(page());
    page()->load(pages->liveUrl(QStringLiteral("projects.html")));
    page()->triggerAction(QWebEnginePage::Stop);
    QTest::qWait(500);
    EXPECT_EQ(web.loadError(), std::nullopt);
    EXPECT_EQ(liveFailures, 0);
    EXPECT_FALSE(web.isLoading());
}

} // namespace
} // namespace tarnwick
