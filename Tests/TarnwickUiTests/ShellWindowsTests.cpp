/*
 * Tests the application's windows in one process: the registry that makes and opens them, the
 * delegate that decides what a launch or a reopen shows, and the launch token. The fixture builds
 * a model, a registry over it and a context pointing at both, then fills the registry with scenes.
 * Tests either drive the registry directly or call launch(), which runs a delegate whose opener
 * leads back into the same registry. Window state is then read through the registry, with events
 * processed first where showing, hiding or activation may settle later.
 */
#include "FakePhraseStore.h"
#include "ModelFixture.h"

#include "TarnwickApp/Shell/ActivationToken.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

class ShellWindows : public ModelFixture {
protected:
    // The context must point at the model and the registry before addScenes() receives it, and the
    // registry needs a live model to be constructed over.
    ShellWindows() {
        registry = std::make_unique<WindowRegistry>(*model);
        context.model = model.get();
        context.windows = registry.get();
        addScenes(*registry, context);
    }

    // The delegate goes first because its opener calls into the registry. The model belongs to the
    // base fixture, so it is still there while both are torn down.
    ~ShellWindows() override {
        delegate.reset();
        registry.reset();
    }

    // Makes a fresh delegate and runs its start-up. The reference it returns lasts until the next
    // launch() or the end of the test. With withOpener false the delegate has no way to open
    // windows through the registry.
    ApplicationDelegate& launch(const QStringList& arguments, bool withOpener = true) {
        delegate = std::make_unique<ApplicationDelegate>(context, arguments);
        if (withOpener)
            delegate->setOpenWindow([this](const QString& id) { registry->open(id); });
        // The opener has to be in place by now, since start-up itself may ask for a window. The
        // events processed next let queued shows and hides take effect before a test looks.
        delegate->didFinishLaunching();
        QCoreApplication::processEvents();
        return *delegate;
    }

    // Qt counts a minimized window as visible, so that is checked apart. A window that was never
    // created counts as not shown.
    bool shown(const QString& id) const {
        const QWidget* window = registry->window(id);
        return window && window->isVisible() && !window->isMinimized();
    }

    // Holds plain pointers to objects the fixture owns, so a test that replaces the model or the
    // registry must set them again.
    AppContext context;
    std::unique_ptr<WindowRegistry> registry;
    // Stays null in tests that use only the registry and never call launch().
    std::unique_ptr<ApplicationDelegate> delegate;
};

// One entry for the "requests" array in the engine's answer to "secret"; the slot is a nested
// object of environment and name.
QJsonObject pendingRequest() {
    return {
        {QStringLiteral("requestId"), QStringLiteral("sreq_a")},
        {QStringLiteral("agent"), QStringLiteral("builder")},
        {QStringLiteral("project"), QStringLiteral("shop")},
        {QStringLiteral("slot"), QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")},
                                             {QStringLiteral("name"), QStringLiteral("API_KEY")}}},
        {QStringLiteral("reason"), QStringLiteral("deploy the shop")},
        {QStringLiteral("deadline"), QStringLiteral("2026-01-01T00:00:00Z")}};
}

// The program name comes first, as in QCoreApplication::arguments(), so the option is the second
// element.
const QStringList background{QStringLiteral("ProjectTarnwick"), QStringLiteral("--background")};
const QStringList foreground{QStringLiteral("ProjectTarnwick")};

struct SceneCase {
    QString id;
    QString title;
    QString russianTitle;
    QSize size;
    // Empty where the test makes no claim about the minimum size, as for the dashboard.
    std::optional<QSize> minimum;
};

TEST_F(ShellWindows, EachSceneOpensOnceWithItsTitleAndSizeInTheModelsLanguage) {
    const QList<SceneCase> cases = {
        {WindowRegistry::dashboard,
         QStringLiteral("Dashboard"),
         QStringLiteral("Дашборд"),
         {1320, 860},
         std::nullopt},
        {WindowRegistry::assistant,
         QStringLiteral("Assistant"),
         QStringLiteral("Ассистент"),
         {1080, 760},
         QSize(900, 620)},
        {WindowRegistry::pairing,
         QStringLiteral("Pair this machine"),
         QStringLiteral("Сопряжение этого компьютера"),
         {620, 560},
         QSize(480, 440)},
        {WindowRegistry::secret,
         QStringLiteral("Secret request"),
         QStringLiteral("Запрос секрета"),
         {600, 520},
         QSize(520, 460)},
    };
    for (const SceneCase& c : cases) {
        QWidget* window = registry->open(c.id);
        ASSERT_NE(window, nullptr) << c.id.toStdString();
        EXPECT_EQ(registry->open(c.id), window) << "one window per identifier";
        EXPECT_EQ(WindowRegistry::identifier(window), c.id);
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->size(), c.size);
        if (c.minimum) {
            EXPECT_EQ(window->minimumSize(), *c.minimum);
        }
        EXPECT_NE(qobject_cast<QMainWindow*>(window)->centralWidget(), nullptr);
    }
    // The windows are already open, so this checks that existing titles follow the language
    // without a reopen.
    model->setLanguage(AppLanguage::russian);
    for (const SceneCase& c : cases)
        EXPECT_EQ(registry->window(c.id)->windowTitle(), c.russianTitle);
    // An identifier with no scene gives null and not an empty window.
    EXPECT_EQ(registry->open(QStringLiteral("unknown")), nullptr);
}

