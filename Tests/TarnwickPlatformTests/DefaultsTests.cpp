/*
 * Exercises JsonFileDefaults against real files in a temporary folder: round trips, damaged or
 * unreadable input, concurrent writers, atomic replacement and the default path. Checks come from
 * two sides, through the class's own calls and through the raw bytes on disk, so a value held only
 * in memory would not pass for a stored one. The concurrency test starts this same executable
 * again with an environment variable set, which turns the otherwise skipped DefaultsWriter test
 * into a worker process.
 */
#include "TarnwickPlatform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

using tarnwick::JsonFileDefaults;

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder of its
// own that is deleted afterwards. The subfolders in `path` do not exist until a test or the
// settings object creates them.
class JsonFileDefaultsTest : public testing::Test {
protected:
    QTemporaryDir home;
    // Built from `home`, so it has to stay declared after it: members are initialised in
    // declaration order.
    QString path = home.filePath(QStringLiteral("config/project-tarnwick/defaults.json"));

    // The bytes are flushed when `file` goes out of scope, so callers may read the path straight
    // after. A failed ASSERT here returns from this helper only; the calling test runs on, marked
    // as failed.
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that is missing or cannot be opened gives the same empty array as an empty file,
    // which then parses to an empty JSON object.
    QByteArray fileBytes() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The settings' warnings logged while `run` runs.
    static QStringList warnings(const std::function<void()>& run) {
        // A message handler is a plain function pointer, so the lambda cannot capture `found`; it
        // reaches the list through this static instead. Calls must therefore not be nested or made
        // from two threads.
        static QStringList* caught = nullptr;
        QStringList found;
        caught = &found;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Wrapping the category in a QByteArray compares its text rather than two
                // pointers. Messages of other categories are swallowed while the handler is
                // installed.
                if (QByteArray(context.category) == "tarnwick.defaults")
                    caught->append(text);
            });
        run();
        // The old handler goes back before the pointer is cleared, otherwise a message in between
        // would be appended through null.
        qInstallMessageHandler(previous);
        caught = nullptr;
        return found;
    }
};

} // namespace

TEST_F(JsonFileDefaultsTest, ValuesKeepTheirTypeAcrossInstances) {
    const std::pair<const char*, QJsonValue> values[] = {
        {"language", QStringLiteral("ru")},
        {"russian", true},
        {"count", 42},
        {"ratio", 0.5},
        {"AppleLanguages", QJsonArray{QStringLiteral("en")}},
    };
    JsonFileDefaults writer(path);
    for (const auto& [key, value] : values)
        ASSERT_TRUE(writer.setValue(QString::fromUtf8(key), value));

    // A second object on the same path, so the check does not rest on what the writer remembers.
    const JsonFileDefaults reader(path);
    for (const auto& [key, value] : values) {
        const auto stored = reader.value(QString::fromUtf8(key));
        ASSERT_TRUE(stored) << key;
        EXPECT_EQ(stored->type(), value.type()) << key;
        EXPECT_EQ(*stored, value) << key;
    }
}

TEST_F(JsonFileDefaultsTest, MissingFileReadsEmptyAndIsCreatedOnWrite) {
    JsonFileDefaults defaults(path);
    EXPECT_FALSE(defaults.value(QStringLiteral("language")));
    // Removing a key that is not there counts as success, and must not create the file as a side
    // effect.
    EXPECT_TRUE(defaults.remove(QStringLiteral("language")));
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("en")));
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes()).object().value(QStringLiteral("language")),
              QJsonValue(QStringLiteral("en")));
}

TEST_F(JsonFileDefaultsTest, RemoveDropsOnlyThatKey) {
    JsonFileDefaults defaults(path);
    defaults.setValue(QStringLiteral("a"), 1);
    defaults.setValue(QStringLiteral("b"), 2);
    ASSERT_TRUE(defaults.remove(QStringLiteral("a")));
    EXPECT_FALSE(defaults.value(QStringLiteral("a")));
    EXPECT_EQ(defaults.value(QStringLiteral("b")), QJsonValue(2));
}

