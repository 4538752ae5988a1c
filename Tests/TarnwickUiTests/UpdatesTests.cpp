#include "UpdateFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

const QString arrow = QStringLiteral("\u2191");
const QString person = QStringLiteral("person");
const QString v200 = QStringLiteral("2.0.0");

// The mode argument of the restart script's command line.
QString modeOf(const SpawnCall& call) {
    return call.argv.value(8);
}

class UpdatesTest : public UpdateFixture {
protected:
    void minutes(int count) {
        for (int minute = 0; minute < count; ++minute)
            clock->advance(60s);
    }
};

} // namespace

TEST_F(UpdatesTest, CheckPublishesStagedOrElseAvailable) {
    const struct {
        const char* name;
        QString staged;
        QString offered;
        std::optional<QString> expectStaged;
        std::optional<QString> expectAvailable;
    } cases[] = {
        {"staged newer hides the available one", v200, QStringLiteral("2.1.0"), v200, {}},
        {"staged equal to running",
         QStringLiteral("1.9.0"),
         QStringLiteral("2.1.0"),
         {},
         QStringLiteral("2.1.0")},
        {"staged older than running", QStringLiteral("1.8.0"), {}, {}, {}},
        {"available older than running", {}, QStringLiteral("0.0.1"), {}, QStringLiteral("0.0.1")},
        {"nothing", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(workspace).removeRecursively();
        badges.clear();
        stage(c.staged);
        if (!c.offered.isEmpty())
            offer(c.offered);
        auto updates = make();

        const auto result = updates->check();
        const auto expected =
            c.expectStaged ? std::optional(StagedUpdate{*c.expectStaged}) : std::nullopt;
        EXPECT_EQ(result, expected);
        EXPECT_EQ(updates->staged(), expected);
        EXPECT_EQ(updates->available(), c.expectAvailable
                                            ? std::optional(AvailableUpdate{*c.expectAvailable})
                                            : std::nullopt);
        EXPECT_EQ(badges, (QList<std::optional<QString>>{c.expectStaged ? std::optional(arrow)
                                                                        : std::nullopt}));
    }
}

TEST_F(UpdatesTest, BadgeFollowsTheStagedUpdate) {
    auto updates = make();
    QStringList changes;
    QObject::connect(updates.get(), &Updates::stagedChanged, [&] {
        changes << (updates->staged() ? updates->staged()->version : QStringLiteral("none"));
    });
    stage(v200);
    updates->check();
    updates->check();
    stage({});
    updates->check();

    EXPECT_EQ(badges, (QList<std::optional<QString>>{arrow, arrow, std::nullopt}));
    EXPECT_EQ(changes, (QStringList{v200, QStringLiteral("none")}));
}

TEST_F(UpdatesTest, StagedEqualToRunningIsNoUpdate) {
    stage(QStringLiteral("1.9.0"));
    windowOnScreen = true;
    auto updates = make();
    updates->start();
    updates->promptIfDue();
    windowOnScreen = false;
    minutes(40);

    EXPECT_EQ(prompts, QStringList());
    EXPECT_EQ(spawns.size(), 0);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(badges.contains(arrow));
}

TEST_F(UpdatesTest, PromptWaitsForATitledWindowAndStoresTheVersionFirst) {
    stage(v200);
    auto updates = make();
    std::optional<QJsonValue> storedWhenAsked;
    updates->prompt = [&](const QString& version, Updates::Answer) {
        prompts << version;
        storedWhenAsked = defaults->value(UpdatePrompt::key);
    };
    updates->start();
    updates->promptIfDue();
    minutes(2);
    EXPECT_EQ(prompts, QStringList());
    EXPECT_FALSE(defaults->value(UpdatePrompt::key));

    windowOnScreen = true;
    minutes(1);
    EXPECT_EQ(prompts, QStringList{v200});
    EXPECT_EQ(storedWhenAsked, QJsonValue(v200));
}

TEST_F(UpdatesTest, LaterNeverAsksAgainAlsoAfterARelaunch) {
    defaults = std::make_shared<JsonFileDefaults>(root.filePath(QStringLiteral("defaults.json")));
    SetUp();
    stage(v200);
    windowOnScreen = true;
    answerWith = false;
    {
        auto first = make();
        first->start();
        first->promptIfDue();
        minutes(10);
    }
    EXPECT_EQ(prompts, QStringList{v200});

    defaults = std::make_shared<JsonFileDefaults>(root.filePath(QStringLiteral("defaults.json")));
    auto relaunched = make();
    relaunched->start();
    relaunched->promptIfDue();
    minutes(10);
    EXPECT_EQ(prompts, QStringList{v200});

    stage(QStringLiteral("2.1.0"));
    minutes(10);
    EXPECT_EQ(prompts, (QStringList{v200, QStringLiteral("2.1.0")}));
    EXPECT_EQ(spawns.size(), 0);
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdatesTest, NoSecondAlertWhileOneIsUp) {
    stage(v200);
    windowOnScreen = true;
    auto updates = make();
    updates->check();
    updates->promptIfDue();
    stage(QStringLiteral("2.1.0"));
    updates->check();
    updates->promptIfDue();
    EXPECT_EQ(prompts, QStringList{v200});

    pendingAnswer(false);
    updates->promptIfDue();
    EXPECT_EQ(prompts, (QStringList{v200, QStringLiteral("2.1.0")}));
}

TEST_F(UpdatesTest, RestartNowRestartsIntoTheUpdate) {
    stage(v200);
    windowOnScreen = true;
    answerWith = true;
    auto updates = make();
    updates->check();
    updates->promptIfDue();

    ASSERT_EQ(spawns.size(), 1);
    EXPECT_EQ(modeOf(spawns[0]), QStringLiteral("restart"));
    EXPECT_EQ(spawns[0].argv.value(11), v200);
    EXPECT_EQ(spawns[0].env.value(QStringLiteral("TARNWICK_HOME")), workspace);
    EXPECT_EQ(spawns[0].env.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    EXPECT_TRUE(spawns[0].inherits);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(updates->helperStarted());
    EXPECT_EQ(logLines(), QList{restartLine(QStringLiteral("requested"), person, v200)});
}

TEST_F(UpdatesTest, IdleRestartOnlyAfterHalfAnHourWithoutWindowActivityWorkOrInput) {
    const struct {
        const char* name;
        bool windowFirst = false;
        std::function<void(UpdatesTest&)> atMinute10;
        std::optional<int> restartsAtMinute;
    } cases[] = {
        {"idle from the start", false, {}, 30},
        {"a titled window stays", false, [](UpdatesTest& t) { t.windowOnScreen = true; }, {}},
        {"the application stays active", false, [](UpdatesTest& t) { t.active = true; }, {}},
        {"a question is running", false, [](UpdatesTest& t) { t.workInFlight = true; }, {}},
        {"the last window closed at minute 10", true, {}, 40},
        {"a key press at minute 10", false,
         [](UpdatesTest&) {
             QWidget target;
             QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
             QCoreApplication::sendEvent(&target, &press);
         },
         40},
        {"a mouse press at minute 10", false,
         [](UpdatesTest&) {
             QWidget target;
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                               Qt::RightButton, Qt::RightButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&target, &press);
         },
         40},
        {"a scroll at minute 10", false,
         [](UpdatesTest&) {
             QWidget target;
             QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&target, &wheel);
         },
         40},
        {"a mere mouse move at minute 10", false,
         [](UpdatesTest&) {
             QWidget target;
             QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&target, &move);
         },
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spawns.clear();
        terminated = 0;
        QFile::remove(logFile);
        windowOnScreen = c.windowFirst;
        active = false;
        workInFlight = false;
        clock = std::make_shared<VirtualClock>();
        stage(v200);
        auto updates = make();
        updates->start();

        minutes(10);
        windowOnScreen = false;
        if (c.atMinute10)
            c.atMinute10(*this);
        const int restartAt = c.restartsAtMinute.value_or(60);
        minutes(restartAt - 11);
        EXPECT_EQ(spawns.size(), 0);
        minutes(1);
        if (!c.restartsAtMinute) {
            EXPECT_EQ(spawns.size(), 0);
            continue;
        }
        ASSERT_EQ(spawns.size(), 1);
        EXPECT_EQ(modeOf(spawns[0]), QStringLiteral("background"));
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(logLines(),
                  QList{restartLine(QStringLiteral("requested"), QStringLiteral("idle"), v200)});
        minutes(5);
        EXPECT_EQ(spawns.size(), 1);
    }
}

