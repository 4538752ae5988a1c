#include "EngineDouble.h"
#include "ModelFixture.h"

#include "TarnwickCore/Text/Localizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace tarnwick {
namespace {

const QString workspace = QStringLiteral("/home/ann/ws");
const QString savedPage = QStringLiteral("/home/ann/ws/dashboard/index.html");
const QString livePage = QStringLiteral("http://127.0.0.1:8765/dashboard/index.html");

DashboardOrigin liveOrigin() {
    return *DashboardOrigin::live(livePage);
}

DashboardOrigin savedOrigin() {
    return *DashboardOrigin::files(savedPage, workspace);
}

DashboardMode files(std::optional<QDateTime> builtAt = {}, bool alwaysOn = false,
                    bool portBusy = false) {
    return {DashboardMode::Files{savedOrigin(), std::move(builtAt), alwaysOn, portBusy}};
}

DashboardMode notBuilt(bool portBusy = false) {
    return {DashboardMode::NotBuilt{portBusy}};
}

QJsonObject reply(const QString& server, const QJsonObject& more = {}) {
    QJsonObject object = more;
    object.insert(QStringLiteral("server"), server);
    return object;
}

QJsonObject withFiles(const QString& server, QJsonObject more = {}) {
    more.insert(QStringLiteral("files"), savedPage);
    return reply(server, more);
}

TEST(DashboardModeFromReply, FollowsTheServerTheUrlAndTheSavedPages) {
    const QString url = QStringLiteral("url");
    const QString builtAt = QStringLiteral("built_at");
    const QString alwaysOn = QStringLiteral("always_on");
    const QDateTime march5 = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    struct Case {
        const char* name;
        QJsonObject reply;
        DashboardMode expected;
    };
    const Case cases[] = {
        {"verified live page wins over files",
         withFiles(QStringLiteral("verified"), {{url, livePage}}),
         {DashboardMode::Live{liveOrigin()}}},
        {"verified url on another host",
         withFiles(QStringLiteral("verified"),
                   {{url, QStringLiteral("http://example.org:8765/dashboard/index.html")}}),
         files()},
        {"url that is not a string", withFiles(QStringLiteral("verified"), {{url, 8765}}), files()},
        {"live url while the server is not verified",
         withFiles(QStringLiteral("stopped"), {{url, livePage}}), files()},
        {"port held by another account", withFiles(QStringLiteral("other-account")),
         files({}, false, true)},
        {"port held by another workspace, nothing saved", reply(QStringLiteral("other-workspace")),
         notBuilt(true)},
        {"any other server, nothing saved", reply(QStringLiteral("stopped")), notBuilt()},
        {"server missing", QJsonObject{{QStringLiteral("files"), savedPage}}, files()},
        {"server not a string", QJsonObject{{QStringLiteral("server"), true}}, notBuilt()},
        {"saved page outside the workspace",
         reply(QStringLiteral("stopped"),
               {{QStringLiteral("files"), QStringLiteral("/tmp/index.html")}}),
         notBuilt()},
        {"saved page escaping through dot segments",
         reply(QStringLiteral("stopped"),
               {{QStringLiteral("files"), QStringLiteral("/home/ann/ws/../x/index.html")}}),
         notBuilt()},
        {"build time in UTC",
         withFiles(QStringLiteral("stopped"), {{builtAt, QStringLiteral("2024-03-05T14:07:09Z")}}),
         files(march5)},
        {"build time with an offset",
         withFiles(QStringLiteral("stopped"),
                   {{builtAt, QStringLiteral("2024-03-05T16:07:09+02:00")}}),
         files(march5)},
        {"build time with fractional seconds",
         withFiles(QStringLiteral("stopped"),
                   {{builtAt, QStringLiteral("2024-03-05T14:07:09.5Z")}}),
         files()},
        {"build time without a zone",
         withFiles(QStringLiteral("stopped"), {{builtAt, QStringLiteral("2024-03-05T14:07:09")}}),
         files()},
        {"build time without a time",
         withFiles(QStringLiteral("stopped"), {{builtAt, QStringLiteral("2024-03-05")}}), files()},
        {"impossible build time",
         withFiles(QStringLiteral("stopped"), {{builtAt, QStringLiteral("2024-13-45T14:07:09Z")}}),
         files()},
        {"build time as a number", withFiles(QStringLiteral("stopped"), {{builtAt, 1709647629}}),
         files()},
        {"always on", withFiles(QStringLiteral("stopped"), {{alwaysOn, true}}), files({}, true)},
        {"always on as the string true",
         withFiles(QStringLiteral("stopped"), {{alwaysOn, QStringLiteral("true")}}), files()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Model::mode(c.reply, workspace), c.expected) << c.name;
}

// A model whose active workspace is `workspace`, on a scripted engine.
class DashboardFixture : public ModelFixture {
protected:
    DashboardFixture() {
        makeModel({{QStringLiteral("executable"), QStringLiteral("/opt/engine")},
                   {QStringLiteral("workspace"), workspace}});
    }

    void refresh(const FakeEngine::Outcome& outcome) {
        engine.answer(QStringLiteral("dashboard"), outcome);
        QCoro::waitFor(model->refreshDashboard());
    }
};

TEST_F(DashboardFixture, ARefreshTakesTheModeAndTheBuildTextAsSent) {
    EXPECT_EQ(model->dashboardMode(), DashboardMode{});
    model->setLanguage(AppLanguage::english);
    refresh(BridgeError::timeout());
    const QString fractional = QStringLiteral("2024-03-05T14:07:09.250Z");
    refresh(withFiles(QStringLiteral("stopped"), {{QStringLiteral("built_at"), fractional}}));
    EXPECT_EQ(model->dashboardMode(), files());
    EXPECT_EQ(model->dashboardBuiltAt(), fractional);
    EXPECT_EQ(model->dashboardFailure(), std::nullopt);
    EXPECT_EQ(engine.calls(QStringLiteral("dashboard")).last().request, TextMap());

    refresh(reply(QStringLiteral("stopped"), {{QStringLiteral("built_at"), 7}}));
    EXPECT_EQ(model->dashboardMode(), notBuilt());
    EXPECT_EQ(model->dashboardBuiltAt(), std::nullopt);
}

TEST_F(DashboardFixture, AFailedRefreshIsUnavailable) {
    struct Case {
        const char* name;
        AppLanguage language;
        FakeEngine::Outcome outcome;
        Failure failure;
    };
    const Case cases[] = {
        {"engine failure",
         AppLanguage::english,
         BridgeError::backend(QStringLiteral("unknown-workspace")),
         {QStringLiteral("unknown-workspace"), std::nullopt}},
        {"reply without server",
         AppLanguage::english,
         QJsonObject(),
         {QStringLiteral("backend-incompatible"),
          QStringLiteral("engine without the dashboard actions")}},
        {"reply without server, in Russian",
         AppLanguage::russian,
         QJsonObject{{QStringLiteral("files"), savedPage}},
         {QStringLiteral("backend-incompatible"),
          Localizer::shared().text(QStringLiteral("engine without the dashboard actions"),
                                   QStringLiteral("ru"), {})}},
    };
    for (const Case& c : cases) {
        model->setLanguage(c.language);
        refresh(withFiles(QStringLiteral("stopped")));
        refresh(c.outcome);
        EXPECT_EQ(model->dashboardMode(), DashboardMode{DashboardMode::Unavailable{}}) << c.name;
        EXPECT_EQ(model->dashboardFailure(), c.failure) << c.name;
        EXPECT_FALSE(model->dashboardWorking()) << c.name;
    }
}

TEST_F(DashboardFixture, ActionsRunOneAtATimeAndKeepTheModeOnFailure) {
    refresh(withFiles(QStringLiteral("stopped"),
                      {{QStringLiteral("built_at"), QStringLiteral("2024-03-05T14:07:09Z")}}));
    EXPECT_TRUE(model->canStartServer());

    engine.hold(QStringLiteral("serve"));
    engine.answer(QStringLiteral("serve"), BridgeError::timeout());
    auto serving = model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout);
    settle();
    EXPECT_TRUE(model->dashboardWorking());
    EXPECT_FALSE(model->canStartServer());
    QCoro::waitFor(model->dashboardAction(QStringLiteral("build"), Model::buildTimeout));
    EXPECT_TRUE(engine.calls(QStringLiteral("build")).isEmpty()) << "a second action is dropped";
    engine.release();
    QCoro::waitFor(serving);
    EXPECT_FALSE(model->dashboardWorking());
    EXPECT_EQ(model->dashboardMode(),
              files(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)));
    EXPECT_EQ(model->dashboardFailure(),
              (Failure{QStringLiteral("backend-timeout"), std::nullopt}));