// A damaged file, or something else in its place, reads as empty and must not block every later
// change: the next one moves it aside under a telling name and starts afresh.
TEST_F(JsonFileDefaultsTest, DamagedFileIsMovedAsideAndTheNextChoiceKept) {
    // Each `place` puts one kind of obstacle at `path`. The large file is a single byte over the
    // limit. The FIFO has no writer, so a plain blocking open for reading would hang the test
    // instead of failing it.
    const struct {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"cut short before any value", [this] { writeFile("{\"language\": "); }},
        {"not an object", [this] { writeFile("[\"language\", \"ru\"]"); }},
        {"empty", [this] { writeFile(""); }},
        {"not text", [this] { writeFile("\xff\xfe{}"); }},
        {"too large", [this] { writeFile(QByteArray(JsonFileDefaults::sizeLimit + 1, ' ')); }},
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", [this] { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    for (const auto& c : cases) {
        // Also clears what the previous case had moved aside, so the count of one below belongs to
        // this case alone. The parent folder is made again because mkfifo does not create it.
        QDir(home.path()).removeRecursively();
        QDir().mkpath(QFileInfo(path).absolutePath());
        c.place();
        JsonFileDefaults defaults(path);
        EXPECT_FALSE(defaults.value(QStringLiteral("language"))) << c.what;
        EXPECT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("en"))) << c.what;
        EXPECT_EQ(defaults.value(QStringLiteral("language")), QJsonValue(QStringLiteral("en")))
            << c.what;
        // QDir::System is needed for the FIFO, which is neither a regular file nor a folder and
        // would be missing from the listing.
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QStringLiteral("defaults.json.damaged-*")},
                                                 QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1) << c.what;
    }
}

// A bad value costs only itself: every other setting in the file stays, what was set aside is
// logged, and the next change keeps the file as it was beside the one written anew.
TEST_F(JsonFileDefaultsTest, ABadValueKeepsEveryOtherSetting) {
    using Values = QList<std::pair<const char*, QJsonValue>>;
    // `kept` must survive both the read and the next write, `absent` must read as unset, and
    // `logged` need only be part of the warnings. In the list left open, "workspace" falls inside
    // the unclosed list, so it is lost along with AppleLanguages, while only the latter is looked
    // for in the log.
    const struct {
        const char* what;
        QByteArray file;
        Values kept;
        QStringList absent;
        const char* logged;
    } cases[] = {
        {"bytes that are not UTF-8 in a path",
         "{\"executable\": \"/opt/e\", \"workspace\": \"/home/p/h\xff/ws\", \"language\": \"ru\"}",
         {{"executable", QStringLiteral("/opt/e")},
          {"workspace", QStringLiteral("/home/p/h\uFFFD/ws")},
          {"language", QStringLiteral("ru")}},
         {},
         "in: workspace"},
        {"bytes that are not UTF-8 in a key",
         "{\"lang\xfeuage\": \"en\", \"language\": \"ru\"}",
         {{"language", QStringLiteral("ru")}},
         {},
         "in: lang\uFFFDuage"},
        {"a value that is not JSON",
         "{\"executable\": \"/opt/e\", \"language\": ru, \"workspace\": \"/w\", \"n\": [1, {}]}",
         {{"executable", QStringLiteral("/opt/e")},
          {"workspace", QStringLiteral("/w")},
          {"n", QJsonArray{1, QJsonObject()}}},
         {QStringLiteral("language")},
         "set aside: language"},
        {"a list left open",
         "{\"language\": \"ru\", \"AppleLanguages\": [\"ru\", \"workspace\": \"/w\"}",
         {{"language", QStringLiteral("ru")}},
         {QStringLiteral("AppleLanguages"), QStringLiteral("workspace")},
         "set aside: AppleLanguages"},
        {"cut short",
         "{\"language\": \"ru\", ",
         {{"language", QStringLiteral("ru")}},
         {},
         "ends before its closing brace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.path()).removeRecursively();
        writeFile(c.file);
        const JsonFileDefaults reader(path);
        // The reader is built before the capture starts, so the warning has to come from these
        // first reads, not from the constructor.
        const QString logged = warnings([&] {
                                   for (const auto& [key, value] : c.kept)
                                       EXPECT_EQ(reader.value(QString::fromUtf8(key)), value)
                                           << key;
                                   for (const QString& key : c.absent)
                                       EXPECT_FALSE(reader.value(key)) << key.toStdString();
                               }).join(u'\n');
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.logged))) << logged.toStdString();
        // Said once for the file as found, not at every read.
        EXPECT_EQ(warnings([&] { reader.value(QStringLiteral("language")); }), QStringList());

        JsonFileDefaults defaults(path);
        // An unrelated key is enough to make the damaged file be moved aside and written anew.
        ASSERT_TRUE(defaults.setValue(QStringLiteral("other"), 1));
        const QJsonObject written = QJsonDocument::fromJson(fileBytes()).object();
        EXPECT_EQ(written.value(QStringLiteral("other")), QJsonValue(1));
        // The workspace path is expected with U+FFFD here too; its original byte survives only in
        // the file set aside.
        for (const auto& [key, value] : c.kept)
            EXPECT_EQ(written.value(QString::fromUtf8(key)), value) << key;
        const QDir folder(QFileInfo(path).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("defaults.json.damaged-*")});
        // ASSERT rather than EXPECT, since constFirst() on an empty list is invalid.
        ASSERT_EQ(aside.size(), 1);
        QFile kept(folder.filePath(aside.constFirst()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.file);
    }
}