TEST_F(UpdatesTest, IdleRestartRereadsTheFileFirst) {
    stage(v200);
    auto updates = make();
    updates->start();
    minutes(29);
    stage({});
    minutes(5);
    EXPECT_EQ(spawns.size(), 0);
    EXPECT_EQ(logLines(), QList<QJsonObject>());
}

TEST_F(UpdatesTest, PersonsRestartWithNothingStagedLogsOnlyTheRefusal) {
    auto updates = make();
    updates->restartToUpdate();

    EXPECT_EQ(updates->refusal(), QStringLiteral("no-update"));
    EXPECT_EQ(logLines(), QList{restartLine(QStringLiteral("refused"), person, {},
                                            QStringLiteral("no-update"))});
    EXPECT_EQ(spawns.size(), 0);
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdatesTest, RefusedRestartKeepsRunningUntilARequestGoesAhead) {
    const struct {
        const char* name;
        std::function<void(UpdatesTest&, Updates::Setup&)> spoil;
        QString reason;
        int spawnsTried;
    } cases[] = {
        {"bundle that is no .app",
         [](UpdatesTest& t, Updates::Setup& s) {
             s.bundlePath = t.root.filePath(QStringLiteral("Tarnwick"));
         },
         QStringLiteral("not-a-bundle"), 0},
        {"engine without an absolute path",
         [](UpdatesTest& t, Updates::Setup&) {
             t.defaults->setValue(QStringLiteral("executable"), QStringLiteral("tarnwick"));
         },
         QStringLiteral("not-configured"), 0},
        {"script that does not start",
         [](UpdatesTest& t, Updates::Setup&) {
             t.spawnError = BridgeError::failed(QStringLiteral("No such file or directory"));
         },
         QStringLiteral("spawn-failed"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        spawns.clear();
        spawnError.reset();
        terminated = 0;
        QFile::remove(logFile);
        stage(v200);
        Updates::Setup spoiled = setup();
        c.spoil(*this, spoiled);
        auto updates = make(std::move(spoiled));
        QList<std::optional<QString>> refusals;
        QObject::connect(updates.get(), &Updates::refusalChanged,
                         [&] { refusals << updates->refusal(); });

        updates->restartToUpdate();
        EXPECT_EQ(updates->refusal(), c.reason);
        EXPECT_EQ(logLines(),
                  (QList{restartLine(QStringLiteral("requested"), person, v200),
                         restartLine(QStringLiteral("refused"), person, v200, c.reason)}));
        EXPECT_EQ(spawns.size(), c.spawnsTried);
        EXPECT_EQ(terminated, 0);
        EXPECT_FALSE(updates->helperStarted());

        SetUp();
        spawnError.reset();
        auto mended = make();
        QObject::connect(mended.get(), &Updates::refusalChanged,
                         [&] { refusals << mended->refusal(); });
        mended->restartToUpdate();
        EXPECT_EQ(mended->refusal(), std::nullopt);
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(refusals, QList<std::optional<QString>>{c.reason});
    }
}

TEST_F(UpdatesTest, QuitInstallsWithoutReopeningUnlessAScriptWasStarted) {
    auto updates = make();
    updates->startAtQuit();
    EXPECT_EQ(spawns.size(), 0);

    stage(v200);
    updates->startAtQuit();
    ASSERT_EQ(spawns.size(), 1);
    EXPECT_EQ(modeOf(spawns[0]), QStringLiteral("quit"));
    EXPECT_EQ(logLines(), QList<QJsonObject>());
    EXPECT_EQ(terminated, 0);
}

TEST_F(UpdatesTest, QuitAfterAStartedRestartStartsNothingMore) {
    stage(v200);
    auto updates = make();
    updates->restartToUpdate();
    updates->startAtQuit();
    EXPECT_EQ(spawns.size(), 1);
    EXPECT_EQ(terminated, 1);
}