    engine.answer(QStringLiteral("serve"),
                  withFiles(QStringLiteral("verified"), {{QStringLiteral("url"), livePage}}));
    QCoro::waitFor(model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout));
    EXPECT_EQ(model->dashboardMode(), DashboardMode{DashboardMode::Live{liveOrigin()}});
    EXPECT_EQ(model->dashboardFailure(), std::nullopt);
    EXPECT_EQ(model->dashboardBuiltAt(), QStringLiteral("2024-03-05T14:07:09Z"))
        << "only a refresh updates it";
    EXPECT_FALSE(model->canStartServer());
}

TEST_F(DashboardFixture, AServerIsStartedOnlyForSavedPagesWithAFreePort) {
    const struct {
        QJsonObject reply;
        bool canStart;
    } cases[] = {
        {withFiles(QStringLiteral("stopped")), true},
        {withFiles(QStringLiteral("other-account")), false},
        {reply(QStringLiteral("stopped")), false},
        {withFiles(QStringLiteral("verified"), {{QStringLiteral("url"), livePage}}), false},
    };
    int changes = 0;
    QObject::connect(model.get(), &Model::canStartServerChanged, [&changes] { ++changes; });
    for (const auto& c : cases) {
        refresh(c.reply);
        EXPECT_EQ(model->canStartServer(), c.canStart)
            << QJsonDocument(c.reply).toJson().constData();
    }
    EXPECT_EQ(changes, 2) << "announced only when it changes";
}