// Under a folder whose name is not UTF-8 the decoded path names a look-alike folder: nothing is
// read from it or written there.
TEST_F(JsonFileDefaultsTest, APathThatIsNotTextIsNeitherReadNorWritten) {
    // The folder really exists under this name, so an ordinary open would succeed; the refusal has
    // to come from the replacement character in the path.
    const QString lookAlike = home.filePath(QStringLiteral("h\uFFFD"));
    ASSERT_TRUE(QDir().mkpath(lookAlike));
    const QString decoy = lookAlike + QStringLiteral("/defaults.json");
    QFile planted(decoy);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("{\"workspace\": \"/decoy\"}");
    planted.close();
    JsonFileDefaults defaults(decoy);
    EXPECT_FALSE(defaults.value(QStringLiteral("workspace")));
    EXPECT_FALSE(defaults.setValue(QStringLiteral("workspace"), QStringLiteral("/w")));
    // The planted file must be the sole entry: no lock file and no damaged copy beside it.
    EXPECT_EQ(QDir(lookAlike).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("defaults.json")});
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("{\"workspace\": \"/decoy\"}"));
}

TEST_F(JsonFileDefaultsTest, FileWithoutReadPermissionIsNeverReplaced) {
    writeFile("{\"language\": \"ru\"}");
    // The folder stays writable, so a rename over the file would still work; the class itself has
    // to refuse.
    QFile::setPermissions(path, QFile::WriteOwner);
    // Root, for one, can read the file regardless of its mode, which would make the expectations
    // below meaningless.
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    JsonFileDefaults defaults(path);
    EXPECT_FALSE(defaults.value(QStringLiteral("language")));
    EXPECT_FALSE(defaults.setValue(QStringLiteral("other"), 1));
    // Reading is allowed again first, or fileBytes() would return an empty array.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(fileBytes(), QByteArray("{\"language\": \"ru\"}"));
}

// Several processes set keys of their own at once: every key arrives.
TEST_F(JsonFileDefaultsTest, ProcessesWritingAtOnceLoseNothing) {
    constexpr int writers = 4;
    // Has to match the loop bound in DefaultsWriter.SetsItsKeys, as the expected total is 4 * 25 =
    // 100.
    constexpr int keysEach = 25;
    QList<QProcess*> running;
    for (int writer = 0; writer < writers; ++writer) {
        auto* process = new QProcess;
        // Starts from the current environment because setProcessEnvironment replaces all of it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DEFAULTS_WRITER"),
                           path + QLatin1Char('|') + QString::number(writer));
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=DefaultsWriter.SetsItsKeys")});
        running.append(process);
    }
    // Waiting begins only once all the writers are started, so that their writes can overlap.
    for (QProcess* process : running) {
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardOutput().constData();
        delete process;
    }
    const QJsonObject stored = QJsonDocument::fromJson(fileBytes()).object();
    // No two writers share a key, so an update lost to another process's rewrite shows as fewer
    // than 100.
    EXPECT_EQ(stored.size(), writers * keysEach);
}

// Run by the test above in processes of its own.
TEST(DefaultsWriter, SetsItsKeys) {
    const QString task = qEnvironmentVariable("TARNWICK_DEFAULTS_WRITER");
    // An ordinary run of the whole suite ends here, without a path to write to.
    if (task.isEmpty())
        GTEST_SKIP() << "run by ProcessesWritingAtOnceLoseNothing";
    JsonFileDefaults defaults(task.section(QLatin1Char('|'), 0, 0));
    // For a task ending in "defaults.json|2" this is "2", giving the keys "2.0" to "2.24". The
    // split is at the first bar, so the path must not contain one.
    const QString writer = task.section(QLatin1Char('|'), 1);
    for (int key = 0; key < 25; ++key)
        ASSERT_TRUE(defaults.setValue(writer + QLatin1Char('.') + QString::number(key), key));
}

TEST_F(JsonFileDefaultsTest, WritesReplaceTheFileAtomically) {
    // A reader that opened the old file keeps seeing the old contents: the new ones arrive
    // under a new inode by rename, never by rewriting in place.
    JsonFileDefaults defaults(path);
    defaults.setValue(QStringLiteral("language"), QStringLiteral("en"));
    // Opened between the two writes and read only after the second, so the handle still refers to
    // the file that held "en".
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("ru")));
    EXPECT_TRUE(before.readAll().contains("\"en\""));
    EXPECT_TRUE(fileBytes().contains("\"ru\""));
    QStringList files = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    // The lock file may remain after a write; any other leftover in the listing fails the test.
    files.removeAll(QStringLiteral("defaults.json.lock"));
    EXPECT_EQ(files, QStringList{QStringLiteral("defaults.json")});
}

TEST(JsonFileDefaults, StandardPathFollowsXdgConfigHome) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Set before the object is created, so that its default path can follow the variable.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(JsonFileDefaults().path(),
              config.path() + QStringLiteral("/project-tarnwick/defaults.json"));
    qputenv("XDG_CONFIG_HOME", saved);
}
