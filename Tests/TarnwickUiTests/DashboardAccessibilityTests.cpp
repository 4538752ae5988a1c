// The dashboard page of the application itself as assistive technology reads it over AT-SPI:
// what the served page says reaches a screen reader under the dashboard window, however the
// window came to show.
#include "AccessibilityBus.h"
#include "ApplicationRun.h"
#include "EngineDouble.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace tarnwick {
namespace {

using Element = AccessibilityBus::Element;

using namespace atspi;

// The window carries the page's title once the page has loaded, and the application's name
// before.
const QString pageTitle = QStringLiteral("Tarnwick: Overview");
const QString applicationName = QStringLiteral("Project Tarnwick");

// The first start of the web engine takes long on a busy machine.
constexpr int pageLimitMs = 180'000;

// What the application's tree shows of the dashboard window and its page.
struct DashboardTree {
    std::optional<Element> application;

    const Element* window(const QString& title = pageTitle) const {
        return application ? application->find([&](const Element& e) {
            return e.role == frameRole && e.name.startsWith(title);
        })
                           : nullptr;
    }
    const Element* document() const {
        const Element* frame = window();
        return frame ? frame->find([](const Element& e) { return e.role == webDocumentRole; })
                     : nullptr;
    }
    const Element* find(uint role, const QString& name) const {
        const Element* page = document();
        return page ? page->find([&](const Element& e) {
            return e.role == role && e.name.trimmed() == name;
        })
                    : nullptr;
    }
    bool readsThePage() const {
        return find(headingRole, QStringLiteral("Overview")) &&
               find(linkRole, QStringLiteral("project site"));
    }
    std::string outline() const {
        return application ? application->outline().toStdString() : "no application";
    }
};

// How the dashboard window came to show its page.
enum class Showing { atLaunch, afterBackgroundLaunch, afterClosing };

const char* caseName(Showing showing) {
    switch (showing) {
    case Showing::atLaunch:
        return "AtLaunch";
    case Showing::afterBackgroundLaunch:
        return "AfterBackgroundLaunch";
    case Showing::afterClosing:
        return "AfterClosing";
    }
    return "";
}

void PrintTo(Showing showing, std::ostream* out) {
    *out << caseName(showing);
}

// The application with the engine double's demo, its pages served live, and a screen reader
// listening.
class DashboardAccessibilityTest : public testing::TestWithParam<Showing> {
protected:
    void SetUp() override {
        if (!display.ready())
            GTEST_SKIP() << "no virtual X server (Xvfb)";
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.seedDemo());
        ASSERT_EQ(runDouble(app.path("ws"), QStringLiteral("serve"), "{}").status, 0);
        bus.emplace(app.environment(display.name()));
        if (!bus->failure().isEmpty())
            GTEST_SKIP() << bus->failure().toStdString();
        ASSERT_TRUE(bus->switchOn());
    }

    // The served pages go with the workspace's other processes.
    void TearDown() override {
        app.end();
        bus.reset();
    }

    // The application finds the accessibility bus through the session bus.
    QProcessEnvironment environment() const {
        return bus->readable(app.environment(display.name()));
    }

    void start(const QStringList& arguments) {
        app.launch(environment(), arguments);
        ASSERT_TRUE(app.running.waitForStarted());
    }

    // Reads the tree until `condition` holds; each reading asks the application about every
    // element, so a few times a second at most.
    bool read(const std::function<bool(const DashboardTree&)>& condition) {
        const QDeadlineTimer deadline(pageLimitMs);
        while (true) {
            tree.application = bus->application(app.running.processId());
            if (condition(tree))
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(250);
        }
    }

    bool showing() const { return !display.viewable(app.running.processId()).isEmpty(); }

    VirtualDisplay display;
    ApplicationRun app;
    std::optional<AccessibilityBus> bus;
    DashboardTree tree;
};

TEST_P(DashboardAccessibilityTest, ThePagesHeadingAndLinksReachAScreenReader) {
    switch (GetParam()) {
    case Showing::atLaunch:
        start({});
        break;
    case Showing::afterBackgroundLaunch:
        start({QStringLiteral("--background")});
        ASSERT_TRUE(read([](const DashboardTree& t) { return t.window(applicationName); }))
            << tree.outline();
        ASSERT_EQ(app.launchAgain(environment()), 0);
        break;
    case Showing::afterClosing:
        start({});
        ASSERT_TRUE(read(&DashboardTree::readsThePage)) << tree.outline();
        for (const VirtualDisplay::Window& window : display.viewable(app.running.processId()))
            display.close(window.id);
        ASSERT_TRUE(waitFor([this] { return !showing(); }));
        ASSERT_EQ(app.launchAgain(environment()), 0);
        break;
    }
    ASSERT_TRUE(waitFor([this] { return showing(); }, pageLimitMs));

    read(&DashboardTree::readsThePage);
    ASSERT_TRUE(tree.application) << "the application never reached the accessibility bus";
    ASSERT_TRUE(tree.window()) << tree.outline();
    const Element* document = tree.document();
    ASSERT_TRUE(document) << tree.outline();
    EXPECT_FALSE(document->children.isEmpty()) << "an empty page";
    EXPECT_TRUE(tree.find(headingRole, QStringLiteral("Overview"))) << tree.outline();
    EXPECT_TRUE(tree.find(linkRole, QStringLiteral("project site"))) << tree.outline();
    EXPECT_TRUE(tree.find(linkRole, QStringLiteral("Projects"))) << tree.outline();
}

INSTANTIATE_TEST_SUITE_P(, DashboardAccessibilityTest,
                         testing::Values(Showing::atLaunch, Showing::afterBackgroundLaunch,
                                         Showing::afterClosing),
                         [](const testing::TestParamInfo<Showing>& info) {
                             return std::string(caseName(info.param));
                         });

} // namespace
} // namespace tarnwick