TEST_F(DashboardFixture, SavingAnotherEngineDropsARunningBuild) {
    engine.answer(QStringLiteral("status"), readyStatus());
    refresh(withFiles(QStringLiteral("stopped")));
    engine.hold(QStringLiteral("build"));
    engine.answer(QStringLiteral("build"),
                  withFiles(QStringLiteral("verified"), {{QStringLiteral("url"), livePage}}));
    auto building = model->dashboardAction(QStringLiteral("build"), Model::buildTimeout);
    settle();
    engine.answer(QStringLiteral("dashboard"),
                  BridgeError::missing(QStringLiteral("/other/engine")));
    changeEngine();
    EXPECT_FALSE(model->dashboardWorking());
    EXPECT_EQ(model->dashboardMode(), DashboardMode{DashboardMode::Unavailable{}});
    engine.release();
    QCoro::waitFor(building);
    EXPECT_EQ(model->dashboardMode(), DashboardMode{DashboardMode::Unavailable{}});
    EXPECT_EQ(model->dashboardFailure()->code, QStringLiteral("backend-missing"));
    EXPECT_FALSE(model->dashboardWorking());
}

TEST_F(DashboardFixture, ALateRefreshOfTheOldEngineIsDropped) {
    engine.hold(QStringLiteral("dashboard"));
    auto refreshing = model->refreshDashboard();
    settle();
    engine.answer(QStringLiteral("dashboard"), reply(QStringLiteral("stopped")));
    changeEngine();
    engine.answer(QStringLiteral("dashboard"), withFiles(QStringLiteral("stopped")));
    engine.release();
    QCoro::waitFor(refreshing);
    EXPECT_EQ(model->dashboardMode(), notBuilt());
}

TEST_F(DashboardFixture, DatesFollowTheInterfaceLanguage) {
    const QDateTime instant = QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::LocalTime);
    model->setLanguage(AppLanguage::english);
    const QString english = model->when(instant);
    EXPECT_TRUE(english.contains(QStringLiteral("Mar"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("2024"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("2:07"))) << english.toStdString();
    model->setLanguage(AppLanguage::russian);
    const QString russian = model->when(instant);
    EXPECT_TRUE(russian.contains(QStringLiteral("мар"))) << russian.toStdString();
    EXPECT_TRUE(russian.contains(QStringLiteral("14:07"))) << russian.toStdString();
}

// The dashboard actions of the engine test double, through real child processes.
class DashboardOnTheDouble : public testing::Test {
protected:
    DashboardOnTheDouble() : model(modelOnTheDouble(home.path())) {}

    // The live server the double started outlives it: it belongs to the test.
    ~DashboardOnTheDouble() override {
        QFile state(home.path() + QStringLiteral("/double/dashboard.json"));
        if (!state.open(QIODevice::ReadOnly))
            return;
        const int pid = QJsonDocument::fromJson(state.readAll())[QStringLiteral("pid")].toInt();
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }

    void plan(const QJsonObject& plan) {
        ASSERT_TRUE(writeDoubleState(home.path(), QStringLiteral("dashboard"),
                                     {{QStringLiteral("plan"), plan}}));
    }

    static QString fetched(const QUrl& url) {
        QProcess fetch;
        fetch.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, urllib.request; "
                            "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())"),
             url.toString()});
        fetch.waitForFinished();
        return QString::fromUtf8(fetch.readAllStandardOutput());
    }

    QTemporaryDir home;
    std::unique_ptr<Model> model;
};

