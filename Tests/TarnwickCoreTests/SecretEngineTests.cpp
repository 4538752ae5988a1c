#include "TarnwickCore/Secrets/SecretEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>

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

TEST(SecretEngine, AnInexactBundlePathIsNeverExamined) {
    int calls = 0;
    const auto result = SecretEngine::resolve(
        QFile::decodeName("/opt/caf\xe9/ProjectTarnwick.app"), QStringLiteral("TARNWICK01"),
        [&](const QString&, const QString&, int) { return ++calls > 0; },
        [&](const QString&) {
            ++calls;
            return tarnwick::UniqueFd();
        });
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(calls, 0);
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
        int opened = -1, checkedFile = -1;
        const auto result = SecretEngine::resolve(
            bundle, c.team,
            [&](const QString& b, const QString& r, int file) {
                ++signatureCalls;
                checkedBundle = b;
                checkedRequirement = r;
                checkedFile = file;
                return c.signatureValid;
            },
            [&](const QString& path) {
                ++executableCalls;
                checkedPath = path;
                tarnwick::UniqueFd file(c.executable ? ::open("/dev/null", O_RDONLY | O_CLOEXEC)
                                                     : -1);
                opened = file.get();
                return file;
            });
        EXPECT_EQ(result ? std::optional(result->path) : std::nullopt, c.expected) << c.what;
        // The file checked is the file held for the start.
        if (result) {
            EXPECT_EQ(result->file->get(), opened) << c.what;
        }
        EXPECT_EQ(executableCalls, c.executableCalls) << c.what;
        EXPECT_EQ(signatureCalls, c.signatureCalls) << c.what;
        if (executableCalls) {
            EXPECT_EQ(checkedPath, engine) << c.what;
        }
        if (signatureCalls) {
            EXPECT_EQ(checkedBundle, bundle) << c.what;
            EXPECT_EQ(checkedRequirement, SecretEngine::requirement(c.team)) << c.what;
            EXPECT_EQ(checkedFile, opened) << c.what;
        }
    }
}

TEST(SecretEngine, OwnSignatureOfUnsignedOrMalformed) {
    const QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Contents/Resources/engine/bin"));
    const auto requirement = SecretEngine::requirement(QStringLiteral("TARNWICK01"));
    ASSERT_TRUE(requirement);
    EXPECT_FALSE(SecretEngine::ownSignatureValid(dir.path(), *requirement, -1));
    EXPECT_FALSE(
        SecretEngine::ownSignatureValid(dir.path(), QStringLiteral("anchor anything"), -1));
    EXPECT_FALSE(
        SecretEngine::ownSignatureValid(dir.path() + QStringLiteral("/none"), *requirement, -1));
}

TEST(SecretEngine, LiveOutsideABundleGivesNothing) {
    EXPECT_EQ(SecretEngine::live(), std::nullopt);
}
