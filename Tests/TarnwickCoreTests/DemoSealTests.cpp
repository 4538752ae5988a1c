// The demo's own signing set-up (scripts/demo-keys, scripts/demo-seal): the engine test double
// sealed inside a bundle is the trusted engine of a build that trusts the demo's root, and of
// no other build.
#include "EngineFixture.h"

#include "TarnwickCore/Secrets/SecretEngine.h"
#include "TarnwickPlatform/Bundle.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <vector>

namespace SecretEngine = tarnwick::SecretEngine;
using tarnwick::Backend;
using tarnwick::Bundle;
using tarnwick::TrustedEngine;

namespace {

QByteArray infoPlist() {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>CFBundleExecutable</key>
    <string>ProjectTarnwick</string>
    <key>CFBundleIdentifier</key>
    <string>%1</string>
    <key>TarnwickTeamID</key>
    <string>TARNWICK01</string>
</dict>
</plist>
)")
        .arg(SecretEngine::bundleId)
        .toUtf8();
}

void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

class DemoSeal : public tarnwick::test::EngineFixture {
protected:
    void SetUp() override {
        QDir(dir.path()).mkpath(QStringLiteral("ProjectTarnwick.app/Contents/bin"));
        write(bundle + QStringLiteral("/Contents/Info.plist"), infoPlist());
        write(bundle + QStringLiteral("/Contents/bin/ProjectTarnwick"), "program");
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-keys"),
                                    {signing, QStringLiteral("TARNWICK01")}));
        ASSERT_NO_FATAL_FAILURE(seal());
    }

    void seal(const QString& keys) const {
        run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-seal"),
            {bundle, keys, QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-bundle-sign")});
    }
    void seal() const { seal(signing); }

    QByteArray demoRoot(const QString& keys) const {
        QFile file(keys + QStringLiteral("/root.pem"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray demoRoot() const { return demoRoot(signing); }

    // The trusted-engine look-up of a build whose trusted roots are `anchors`.
    std::optional<TrustedEngine> trustedEngine(const QByteArray& anchors) const {
        const std::optional<Bundle> found = Bundle::folder(bundle);
        if (!found)
            return std::nullopt;
        return SecretEngine::resolve(
            bundle, found->infoString(SecretEngine::teamKey),
            [&](const QString& path, const QString& requirement, int engine) {
                return SecretEngine::ownSignatureValid(path, requirement, engine, anchors);
            },
            SecretEngine::openExecutable);
    }

    QJsonArray listedRequests(const TrustedEngine& engine) const {
        const auto outcome =
            await(Backend{engine.path, workspace, engine.file}, QStringLiteral("secret"),
                  {{QStringLiteral("op"), QStringLiteral("list")}});
        EXPECT_TRUE(outcome.reply) << outcome.error->code().toStdString();
        return QJsonDocument::fromJson(outcome.reply.value_or(QByteArray()))
            .object()
            .value(QStringLiteral("requests"))
            .toArray();
    }

    const QString bundle = path(QStringLiteral("ProjectTarnwick.app"));
    const QString workspace = path(QStringLiteral("workspace"));
    const QString signing = path(QStringLiteral("signing"));
};

} // namespace

TEST_F(DemoSeal, OnlyTheDemoRootTrustsTheBundledEngine) {
    EXPECT_EQ(trustedEngine(demoRoot()).value_or(QString()).path,
              bundle + u'/' + SecretEngine::relativePath);
    EXPECT_EQ(trustedEngine(tarnwick::CodeSignature::trustedRoots()), std::nullopt);
    EXPECT_EQ(trustedEngine(QByteArray()), std::nullopt);
}

TEST_F(DemoSeal, BundledEngineAnswersTheDemoRequestAndLeavesTheSealIntact) {
    ASSERT_NO_FATAL_FAILURE(
        run(QStringLiteral(TARNWICK_SOURCE_DIR "/Tests/Support/engine/seed-demo"), {workspace}));
    const std::optional<TrustedEngine> engine = trustedEngine(demoRoot());
    ASSERT_TRUE(engine);

    const QJsonArray requests = listedRequests(*engine);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().toObject().value(QStringLiteral("requestId")).toString(),
              QStringLiteral("sreq_demo_1"));
    EXPECT_EQ(trustedEngine(demoRoot()).value_or(QString()).path, engine->path);
}

// A program that may write the bundle swaps the engine between the check and the start: the
// file that was checked is started all the same, and the impostor never runs.
TEST_F(DemoSeal, TheCheckedEngineIsStartedEvenWhenSwappedAfterTheCheck) {
    ASSERT_NO_FATAL_FAILURE(
        run(QStringLiteral(TARNWICK_SOURCE_DIR "/Tests/Support/engine/seed-demo"), {workspace}));
    const std::optional<TrustedEngine> engine = trustedEngine(demoRoot());
    ASSERT_TRUE(engine);

    const QString ran = path(QStringLiteral("impostor-ran"));
    const QString impostor = script(QStringLiteral("impostor"), "touch '" + QFile::encodeName(ran) +
                                                                    "'; echo '{\"requests\":[]}'");
    const QString aside = engine->path + QStringLiteral(".checked");
    ASSERT_TRUE(QFile::rename(engine->path, aside));
    ASSERT_TRUE(QFile::rename(impostor, engine->path));

    const QJsonArray requests = listedRequests(*engine);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_FALSE(QFile::exists(ran));
    // And the next check finds the impostor out.
    EXPECT_EQ(trustedEngine(demoRoot()), std::nullopt);
}

TEST_F(DemoSeal, KeysAreMadeOnceAndKeptPrivate) {
    const QByteArray root = demoRoot();
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-keys"),
                                {signing, QStringLiteral("TARNWICK01")}));
    EXPECT_EQ(demoRoot(), root);
    EXPECT_EQ(QFile::permissions(signing + QStringLiteral("/signer.key")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Nothing more can be signed under the demo's root.
    EXPECT_FALSE(QFile::exists(signing + QStringLiteral("/root.key")));

    // Sealing again, as every start of the demo does, keeps the bundle trusted.
    ASSERT_NO_FATAL_FAILURE(seal());
    EXPECT_TRUE(trustedEngine(root));
}

// Runs started at once, as two first starts of the demo do, leave one set: sealed with its
// signer, the bundle is trusted under its root.
TEST_F(DemoSeal, KeysMadeByRunsAtOnceBelongTogether) {
    const QString together = path(QStringLiteral("together/signing"));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 6; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-keys"),
                           {together, QStringLiteral("TARNWICK01")});
    }
    for (const auto& keys : runs) {
        ASSERT_TRUE(keys->waitForFinished(60000));
        EXPECT_EQ(keys->exitCode(), 0) << keys->readAllStandardError().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(seal(together));
    EXPECT_TRUE(trustedEngine(demoRoot(together)));
    EXPECT_EQ(QDir(path(QStringLiteral("together")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("signing"), QStringLiteral("signing.lock")}));
}

// A set whose parts came from two runs (a root that did not issue the signer) is not kept for
// good: the next run makes a whole one.
TEST_F(DemoSeal, KeysThatDoNotBelongTogetherAreMadeAnew) {
    const QString other = path(QStringLiteral("other"));
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-keys"),
                                {other, QStringLiteral("TARNWICK01")}));
    const QString root = signing + QStringLiteral("/root.pem");
    ASSERT_TRUE(QFile::remove(root));
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("/root.pem"), root));

    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-keys"),
                                {signing, QStringLiteral("TARNWICK01")}));
    ASSERT_NO_FATAL_FAILURE(seal());
    EXPECT_NE(demoRoot(), demoRoot(other));
    EXPECT_TRUE(trustedEngine(demoRoot()));
}
