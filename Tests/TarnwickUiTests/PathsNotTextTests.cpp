// A home, workspace or engine folder whose name is not valid UTF-8 reads back, decoded, as a
// look-alike name with U+FFFD. Each case plants decoys in such a look-alike folder: a staged
// update, an engine that leaves a mark, a log folder. None of them may be read, run or written.

#include "UpdateFixture.h"

#include "TarnwickCore/Upkeep/AppLog.h"

#include <QDirIterator>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarnwick {
namespace {

// What a tree holds, path by path, with each file's bytes.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        found.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return found;
}

class PathsNotText : public UpdateFixture {
protected:
    PathsNotText() : savedHome_(qgetenv("HOME")) {}
    ~PathsNotText() override { qputenv("HOME", savedHome_); }

    // A folder of its own for each case, which is also the home folder unless the case says.
    void freshPlace() {
        place = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(place->path()));
    }
    QString inPlace(const QString& name) const { return place->filePath(name); }

    // Makes the folder `name` followed by the byte 0xff, and returns its look-alike: the name
    // as it decodes, with U+FFFD, which holds decoys.
    QByteArray folderNotText(const QString& name) {
        const QByteArray bytes = QFile::encodeName(inPlace(name)) + '\xff';
        EXPECT_EQ(::mkdir(bytes.constData(), 0700), 0);
        EXPECT_EQ(QFile::decodeName(bytes), lookAlike(name));
        EXPECT_TRUE(QDir().mkpath(lookAlike(name)));
        return bytes;
    }
    QString lookAlike(const QString& name) const {
        return inPlace(name) + QChar::ReplacementCharacter;
    }

    // An engine that leaves a mark when it runs.
    void plantEngine(const QString& path) {
        writeFile(path, "#!/bin/sh\ntouch '" + QFile::encodeName(ran()) + "'\necho '{}'\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void plantUpdate(const QString& folder) {
        writeFile(UpdateState::file(folder),
                  R"({"app":{"result":"waiting-for-quit","pending":"2.0.0"}})");
        writeFile(UpdateState::checkFile(folder), R"({"available":{"version":"2.1.0"}})");
    }
    QString ran() const { return inPlace(QStringLiteral("ran")); }

    std::unique_ptr<QTemporaryDir> place;

private:
    QByteArray savedHome_;
};

TEST_F(PathsNotText, NothingIsReadFromRunInOrWrittenToALookAlikeFolder) {
    struct Case {
        const char* name;
        // Plants the decoys and points the settings or the environment at the folder; gives
        // the path that the failure must name.
        std::function<QString(MemoryDefaults&)> place;
    };
    const Case cases[] = {
        {"home",
         [this](MemoryDefaults& stored) {
             qputenv("HOME", folderNotText(QStringLiteral("home")));
             const QString home = lookAlike(QStringLiteral("home"));
             plantEngine(home + QStringLiteral("/.local/bin/project-tarnwick"));
             plantUpdate(home + QStringLiteral("/.local/share/project-tarnwick-full"));
             QDir().mkpath(home + QStringLiteral("/Library/Logs/Project Tarnwick"));
             stored.remove(QStringLiteral("executable"));
             stored.remove(QStringLiteral("workspace"));
             // The engine planted there is not found; the one proposed lies there too.
             return home +
                    QStringLiteral("/.local/share/project-tarnwick-venv/bin/project-tarnwick");
         }},
        {"workspace",
         [this](MemoryDefaults& stored) {
             folderNotText(QStringLiteral("workspace"));
             plantUpdate(lookAlike(QStringLiteral("workspace")));
             stored.setValue(QStringLiteral("workspace"), lookAlike(QStringLiteral("workspace")));
             return lookAlike(QStringLiteral("workspace"));
         }},
        {"engine",
         [this](MemoryDefaults& stored) {
             folderNotText(QStringLiteral("bin"));
             const QString engine = lookAlike(QStringLiteral("bin")) + QStringLiteral("/engine");
             plantEngine(engine);
             stored.setValue(QStringLiteral("executable"), engine);
             return engine;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshPlace();
        auto stored = std::make_shared<MemoryDefaults>(
            QJsonObject{{QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                        {QStringLiteral("workspace"), workspace}});
        const QString named = c.place(*stored);
        const QMap<QString, QByteArray> planted = contents(place->path());

        Updates::Setup with = setup();
        with.defaults = stored;
        with.log = AppLog::standard(QDir::homePath());
        const std::unique_ptr<Updates> updates = make(std::move(with));
        EXPECT_FALSE(updates->check());
        EXPECT_FALSE(updates->available());
        AppLog::standard(QDir::homePath())
            .record(QStringLiteral("login_item"), QStringLiteral("registered"), {},
                    QDateTime::currentDateTimeUtc());

        Model model(stored, std::nullopt, [] { return QStringList{QStringLiteral("en")}; });
        QCoro::waitFor(model.refresh());
        ASSERT_TRUE(model.failure());
        EXPECT_EQ(*model.failure(), (Failure{QStringLiteral("backend-path-not-text"), named}));
        const QString message = model.message(model.failure()->code, model.failure()->detail);
        EXPECT_TRUE(message.contains(named)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("not valid UTF-8"))) << message.toStdString();

        EXPECT_FALSE(QFile::exists(ran()));
        QMap<QString, QByteArray> after = contents(place->path());
        // Under a home folder that is text, the log is the one thing written.
        after.removeIf([](const auto& entry) {
            return entry.key().contains(QStringLiteral("/Library")) &&
                   !entry.key().contains(QChar::ReplacementCharacter);
        });
        EXPECT_EQ(after.keys(), planted.keys());
        EXPECT_EQ(after, planted);
    }
}

// A path typed or chosen in Settings that holds U+FFFD is checked but never stored, and the
// person is told what is wrong with it rather than asked for an absolute path.
TEST_F(PathsNotText, SettingsDoNotStoreAPathThatIsNotText) {
    freshPlace();
    folderNotText(QStringLiteral("chosen"));
    const QString lookAlike = this->lookAlike(QStringLiteral("chosen"));
    // A link planted in the look-alike must not turn it into a good-looking path.
    ASSERT_TRUE(QFile::link(workspace, lookAlike + QStringLiteral("/ws")));
    struct Case {
        const char* name;
        QString executable;
        QString workspace;
        QString named;
    };
    const QString engine = QStringLiteral(TARNWICK_TEST_ENGINE);
    const Case cases[] = {
        {"workspace", engine, lookAlike + QStringLiteral("/ws"), lookAlike + QStringLiteral("/ws")},
        {"engine", lookAlike + QStringLiteral("/engine"), workspace,
         lookAlike + QStringLiteral("/engine")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject before{{QStringLiteral("executable"), engine},
                                 {QStringLiteral("workspace"), workspace}};
        auto stored = std::make_shared<MemoryDefaults>(before);
        Model model(stored, std::nullopt, [] { return QStringList{QStringLiteral("en")}; });
        model.setExecutable(c.executable);
        model.setWorkspace(c.workspace);
        QCoro::waitFor(model.saveSettings());
        EXPECT_EQ(stored->contents(), before);
        EXPECT_FALSE(model.unsaved());
        EXPECT_EQ(model.workspace(), c.workspace);
        ASSERT_TRUE(model.failure());
        EXPECT_EQ(*model.failure(), (Failure{QStringLiteral("backend-path-not-text"), c.named}));
        EXPECT_FALSE(model.savedAt());
    }
}

} // namespace
} // namespace tarnwick
