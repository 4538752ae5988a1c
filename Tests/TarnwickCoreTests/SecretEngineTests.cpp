#include "TarnwickCore/Secrets/SecretEngine.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace SecretEngine = tarnwick::SecretEngine;

TEST(SecretEngine, Requirement) {
    const QString expected = QStringLiteral(
        "anchor apple generic and identifier \"org.tarnwick.ProjectTarnwick\" and certificate "
        "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = "
        "\"AB12CD34EF\"");
    EXPECT_EQ(SecretEngine::requirement(QStringLiteral("AB12CD34EF")), expected);
    const std::optional<QString> refused[] = {
        std::nullopt,
        QString(),
        QStringLiteral("AB12CD34E"),
        QStringLiteral("AB12CD34EF0"),
        QStringLiteral("ab12cd34ef"),
        QStringLiteral("AB12-D34EF"),
        QStringLiteral("AB12CD34E\uFF11"),
        QStringLiteral("AB12CD34\u00C9F"),
        QStringLiteral("AB12CD34\r\n"),
        QStringLiteral("AB12CD34E\""),
    };
    for (const auto& team : refused)
        EXPECT_EQ(SecretEngine::requirement(team), std::nullopt)
            << team.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(SecretEngine, ResolveOrder) {
    const QString bundle = QStringLiteral("/opt/ProjectTarnwick.app");
    const QString engine = bundle + u'/' + SecretEngine::relativePath;
    const std::optional<QString> team = QStringLiteral("TARNWICK01");
    struct Case {
        const char* what;
        std::optional<QString> team;
        bool executable;
        bool signatureValid;
        std::optional<QString> expected;
        int executableCalls;
        int signatureCalls;
    };
    const Case cases[] = {
        {"both checks pass", team, true, true, engine, 1, 1},
        {"signature invalid", team, true, false, std::nullopt, 1, 1},
        {"engine not executable", team, false, true, std::nullopt, 1, 0},
        {"no team", std::nullopt, true, true, std::nullopt, 0, 0},
        {"malformed team", QStringLiteral("tarnwick01"), true, true, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        int executableCalls = 0;
        int signatureCalls = 0;
        QString checkedBundle, checkedRequirement, checkedPath;
        const auto result = SecretEngine::resolve(
            bundle, c.team,
            [&](const QString& b, const QString& r) {
                ++signatureCalls;
                checkedBundle = b;
                checkedRequirement = r;
                return c.signatureValid;
            },
            [&](const QString& path) {
                ++executableCalls;
                checkedPath = path;
                return c.executable;
            });
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(executableCalls, c.executableCalls) << c.what;
        EXPECT_EQ(signatureCalls, c.signatureCalls) << c.what;
        if (executableCalls) {
            EXPECT_EQ(checkedPath, engine) << c.what;
        }
        if (signatureCalls) {
            EXPECT_EQ(checkedBundle, bundle) << c.what;
            EXPECT_EQ(checkedRequirement, SecretEngine::requirement(c.team)) << c.what;
        }
    }
}

TEST(SecretEngine, OwnSignatureOfUnsignedOrMalformed) {
    const QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Contents/Resources/engine/bin"));
    const auto requirement = SecretEngine::requirement(QStringLiteral("TARNWICK01"));
    ASSERT_TRUE(requirement);
    EXPECT_FALSE(SecretEngine::ownSignatureValid(dir.path(), *requirement));
    EXPECT_FALSE(SecretEngine::ownSignatureValid(dir.path(), QStringLiteral("anchor anything")));
    EXPECT_FALSE(
        SecretEngine::ownSignatureValid(dir.path() + QStringLiteral("/none"), *requirement));
}

TEST(SecretEngine, LiveOutsideABundleGivesNothing) {
    EXPECT_EQ(SecretEngine::live(), std::nullopt);
}
