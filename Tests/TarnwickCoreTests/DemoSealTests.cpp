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

namespace SecretEngine = tarnwick::SecretEngine;
using tarnwick::Backend;
using tarnwick::Bundle;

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

    void seal() const {
        run(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-seal"),
            {bundle, signing, QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-bundle-sign")});
    }

    QByteArray demoRoot() const {
        QFile file(signing + QStringLiteral("/root.pem"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The trusted-engine look-up of a build whose trusted roots are `anchors`.
    std::optional<QString> trustedEngine(const QByteArray& anchors) const {
        const std::optional<Bundle> found = Bundle::folder(bundle);
        if (!found)
            return std::nullopt;
        return SecretEngine::resolve(
            bundle, found->infoString(SecretEngine::teamKey),
            [&](const QString& path, const QString& requirement) {
                return SecretEngine::ownSignatureValid(path, requirement, anchors);
            },
            [](const QString& path) { return QFileInfo(path).isExecutable(); });
    }

    const QString bundle = path(QStringLiteral("ProjectTarnwick.app"));
    const QString signing = path(QStringLiteral("signing"));
};

} // namespace

TEST_F(DemoSeal, OnlyTheDemoRootTrustsTheBundledEngine) {
    EXPECT_EQ(trustedEngine(demoRoot()), bundle + u'/' + SecretEngine::relativePath);
    EXPECT_EQ(trustedEngine(tarnwick::CodeSignature::trustedRoots()), std::nullopt);
    EXPECT_EQ(trustedEngine(QByteArray()), std::nullopt);
}

TEST_F(DemoSeal, BundledEngineAnswersTheDemoRequestAndLeavesTheSealIntact) {
    const QString workspace = path(QStringLiteral("workspace"));
    ASSERT_NO_FATAL_FAILURE(
        run(QStringLiteral(TARNWICK_SOURCE_DIR "/Tests/Support/engine/seed-demo"), {workspace}));
    const std::optional<QString> engine = trustedEngine(demoRoot());
    ASSERT_TRUE(engine);

    const auto outcome = await(Backend{*engine, workspace}, QStringLiteral("secret"),
                               {{QStringLiteral("op"), QStringLiteral("list")}});
    ASSERT_TRUE(outcome.reply) << outcome.error->code().toStdString();
    const QJsonArray requests = QJsonDocument::fromJson(*outcome.reply)
                                    .object()
                                    .value(QStringLiteral("requests"))
                                    .toArray();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().toObject().value(QStringLiteral("requestId")).toString(),
              QStringLiteral("sreq_demo_1"));
    EXPECT_EQ(trustedEngine(demoRoot()), engine);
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
