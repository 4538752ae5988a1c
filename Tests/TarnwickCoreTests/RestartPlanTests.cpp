#include "TarnwickCore/Upkeep/RestartHelper.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tarnwick;
using RestartHelper::Mode;
using RestartHelper::Plan;

namespace {

Plan validPlan(Mode mode = Mode::restart) {
    return {4242,
            QStringLiteral("/opt/engine"),
            QStringLiteral("/home/p/ws"),
            QStringLiteral("/Applications/ProjectTarnwick.app"),
            mode,
            QStringLiteral("/home/p/Library/Logs/Project Tarnwick/app.log"),
            QStringLiteral("/Applications/ProjectTarnwick.app/Contents/bin/tarnwick-open"),
            QStringLiteral("2.0.0")};
}

} // namespace

TEST(RestartPlan, ModesByRawValue) {
    EXPECT_EQ(RestartHelper::modeFromRawValue(QStringLiteral("restart")), Mode::restart);
    EXPECT_EQ(RestartHelper::modeFromRawValue(QStringLiteral("background")), Mode::background);
    EXPECT_EQ(RestartHelper::modeFromRawValue(QStringLiteral("quit")), Mode::quit);
    EXPECT_FALSE(RestartHelper::modeFromRawValue(QStringLiteral("Quit")));
    EXPECT_FALSE(RestartHelper::modeFromRawValue(QString()));
    EXPECT_EQ(RestartHelper::rawValue(Mode::background), QStringLiteral("background"));
}

TEST(RestartPlan, Refusals) {
    const struct {
        const char* name;
        void (*change)(Plan&);
        std::optional<QString> refusal;
    } cases[] = {
        {"valid", [](Plan&) {}, std::nullopt},
        {"pid 0 with every path wrong",
         [](Plan& p) {
             p.pid = 0;
             p.engine = p.log = p.bundle = QStringLiteral("x");
             p.version = QStringLiteral("2.0");
         },
         QStringLiteral("no-process")},
        {"negative pid", [](Plan& p) { p.pid = -5; }, QStringLiteral("no-process")},
        {"relative engine", [](Plan& p) { p.engine = QStringLiteral("engine"); },
         QStringLiteral("not-configured")},
        {"relative workspace", [](Plan& p) { p.workspace = QString(); },
         QStringLiteral("not-configured")},
        {"relative log and bad version",
         [](Plan& p) {
             p.log = QStringLiteral("app.log");
             p.version = QStringLiteral("x");
         },
         QStringLiteral("not-configured")},
        {"relative opener", [](Plan& p) { p.opener = QStringLiteral("open"); },
         QStringLiteral("not-configured")},
        {"two-part version", [](Plan& p) { p.version = QStringLiteral("2.0"); },
         QStringLiteral("no-update")},
        {"quit with empty bundle",
         [](Plan& p) {
             p.mode = Mode::quit;
             p.bundle = QString();
         },
         std::nullopt},
        {"upper-case .APP", [](Plan& p) { p.bundle = QStringLiteral("/A/ProjectTarnwick.APP"); },
         QStringLiteral("not-a-bundle")},
        {"relative bundle", [](Plan& p) { p.bundle = QStringLiteral("ProjectTarnwick.app"); },
         QStringLiteral("not-a-bundle")},
        // Names that were not valid UTF-8 arrive with U+FFFD and lead to other files.
        {"inexact engine", [](Plan& p) { p.engine = QFile::decodeName("/opt/caf\xe9/engine"); },
         QStringLiteral("not-configured")},
        {"inexact workspace", [](Plan& p) { p.workspace = QFile::decodeName("/home/\xff/ws"); },
         QStringLiteral("not-configured")},
        {"inexact log", [](Plan& p) { p.log = QFile::decodeName("/home/\xff/Logs/app.log"); },
         QStringLiteral("not-configured")},
        {"inexact opener",
         [](Plan& p) { p.opener = QFile::decodeName("/opt/\xff.app/Contents/bin/tarnwick-open"); },
         QStringLiteral("not-configured")},
        {"inexact bundle", [](Plan& p) { p.bundle = QFile::decodeName("/opt/\xff/P.app"); },
         QStringLiteral("not-a-bundle")},
        {"background without bundle",
         [](Plan& p) {
             p.mode = Mode::background;
             p.bundle = QString();
         },
         QStringLiteral("not-a-bundle")},
    };
    for (const auto& c : cases) {
        Plan plan = validPlan();
        c.change(plan);
        EXPECT_EQ(plan.refusal(), c.refusal) << c.name;
    }
}

TEST(RestartPlan, ArgumentVector) {
    const QStringList argv = validPlan(Mode::background).argv();
    ASSERT_EQ(argv.size(), 12);
    EXPECT_EQ(argv.mid(0, 2), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
    EXPECT_EQ(argv[2], RestartHelper::script());
    EXPECT_EQ(argv.mid(3),
              (QStringList{QStringLiteral("tarnwick-update"), QStringLiteral("4242"),
                           QStringLiteral("/opt/engine"), QStringLiteral("/home/p/ws"),
                           QStringLiteral("/Applications/ProjectTarnwick.app"),
                           QStringLiteral("background"),
                           QStringLiteral("/home/p/Library/Logs/Project Tarnwick/app.log"),
                           QStringLiteral("/Applications/ProjectTarnwick.app/Contents/"
                                          "bin/tarnwick-open"),
                           QStringLiteral("2.0.0")}));
    EXPECT_EQ(
        RestartHelper::engineCommand,
        (QStringList{QStringLiteral("full"), QStringLiteral("maintain"), QStringLiteral("app")}));
}

TEST(RestartPlan, HelpersLieBesideTheRunningProgram) {
    EXPECT_EQ(RestartHelper::extractorPath(),
              QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-json"));
    EXPECT_EQ(RestartHelper::openerPath(),
              QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-open"));
    EXPECT_TRUE(RestartHelper::script().contains(
        QStringLiteral("\nextract='" TARNWICK_BINARY_DIR "/bin/tarnwick-json'\n")));
}