// Every window opens whole on the screen; Escape closes the small ones and Ctrl+W any of them,
// as their close buttons do.
TEST_F(ShellWindows, WindowsOpenWithinTheScreenAndCloseByTheirKeys) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QStringList escaping{WindowRegistry::pairing, WindowRegistry::secret,
                               WindowRegistry::settings};
    for (const QString& id : registry->sceneIds()) {
        QWidget* window = registry->open(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << id.toStdString();
        // The frame geometry includes the window's decorations, so the title bar and borders must
        // fit as well as the content.
        EXPECT_TRUE(area.contains(window->frameGeometry())) << id.toStdString();
        QTest::keyClick(window, Qt::Key_Escape);
        // For pairing the list contains the id, so visible must be false; for the dashboard it
        // does not, so the window must have survived Escape.
        EXPECT_EQ(window->isVisible(), !escaping.contains(id)) << id.toStdString();
        // Brings back a window that Escape closed, so that Ctrl+W is tried on an open, active
        // window in every round.
        registry->open(id);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << id.toStdString();
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible()) << id.toStdString();
    }
}

// A screen smaller than a window's default size gets the window in whole all the same.
TEST_F(ShellWindows, AWindowLargerThanTheScreenIsFittedToIt) {
    // A copy, so the changes below leave the registered dashboard scene as it is.
    WindowRegistry::Scene scene = *registry->scene(WindowRegistry::dashboard);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On a 1920 by 1080 area this asks for 2220 by 1380, too large in both directions whatever the
    // screen.
    scene.defaultSize = area.size() + QSize(300, 300);
    scene.content = {};
    registry->addScene(QStringLiteral("huge"), scene);
    QWidget* window = registry->open(QStringLiteral("huge"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

TEST_F(ShellWindows, OpeningAClosedOrMinimizedWindowBringsTheSameOneBack) {
    QWidget* window = registry->open(WindowRegistry::assistant);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Getting the same pointer back shows that closing only hides a window; its state outlives the
    // close.
    EXPECT_EQ(registry->open(WindowRegistry::assistant), window);
    EXPECT_TRUE(shown(WindowRegistry::assistant));
    window->setWindowState(Qt::WindowMinimized);
    registry->open(WindowRegistry::assistant);
    EXPECT_TRUE(shown(WindowRegistry::assistant));
}

TEST_F(ShellWindows, ForegroundLaunchShowsTheDashboardAndNeverQuitsOnTheLastClose) {
    ApplicationDelegate& app = launch(foreground);
    EXPECT_FALSE(app.launchedInBackground());
    EXPECT_TRUE(shown(WindowRegistry::dashboard));
    // This is an application-wide Qt setting that is true by default, so start-up has to turn it
    // off for the application to outlive its last window.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(app.backgroundHold().on);
}

// Remembers every native window that the desktop was asked to put on the screen.
class ScreenWatch : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread, so
    // windows created later are watched too.
    ScreenWatch() { qApp->installEventFilter(this); }
    ~ScreenWatch() override { qApp->removeEventFilter(this); }

    // A widget without a native window yet cannot have been on screen, hence false.
    bool everOnScreen(const QWidget* window) const {
        return window->windowHandle() && onScreen.contains(window->windowHandle());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* native = qobject_cast<QWindow*>(watched);
        if (native && (event->type() == QEvent::Show || event->type() == QEvent::Expose))
            onScreen.insert(native);
        // Passes the event on, so watching changes nothing in what the windows receive.
        return QObject::eventFilter(watched, event);
    }

private:
    // The pointers are only compared, never followed, so an entry may outlive its window.
    QSet<const QWindow*> onScreen;
};

TEST_F(ShellWindows, BackgroundLaunchIsWholeButNeverShowsTheDashboard) {
    auto store = std::make_shared<FakePhraseStore>();
    store->stored = QStringLiteral("blue sky");
    phraseStore = store;
    secretEngine = QStringLiteral("/trusted/project-tarnwick");
    // The phrase store and the engine path are set before the model is made. The registry, the
    // context and the scenes are then built again over this model, as the constructor did for the
    // first.
    makeModel();
    context.model = model.get();
    registry = std::make_unique<WindowRegistry>(*model);
    context.windows = registry.get();
    addScenes(*registry, context);
    model->setOpenWindow([this](const QString& id) { registry->open(id); });
    // Prepared before the launch, because the secret watch asks the engine once the hidden
    // dashboard's show-time steps run.
    engine.answer(QStringLiteral("secret"),
                  QJsonObject{{QStringLiteral("requests"), QJsonArray{pendingRequest()}}});
    // Must exist before the launch. A later isVisible() tells only the present state, while this
    // also catches a dashboard that flashed up and was hidden again.
    const ScreenWatch screen;

    ApplicationDelegate& app = launch(background);
    EXPECT_TRUE(app.launchedInBackground());
    EXPECT_TRUE(app.backgroundHold().on);
    // The window the desktop opens at start exists and is hidden at once, never painted.
    QWidget* dashboard = registry->window(WindowRegistry::dashboard);
    ASSERT_NE(dashboard, nullptr);
    EXPECT_FALSE(dashboard->isVisible());
    EXPECT_FALSE(screen.everOnScreen(dashboard));
    // Its show-time steps ran: the secret watch asks the engine and opens the prompt.
    settle();
    EXPECT_FALSE(engine.calls(QStringLiteral("secret")).isEmpty());
    EXPECT_TRUE(shown(WindowRegistry::secret));
    EXPECT_FALSE(shown(WindowRegistry::dashboard));
    EXPECT_FALSE(screen.everOnScreen(dashboard));
}

TEST_F(ShellWindows, BackgroundLaunchKeepsDashboardAndAssistantHiddenButNotPairing) {
    ApplicationDelegate& app = launch(background);
    EXPECT_TRUE(app.launchedInBackground());
    EXPECT_TRUE(app.backgroundHold().on);
    EXPECT_NE(registry->window(WindowRegistry::dashboard), nullptr);
    EXPECT_FALSE(shown(WindowRegistry::dashboard));
    // Whatever shows a held window during the hold, it is hidden again at once.
    registry->showWithoutActivating(WindowRegistry::dashboard);
    registry->showWithoutActivating(WindowRegistry::assistant);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(WindowRegistry::dashboard));
    EXPECT_FALSE(shown(WindowRegistry::assistant));
    EXPECT_TRUE(app.backgroundHold().on);
    // Pairing is outside the hold, so it appears while the hold is still on.
    registry->showWithoutActivating(WindowRegistry::pairing);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(WindowRegistry::pairing));
}

