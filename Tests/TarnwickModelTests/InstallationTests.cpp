/*
 * Checks which engine program and workspace a Model starts with, and in which language. The
 * fixture points HOME at a temporary folder, the tests put files there, and Model::configured or a
 * whole Model is asked what it chose. Stored values win over discovery, and discovery over the
 * proposed default path. HOME belongs to the whole process, so these tests must not run in
 * parallel with other threads that read it.
 */
#include "TarnwickApp/Model/Model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnwick {
namespace {

// Points HOME at a temporary folder for the life of a test.
class TemporaryHome : public testing::Test {
protected:
    // HOME is read in the initializer list, before the body overwrites it; home is declared ahead
    // of saved_, so its folder exists by then.
    TemporaryHome() : saved_(qgetenv("HOME")) { qputenv("HOME", home.path().toUtf8()); }
    // Runs before the members are destroyed, so HOME no longer names the folder when QTemporaryDir
    // removes it.
    ~TemporaryHome() override { qputenv("HOME", saved_); }

    // relative must start with a slash, as it is joined directly to the home path. The file stays
    // empty: discovery goes by its permissions, not by what it holds.
    void placeEngine(const QString& relative, QFileDevice::Permissions permissions) {
        const QString path = home.path() + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        file.setPermissions(permissions);
    }

    QTemporaryDir home;

private:
    QByteArray saved_;
};

constexpr auto runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

TEST_F(TemporaryHome, DiscoversTheFirstExecutableCandidate) {
    placeEngine(QStringLiteral("/.local/bin/project-tarnwick"), runnable);
    const Model::Installation found = Model::configured(MemoryDefaults());
    EXPECT_EQ(found.executable, home.path() + QStringLiteral("/.local/bin/project-tarnwick"));
    EXPECT_EQ(found.workspace, home.path() + QStringLiteral("/.local/share/project-tarnwick-full"));
}

TEST_F(TemporaryHome, ProposesTheVirtualEnvironmentWhenNothingRuns) {
    // Same place as in the test above but without the execute bit, so it is passed over and a path
    // is proposed where no file exists.
    placeEngine(QStringLiteral("/.local/bin/project-tarnwick"),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Model::configured(MemoryDefaults()).executable,
              home.path() +
                  QStringLiteral("/.local/share/project-tarnwick-venv/bin/project-tarnwick"));
}

TEST_F(TemporaryHome, StoredValuesWinUnchangedEvenWhenEmpty) {
    placeEngine(QStringLiteral("/.local/bin/project-tarnwick"), runnable);
    // A stored key counts by being present: the empty executable suppresses the runnable
    // candidate, and the workspace keeps its spaces.
    const MemoryDefaults stored(QJsonObject{{QStringLiteral("executable"), QString()},
                                            {QStringLiteral("workspace"), QStringLiteral(" ws ")}});
    const Model::Installation found = Model::configured(stored);
    EXPECT_EQ(found.executable, QString());
    EXPECT_EQ(found.workspace, QStringLiteral(" ws "));
}

TEST_F(TemporaryHome, StartsWithTheStoredLanguageOrTheLegacyFlag) {
    placeEngine(QStringLiteral("/.local/bin/project-tarnwick"), runnable);
    const QString found = home.path() + QStringLiteral("/.local/bin/project-tarnwick");
    const QString defaultWorkspace =
        home.path() + QStringLiteral("/.local/share/project-tarnwick-full");
    struct Case {
        QJsonObject stored;
        AppLanguage expected;
        QString executable;
        QString workspace;
    };
    // The russian flag counts while no language is stored; in the last case language en wins over
    // russian true. A path missing from stored falls back to the discovered or default one.
    const Case cases[] = {
        {{}, AppLanguage::system, found, defaultWorkspace},
        {{{QStringLiteral("russian"), true}, {QStringLiteral("workspace"), QStringLiteral("/ws")}},
         AppLanguage::russian,
         found,
         QStringLiteral("/ws")},
        {{{QStringLiteral("language"), QStringLiteral("en")},
          {QStringLiteral("russian"), true},
          {QStringLiteral("executable"), QStringLiteral("/opt/engine")}},
         AppLanguage::english,
         QStringLiteral("/opt/engine"),
         defaultWorkspace},
    };
    for (const Case& c : cases) {
        const Model model(std::make_shared<MemoryDefaults>(c.stored), std::nullopt,
                          [] { return QStringList(); });
        EXPECT_EQ(model.language(), c.expected);
        EXPECT_EQ(model.executable(), c.executable);
        EXPECT_EQ(model.workspace(), c.workspace);
    }
}

TEST_F(TemporaryHome, AHomeFolderNamedWithBytesGivesTheEngineNoWorkspace) {
    // The default workspace lies under a home folder whose name is not valid UTF-8: decoded,
    // it names another folder, which no engine may be given.
    const QByteArray bytes = QFile::encodeName(home.path()) + "/h\xff\xfe";
    // Made through the system call with raw bytes, because a QDir path is a QString and cannot
    // carry ff fe unchanged.
    ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
    qputenv("HOME", bytes);
    const QString ran = home.path() + QStringLiteral("/ran");
    const QString engine = home.path() + QStringLiteral("/engine");
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch '" + QFile::encodeName(ran) + "'\n");
    script.close();
    script.setPermissions(runnable);
    // Only the executable is stored, so the workspace has to come from the HOME set above.
    Model model(
        std::make_shared<MemoryDefaults>(QJsonObject{{QStringLiteral("executable"), engine}}),
        std::nullopt, [] { return QStringList(); });
    QCoro::waitFor(model.refresh());
    ASSERT_TRUE(model.failure());
    EXPECT_EQ(model.failure()->code, QStringLiteral("backend-path-not-text"));
    EXPECT_EQ(model.failure()->detail,
              QFile::decodeName(bytes) + QStringLiteral("/.local/share/project-tarnwick-full"));
    // The failure alone would not show whether the engine had been started first; the absent
    // marker does.
    EXPECT_FALSE(QFile::exists(ran));
}

} // namespace
} // namespace tarnwick
