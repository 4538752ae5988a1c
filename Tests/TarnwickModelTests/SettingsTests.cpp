/*
 * Covers what happens between typing a setting and having it stored and in use: paths are tidied,
 * values are written, and a different engine resets the assistant. The date of the last save is
 * watched through its change signal, so intermediate states count as well as the final one. Usage
 * data has its own switch in the engine, tested first against scripted replies and then with a
 * double run as a child process. Storage can fail while the connection succeeds, and the two
 * outcomes are checked apart.
 */
#include "EngineDouble.h"
#include "ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tarnwick {
namespace {

TEST(ResolvedWorkspace, TrimsBlanksAndResolvesLinksOrTheParent) {
    QTemporaryDir scratch;
    // The temporary folder's own path may run through a link, as on macOS. The expected paths are
    // built from the canonical form so that only the link made here is resolved.
    const QString base = QDir(scratch.path()).canonicalPath();
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/link")));
    // An existing path is resolved whole. If only its last part is missing, the parent is resolved
    // and the name put back: /link/new becomes /real/new. If the parent is missing too, the text
    // stays as typed, down to its closing slash. Relative and ~ paths are trimmed but not
    // resolved. A newline is not trimmed, so "/link\n" counts as a name of its own that does not
    // exist.
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {QStringLiteral("  \t") + base + QStringLiteral("/link \t"),
         base + QStringLiteral("/real")},
        {base + QStringLiteral("/real/../link/."), base + QStringLiteral("/real")},
        {base + QStringLiteral("/link/new"), base + QStringLiteral("/real/new")},
        {base + QStringLiteral("/link/new//"), base + QStringLiteral("/real/new")},
        {base + QStringLiteral("/missing/new/"), base + QStringLiteral("/missing/new/")},
        {base + QStringLiteral("/missing/new"), base + QStringLiteral("/missing/new")},
        {QStringLiteral(" ws/here "), QStringLiteral("ws/here")},
        {QStringLiteral("~/ws"), QStringLiteral("~/ws")},
        {base + QStringLiteral("/link\n"), base + QStringLiteral("/link\n")},
        // Every space of the class: a pasted no-break space, an ideographic one, a thin one.
        {QStringLiteral("\u00A0") + base + QStringLiteral("/link\u3000\u2009"),
         base + QStringLiteral("/real")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/tarnwick-no-such-folder"), QStringLiteral("/tarnwick-no-such-folder")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::resolved(c.typed), c.expected) << c.typed.toStdString();
}

class SettingsFixture : public ModelFixture {
protected:
    // The base class has already built the model when this runs. Each signal appends whether a
    // date was present at that moment, so clearing and setting the date leave separate entries.
    SettingsFixture() {
        QObject::connect(model.get(), &Model::savedAtChanged, model.get(),
                         [this] { savedAtSeen.append(model->savedAt().has_value()); });
    }

    // The key must already be stored, because -> may not be used on an empty optional. Tests that
    // expect a missing value compare the optional itself.
    QString stored(const QString& key) const { return defaults->value(key)->toString(); }

    // Whether `savedAt` held a date, at every change.
    QList<bool> savedAtSeen;
};

TEST_F(SettingsFixture, SavingUnchangedValuesStoresThemAndKeepsTheAssistant) {
    connect({entry(QStringLiteral("c1"), QStringLiteral("One"))});
    model->setQuestion(QStringLiteral("Draft"));
    QCoro::waitFor(model->saveSettings());
    QCoro::waitFor(model->saveSettings());
    EXPECT_EQ(stored(QStringLiteral("executable")), model->executable());
    EXPECT_EQ(stored(QStringLiteral("workspace")), model->workspace());
    EXPECT_EQ(model->selected(), QStringLiteral("c1"));
    EXPECT_EQ(model->question(), QStringLiteral("Draft"));
    // The first save goes from no date to a date, giving one entry. The second clears the old date
    // before setting the new one, giving false and then true.
    EXPECT_EQ(savedAtSeen, (QList<bool>{true, false, true}));
}

TEST_F(SettingsFixture, SavingTrimsTheEngineAndResolvesTheWorkspace) {
    // The no-break spaces U+00A0 and U+202F are trimmed along with plain spaces and tabs, since a
    // pasted path may bring them in.
    model->setExecutable(QStringLiteral(" \u00A0\t/opt/engine\t\u202F "));
    model->setWorkspace(QStringLiteral("  relative/ws"));
    QCoro::waitFor(model->saveSettings());
    EXPECT_EQ(model->executable(), QStringLiteral("/opt/engine"));
    EXPECT_EQ(model->workspace(), QStringLiteral("relative/ws"));
    EXPECT_EQ(stored(QStringLiteral("executable")), QStringLiteral("/opt/engine"));
    EXPECT_EQ(stored(QStringLiteral("workspace")), QStringLiteral("relative/ws"));
}

TEST_F(SettingsFixture, SavingAnotherEngineStartsTheAssistantOver) {
    // The setup gives every piece of assistant state a value other than its default: job, turns,
    // lists, scope, draft and dashboard. Without that, the checks for a reset would pass on a
    // model that reset nothing.
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    connect({entry(QStringLiteral("c1"), QStringLiteral("One"))},
            {project(QStringLiteral("p1"), QStringLiteral("Alpha"))});
    model->setSelected(QStringLiteral("c1"));
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    model->setScope(QStringLiteral("p1"));
    model->setQuestion(QStringLiteral("Draft"));
    engine.answer(QStringLiteral("dashboard"),
                  QJsonObject{{QStringLiteral("server"), QStringLiteral("stopped")}});
    QCoro::waitFor(model->refreshDashboard());
    ASSERT_TRUE(model->busy());
    ASSERT_EQ(model->turns().size(), 1);

    engine.answer(QStringLiteral("status"), BridgeError::missing(QStringLiteral("/other/engine")));
    // The save also asks for the dashboard. Holding that reply keeps the save unfinished, so the
    // state can be read after the reset and before the new engine's dashboard answer fills it in
    // again.
    engine.hold(QStringLiteral("dashboard"));
    model->setExecutable(QStringLiteral("/other/engine"));
    auto saving = model->saveSettings();
    settle();
    EXPECT_EQ(model->dashboardMode(), DashboardMode{}) << "checking until the new engine answers";
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_TRUE(model->turns().isEmpty());
    EXPECT_TRUE(model->conversations().isEmpty());
    EXPECT_TRUE(model->projects().isEmpty());
    EXPECT_EQ(model->scope(), QString());
    EXPECT_EQ(model->question(), QString());
    EXPECT_FALSE(model->connected());
    engine.release();
    QCoro::waitFor(saving);
    // Long enough for a poller left from j1 to wake and ask about its job.
    clock->advance(std::chrono::seconds(10));
    EXPECT_TRUE(engine.calls(QStringLiteral("job")).isEmpty()) << "the old job is not followed";
    EXPECT_EQ(model->failure()->code, QStringLiteral("backend-missing"));
    EXPECT_EQ(savedAtSeen, QList<bool>()) << "settings that do not connect are never saved-at";
}

// The settings file's folder cannot be made: a file has its name.
TEST_F(SettingsFixture, SettingsThatCannotBeStoredAreNeverReportedSaved) {
    QTemporaryDir scratch;
    const auto file = unwritableDefaults(scratch);
    // A model of its own is needed because the fixture's one writes to a working store. It shares
    // the fake engine and the clock, so it still connects normally.
    Model settings(
        file, engine.transport(), [] { return QStringList{QStringLiteral("en")}; }, {}, clock);
    engine.answer(QStringLiteral("status"), readyStatus());
    settings.setExecutable(QStringLiteral("/opt/engine"));
    QCoro::waitFor(settings.saveSettings());
    // The connection works, so the missing date and the unsaved mark can only come from the failed
    // write.
    EXPECT_TRUE(settings.connected());
    EXPECT_TRUE(settings.unsaved());
    EXPECT_EQ(settings.savedAt(), std::nullopt);
    EXPECT_EQ(file->value(QStringLiteral("executable")), std::nullopt);

    // This write fails too, which leaves two kinds of setting unsaved: the engine settings and the
    // language.
    settings.setLanguage(AppLanguage::russian);
    EXPECT_EQ(settings.languageCode(), QStringLiteral("ru")) << "the choice holds until quit";

    // Once the file can be written, each kind of setting is saved again by its own change.
    ASSERT_TRUE(QFile::remove(scratch.filePath(QStringLiteral("config"))));
    // Saving writes the engine settings but not the language. The model therefore has a saved date
    // and is still marked unsaved, so neither value can be derived from the other.
    QCoro::waitFor(settings.saveSettings());
    EXPECT_TRUE(settings.unsaved()) << "the language is still not stored";
    EXPECT_TRUE(settings.savedAt());
    // Going back from Russian to English is a real change, which triggers the write that was still
    // owed.
    settings.setLanguage(AppLanguage::english);
    EXPECT_FALSE(settings.unsaved());
    EXPECT_EQ(file->value(QStringLiteral("executable")), QJsonValue(QStringLiteral("/opt/engine")));
}

TEST_F(SettingsFixture, UsageDataFollowsTheEnginesSwitch) {
    const QString analytics = QStringLiteral("analytics");
    const auto on = [](const QJsonValue& value) {
        return QJsonObject{{QStringLiteral("on"), value}};
    };
    // An empty set means the case only loads the state; otherwise the switch is set to that value.
    // The outcomes are used up in order, one per request, and ops lists the requests they should
    // meet.
    struct Case {
        const char* name;
        std::optional<bool> set;
        QList<FakeEngine::Outcome> outcomes;
        QStringList ops;
        std::optional<bool> expected;
    };
    // Only a Boolean reply counts. A string leaves the state unknown and causes no second request,
    // whereas a failed switch asks for the status once. If on times out and the status then says
    // false, the result is false, not the value the user wanted.
    const Case cases[] = {
        {"switched on", true, {on(true)}, {QStringLiteral("on")}, true},
        {"switched off", false, {on(false)}, {QStringLiteral("off")}, false},
        {"switch answered with a string",
         true,
         {on(QStringLiteral("true"))},
         {QStringLiteral("on")},
         std::nullopt},
        {"failed switch reloads",
         true,
         {BridgeError::timeout(), on(false)},
         {QStringLiteral("on"), QStringLiteral("status")},
         false},
        {"failed switch and reload",
         false,
         {BridgeError::timeout(), BridgeError::timeout()},
         {QStringLiteral("off"), QStringLiteral("status")},
         std::nullopt},
        {"status", std::nullopt, {on(true)}, {QStringLiteral("status")}, true},
        {"status as a string",
         std::nullopt,
         {on(QStringLiteral("yes"))},
         {QStringLiteral("status")},
         std::nullopt},
        {"failed status",
         std::nullopt,
         {BridgeError::backend(QStringLiteral("invalid-input"))},
         {QStringLiteral("status")},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Starts each case from a known true, so an expected empty value proves that the old state
        // was dropped and not merely never set.
        engine.answer(analytics, on(true));
        QCoro::waitFor(model->loadAnalytics());
        const qsizetype before = engine.calls(analytics).size();
        for (const FakeEngine::Outcome& outcome : c.outcomes)
            engine.queue(analytics, outcome);
        // Both paths may fail here, yet failure() must stay empty: trouble with usage data is not
        // shown as trouble with the assistant.
        QCoro::waitFor(c.set ? model->setAnalytics(*c.set) : model->loadAnalytics());
        QStringList ops;
        for (const FakeEngine::Call& call : engine.calls(analytics).mid(before))
            ops.append(call.request.value(QStringLiteral("op")));
        EXPECT_EQ(ops, c.ops) << c.name;
        EXPECT_EQ(model->analyticsOn(), c.expected) << c.name;
        EXPECT_EQ(model->failure(), std::nullopt) << c.name;
    }
}

// Settings and usage data on the engine test double, through real child processes.
class SettingsOnTheDouble : public testing::Test {
protected:
    SettingsOnTheDouble() : model(modelOnTheDouble(first.path())) {}

    // The double then answers every request with this value as the switch.
    void forceReply(const QTemporaryDir& home, const QJsonValue& reply) {
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on after it.
        ASSERT_TRUE(
            writeDoubleState(home.path(), QStringLiteral("analytics"),
                             {{QStringLiteral("on"), false}, {QStringLiteral("reply"), reply}}));
    }

    // Members are built in this order and destroyed in reverse. The first folder must exist before
    // the model is started on its path, and both must outlast the model.
    QTemporaryDir first;
    QTemporaryDir second;
    std::unique_ptr<Model> model;
};

TEST_F(SettingsOnTheDouble, TheSwitchLivesInTheActiveWorkspace) {
    QCoro::waitFor(model->setAnalytics(true));
    EXPECT_EQ(model->analyticsOn(), true);
    // Reads the value back with a separate request, so it must come from what the double kept and
    // not from the model's memory.
    QCoro::waitFor(model->loadAnalytics());
    EXPECT_EQ(model->analyticsOn(), true);

    // A string reply makes the second workspace recognisable. If the model still asked the first
    // one, the result would be true instead of empty.
    forceReply(second, QStringLiteral("yes"));
    model->setWorkspace(second.path());
    QCoro::waitFor(model->saveSettings());
    EXPECT_TRUE(model->connected());
    EXPECT_TRUE(model->savedAt());
    QCoro::waitFor(model->loadAnalytics());
    EXPECT_EQ(model->analyticsOn(), std::nullopt) << "the second workspace answers a string";
}

} // namespace
} // namespace tarnwick
