// The application itself on a Wayland compositor without any X server, watched through the
// compositor's own report of what it shows.
#include "ApplicationRun.h"
#include "HeadlessWeston.h"
#include "Support/FileContents.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(WaylandProcess, ShowsTheDashboardAndKeepsItsLaunchTokenToItself) {
    ApplicationRun app;
    ASSERT_TRUE(app.ready());
    ASSERT_TRUE(app.seedDemo());
    const HeadlessWeston weston(app.path("runtime"));
    if (!weston.ready())
        GTEST_SKIP() << "weston cannot start here";
    // The engine test double behind a script that notes the token each engine call inherits.
    const QString engine = app.path("engine");
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"${XDG_ACTIVATION_TOKEN-none}\" >>'" +
                 QFile::encodeName(app.path("tokens")) +
                 "'\nexec '" TARNWICK_TEST_ENGINE "' \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(app.setEngine(engine));

    QProcessEnvironment env = app.environment(QString());
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), HeadlessWeston::socketName());
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launch-token"));
    app.launch(env, {});
    ASSERT_TRUE(app.running.waitForStarted());
    EXPECT_TRUE(waitFor([&] { return !weston.shown(app.running.processId()).isEmpty(); }))
        << fileContents(app.path("app.log")).toStdString();
    // The dashboard shows a saved page, so the web engine has started.
    EXPECT_TRUE(waitFor([&] {
        return weston.shown(app.running.processId())
            .join(QLatin1Char('|'))
            .contains(QStringLiteral("Tarnwick: Overview"));
    })) << weston.shown(app.running.processId()).join(QLatin1Char('|')).toStdString();

    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("second-token"));
    EXPECT_EQ(app.launchAgain(env), 0);
    EXPECT_EQ(app.running.state(), QProcess::Running);

    const QByteArray tokens = fileContents(app.path("tokens"));
    EXPECT_FALSE(tokens.isEmpty()) << "the engine was called";
    EXPECT_FALSE(tokens.contains("token")) << "no engine call inherits a launch's token";
    EXPECT_FALSE(fileContents(app.path("app.log")).contains("qt.webenginecontext"))
        << "the web engine keeps its start-up report to itself";
}

} // namespace
} // namespace tarnwick