TEST_F(DashboardOnTheDouble, BuildsThenServesThePagesLive) {
    QCoro::waitFor(model->refreshDashboard());
    EXPECT_EQ(model->dashboardMode(), notBuilt());

    QCoro::waitFor(model->dashboardAction(QStringLiteral("build"), Model::buildTimeout));
    const QString index = home.path() + QStringLiteral("/dashboard/index.html");
    ASSERT_EQ(model->dashboardMode().origin(), DashboardOrigin::files(index, home.path()));
    EXPECT_EQ(model->dashboardBuiltAt(), std::nullopt);
    QCoro::waitFor(model->refreshDashboard());
    const auto* saved = std::get_if<DashboardMode::Files>(&model->dashboardMode().value);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->builtAt);
    EXPECT_EQ(saved->builtAt->toString(Qt::ISODate), *model->dashboardBuiltAt());
    EXPECT_TRUE(model->canStartServer());

    QCoro::waitFor(model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout));
    EXPECT_EQ(model->dashboardFailure(), std::nullopt);
    const std::optional<DashboardOrigin> live = model->dashboardMode().origin();
    ASSERT_TRUE(live && live->isLive());
    const QString page = fetched(live->base());
    EXPECT_TRUE(page.contains(QStringLiteral("tarnwick.locale"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"projects.html\""))) << page.toStdString();
}

TEST_F(DashboardOnTheDouble, ARefreshDuringAServerStartKeepsTheServer) {
    plan({{QStringLiteral("delay"),
           QJsonObject{{QStringLiteral("serve"), 2}, {QStringLiteral("dashboard"), 2}}}});
    QCoro::Task<> serving = model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout);
    QCoro::Task<> refreshing = model->refreshDashboard();
    QCoro::waitFor(std::move(serving));
    QCoro::waitFor(std::move(refreshing));
    QCoro::waitFor(model->refreshDashboard());
    const std::optional<DashboardOrigin> live = model->dashboardMode().origin();
    ASSERT_TRUE(live && live->isLive()) << "the server started is the server reported";
    EXPECT_TRUE(fetched(live->base()).contains(QStringLiteral("tarnwick.locale")));
}

TEST_F(DashboardOnTheDouble, AServerStartIsRefusedWhileAnotherHoldsThePort) {
    const std::pair<const char*, const char*> cases[] = {
        {"other-workspace", "dashboard-port-busy"}, {"other-account", "dashboard-port-foreign"}};
    for (const auto& [server, code] : cases) {
        plan({{QStringLiteral("server"), QLatin1String(server)}});
        QCoro::waitFor(model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout));
        EXPECT_EQ(model->dashboardFailure(), (Failure{QLatin1String(code), std::nullopt}));
        EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/dashboard/index.html")));
    }
}

TEST_F(DashboardOnTheDouble, EngineFailuresAndForeignServers) {
    plan({{QStringLiteral("fail"),
           QJsonObject{{QStringLiteral("serve"), QStringLiteral("dashboard-port-busy")}}},
          {QStringLiteral("server"), QStringLiteral("other-workspace")}});
    QCoro::waitFor(model->refreshDashboard());
    EXPECT_EQ(model->dashboardMode(), notBuilt(true));
    QCoro::waitFor(model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout));
    EXPECT_EQ(model->dashboardFailure(),
              (Failure{QStringLiteral("dashboard-port-busy"), std::nullopt}));
    EXPECT_EQ(model->dashboardMode(), notBuilt(true));
    EXPECT_FALSE(model->dashboardWorking());
}

} // namespace
} // namespace tarnwick
