#include "TarnwickCore/Text/Localization.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace Localization = tarnwick::Localization;

namespace {

const char* const childSwitch = "TARNWICK_PRINT_SYSTEM_LANGUAGE";
const QByteArray marker = "system-language=";

} // namespace

// Runs only inside the child that the next test starts with a chosen session environment.
TEST(SystemLanguageChild, Print) {
    if (!qEnvironmentVariableIsSet(childSwitch))
        GTEST_SKIP() << "run by SystemLanguage.FollowsTheSessionEnvironment";
    const QString language = Localization::systemLanguage(Localization::systemPreferredLanguages());
    std::printf("%s%s\n", marker.constData(), language.toUtf8().constData());
}

TEST(SystemLanguage, FollowsTheSessionEnvironment) {
    struct Case {
        QStringList environment;
        const char* expected;
    };
    const Case cases[] = {
        {{QStringLiteral("LANG=ru_RU.UTF-8")}, "ru"},
        {{QStringLiteral("LANGUAGE=ru:en"), QStringLiteral("LANG=en_US.UTF-8")}, "ru"},
        {{QStringLiteral("LC_MESSAGES=ru_RU"), QStringLiteral("LANG=en_US.UTF-8")}, "ru"},
        {{QStringLiteral("LANG=de_DE.UTF-8")}, "en"},
        {{QStringLiteral("LC_ALL=C")}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        QProcess child;
        child.setEnvironment(c.environment +
                             QStringList{QString::fromUtf8(childSwitch) + QStringLiteral("=1")});
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SystemLanguageChild.Print")});
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        const qsizetype at = output.indexOf(marker);
        ASSERT_GE(at, 0) << output.constData();
        EXPECT_EQ(output.mid(at + marker.size(), 2), QByteArray(c.expected))
            << c.environment.join(QLatin1Char(' ')).toStdString();
    }
}