TEST_F(ShellWindows, ReopenEndsTheHoldAndOpensTheDashboard) {
    ApplicationDelegate& app = launch(background);
    app.reopen();
    QCoreApplication::processEvents();
    EXPECT_FALSE(app.backgroundHold().on);
    EXPECT_TRUE(shown(WindowRegistry::dashboard));
    registry->open(WindowRegistry::assistant);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(WindowRegistry::assistant)) << "no longer held";
}

TEST_F(ShellWindows, ShowDashboardRestoresTheMinimizedOne) {
    ApplicationDelegate& app = launch(foreground);
    QWidget* dashboard = registry->window(WindowRegistry::dashboard);
    dashboard->setWindowState(Qt::WindowMinimized);
    app.showDashboard();
    EXPECT_FALSE(dashboard->isMinimized());
    // A count of one shows that the minimized window was restored and no second one was made.
    EXPECT_EQ(registry->windows().size(), 1);
}

TEST_F(ShellWindows, AReopenWithATokenActivatesTheDashboardThatCountsAsOnScreen) {
    ApplicationDelegate& app = launch(foreground);
    registry->open(WindowRegistry::dashboard);
    registry->open(WindowRegistry::assistant);
    QWidget* assistant = registry->window(WindowRegistry::assistant);
    // Leaves the dashboard visible but not active, so only a real activation by the reopen can
    // satisfy the last wait.
    assistant->activateWindow();
    // Activation goes through the window system and arrives later, so it is waited for and not
    // read at once.
    ASSERT_TRUE(QTest::qWaitFor([assistant] { return QApplication::activeWindow() == assistant; }));
    app.reopen(QByteArrayLiteral("launcher-token"));
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return QApplication::activeWindow() == registry->window(WindowRegistry::dashboard);
    }));
    // A token left in the environment would be inherited by every process started afterwards.
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
}

TEST(LaunchToken, IsTakenOutOfTheEnvironment) {
    qputenv("XDG_ACTIVATION_TOKEN", "wayland-token");
    qputenv("DESKTOP_STARTUP_ID", "x11-id");
    // With both variables set the Wayland token wins, yet both are removed.
    EXPECT_EQ(takeLaunchToken(), QByteArrayLiteral("wayland-token"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
    qputenv("DESKTOP_STARTUP_ID", "x11-id");
    // With only the startup id present, that is the token returned.
    EXPECT_EQ(takeLaunchToken(), QByteArrayLiteral("x11-id"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
}

TEST_F(ShellWindows, ShowDashboardWithoutAnOpenerOpensNothing) {
    ApplicationDelegate& app = launch(background, false);
    app.reopen();
    QCoreApplication::processEvents();
    // Ending the hold does not depend on the opener; only the opening does.
    EXPECT_FALSE(app.backgroundHold().on);
    // The window opened at start stays hidden: nothing may open it again.
    EXPECT_FALSE(shown(WindowRegistry::dashboard));
}

} // namespace
} // namespace tarnwick
