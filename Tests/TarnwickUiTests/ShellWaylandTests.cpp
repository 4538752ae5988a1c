// The application itself on a Wayland compositor without any X server, watched through the
// compositor's own report of what it shows.
#include "ApplicationRun.h"
#include "HeadlessWeston.h"
#include "Support/FileContents.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick {
namespace {

class WaylandProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.seedDemo());
        weston = std::make_unique<HeadlessWeston>(app.path("runtime"));
        if (!weston->ready())
            GTEST_SKIP() << "weston cannot start here";
        // The engine test double behind a script that notes the launch tokens each engine
        // call inherits.
        const QString engine = app.path("engine");
        QFile script(engine);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s %s\\n' \"${XDG_ACTIVATION_TOKEN-none}\" "
                     "\"${DESKTOP_STARTUP_ID-none}\" >>'" +
                     QFile::encodeName(app.path("tokens")) +
                     "'\nexec '" TARNWICK_TEST_ENGINE "' \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(app.setEngine(engine));
        env = app.environment(QString());
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), HeadlessWeston::socketName());
    }

    QString shown() const { return weston->shown(app.running.processId()).join(QLatin1Char('|')); }

    // The dashboard shows a saved page, so the web engine has started.
    bool showsDashboardPage() const {
        return shown().contains(QStringLiteral("Tarnwick: Overview"));
    }

    // Hands a reopen with a token of its own to the running copy, which brings the dashboard.
    void reopenWithToken() {
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("second-token"));
        EXPECT_EQ(app.launchAgain(env), 0);
        EXPECT_EQ(app.running.state(), QProcess::Running);
        EXPECT_TRUE(waitFor([this] { return showsDashboardPage(); })) << shown().toStdString();
    }

    // What the engine calls inherited: never a launch's token.
    void expectNoTokenInherited() const {
        const QByteArray tokens = fileContents(app.path("tokens"));
        EXPECT_FALSE(tokens.isEmpty()) << "the engine was called";
        EXPECT_FALSE(tokens.contains("token")) << tokens.toStdString();
    }

    ApplicationRun app;
    std::unique_ptr<HeadlessWeston> weston;
    QProcessEnvironment env;
};

TEST_F(WaylandProcess, ShowsTheDashboardAndKeepsItsLaunchTokenToItself) {
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launch-token"));
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launch-token-id"));
    app.launch(env, {});
    ASSERT_TRUE(app.running.waitForStarted());
    EXPECT_TRUE(waitFor([this] { return showsDashboardPage(); }))
        << shown().toStdString() << fileContents(app.path("app.log")).toStdString();
    reopenWithToken();
    expectNoTokenInherited();
    EXPECT_EQ(fileContents(app.path("app.log")), QByteArray())
        << "a normal run prints nothing on standard error";
}

// The dashboard was never on screen: the reopen creates and shows it, and what it starts as it
// is shown inherits nothing of the reopen's token.
TEST_F(WaylandProcess, AReopenAfterABackgroundLaunchKeepsItsTokenToItself) {
    app.launch(env, {QStringLiteral("--background")});
    ASSERT_TRUE(app.running.waitForStarted());
    ASSERT_TRUE(waitFor([this] { return QFile::exists(app.path("tokens")); }));
    QFile::remove(app.path("tokens"));
    reopenWithToken();
    expectNoTokenInherited();
}

} // namespace
} // namespace tarnwick
