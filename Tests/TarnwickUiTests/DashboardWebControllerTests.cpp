#include "DashboardPages.h"
#include "WebTestSupport.h"

#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Dashboard/WebViewHost.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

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
                 QStringLiteral("<a id=port href=\"%1\">port</a><a id=file href=\"%2\">file</a>"
                                "<a id=blank target=_blank href=projects.html>new</a>")
                     .arg(otherPort.toString(), outside));
    const BrowserStandIn browser;
    const auto click = [this](const char* id) {
        evaluated(
            page(),
            QStringLiteral("document.getElementById('%1').click()").arg(QString::fromLatin1(id)));
    };

    web.show(pages->live(), false, 0);
    loadAndWait(pages->liveUrl(QStringLiteral("links.html")));
    click("port");
    ASSERT_TRUE(QTest::qWaitFor([&browser] { return !browser.opened().isEmpty(); }, pageWaitMs));
    // Time for a navigation that must not happen.
    QTest::qWait(300);
    EXPECT_EQ(browser.opened(), QList<QUrl>{otherPort});
    EXPECT_EQ(page()->url(), pages->liveUrl(QStringLiteral("links.html")));

    web.show(pages->saved(), false, 0);
    loadAndWait(pages->savedUrl(QStringLiteral("links.html")));
    click("file");
    QTest::qWait(300);
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("links.html")));
    EXPECT_EQ(browser.opened().size(), 1);

    const LoadCounter loads(page());
    click("blank");
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("projects.html")));
    EXPECT_EQ(browser.opened().size(), 1);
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
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->textValue(), QStringLiteral("draft"));
        input->setTextValue(QString());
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
        bool windowModal = false;
        answerNextDialog([&](QDialog* dialog) {
            buttons = buttonTexts(dialog);
            windowModal = dialog->windowModality() == Qt::WindowModal;
            if (c.before)
                c.before(dialog);
            clickButton(dialog, QString::fromUtf8(c.button));
        });
        const QVariant answer = evaluated(page(), QString::fromLatin1(c.script));
        EXPECT_EQ(answer, c.answer) << c.script << " " << c.button;
        EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << c.script;
        EXPECT_TRUE(windowModal) << c.script;
    }
}

// A page's message shows as it stands, as a browser shows it: markup in it is text.
TEST_F(WebControllerTest, PageDialogsShowTheirMessageAsText) {
    showAndWait(pages->saved(), false, 0);
    const QString message =
        QStringLiteral("Compare <div> vs <span>: <a href=\"https://x.org\">go</a> &lt;b&gt;");
    for (const char* call : {"alert", "confirm", "prompt"}) {
        std::optional<Qt::TextFormat> format;
        answerNextDialog([&](QDialog* dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text() == message)
                    format = label->textFormat();
            }
            clickButton(dialog, QStringLiteral("OK"));
        });
        evaluated(page(), QStringLiteral("%1('%2')").arg(QLatin1String(call), message));
        EXPECT_EQ(format, Qt::PlainText) << call;
    }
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

TEST_F(WebControllerTest, AHiddenPageIsDiscardedAndLoadsAgainWhenShown) {
    showAndWait(pages->saved(), false, 0);
    loadAndWait(pages->savedUrl(QStringLiteral("projects.html")));
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    window.hide();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
    const LoadCounter loads(page());
    window.show();
    EXPECT_EQ(page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    ASSERT_TRUE(loads.waitForEnded(1));
    EXPECT_EQ(page()->url(), pages->savedUrl(QStringLiteral("projects.html")));
    EXPECT_EQ(storedLocale(), en);
    EXPECT_EQ(web.loadError(), std::nullopt);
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
