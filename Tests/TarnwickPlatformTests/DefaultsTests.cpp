#include "TarnwickPlatform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::JsonFileDefaults;

namespace {

class JsonFileDefaultsTest : public testing::Test {
protected:
    QTemporaryDir home;
    QString path = home.filePath(QStringLiteral("config/project-tarnwick/defaults.json"));

    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

TEST_F(JsonFileDefaultsTest, UnreadableFileReadsEmptyAndIsNeverReplaced) {
    const QByteArray contents[] = {
        "{\"language\": \"ru\", ", // cut short
        "[\"language\", \"ru\"]",  // not an object
        "",                        // empty
        "\xff\xfe{}",              // not text
    };
    for (const auto& bytes : contents) {
        writeFile(bytes);
        JsonFileDefaults defaults(path);
        EXPECT_FALSE(defaults.value(QStringLiteral("language"))) << bytes.constData();
        EXPECT_FALSE(defaults.setValue(QStringLiteral("language"), QStringLiteral("en")));
        EXPECT_FALSE(defaults.remove(QStringLiteral("language")));
        EXPECT_EQ(fileBytes(), bytes);
    }
}

TEST_F(JsonFileDefaultsTest, FileWithoutReadPermissionIsNeverReplaced) {
    writeFile("{\"language\": \"ru\"}");
    QFile::setPermissions(path, QFile::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    JsonFileDefaults defaults(path);
    EXPECT_FALSE(defaults.value(QStringLiteral("language")));
    EXPECT_FALSE(defaults.setValue(QStringLiteral("other"), 1));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(fileBytes(), QByteArray("{\"language\": \"ru\"}"));
}

TEST_F(JsonFileDefaultsTest, FolderInPlaceOfTheFileIsNeverReplaced) {
    ASSERT_TRUE(QDir().mkpath(path));
    JsonFileDefaults defaults(path);
    EXPECT_FALSE(defaults.value(QStringLiteral("language")));
    EXPECT_FALSE(defaults.setValue(QStringLiteral("language"), QStringLiteral("en")));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(JsonFileDefaultsTest, WritesReplaceTheFileAtomically) {
    // A reader that opened the old file keeps seeing the old contents: the new ones arrive
    // under a new inode by rename, never by rewriting in place.
    JsonFileDefaults defaults(path);
    defaults.setValue(QStringLiteral("language"), QStringLiteral("en"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("ru")));
    EXPECT_TRUE(before.readAll().contains("\"en\""));
    EXPECT_TRUE(fileBytes().contains("\"ru\""));
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST(JsonFileDefaults, StandardPathFollowsXdgConfigHome) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(JsonFileDefaults().path(),
              config.path() + QStringLiteral("/project-tarnwick/defaults.json"));
    qputenv("XDG_CONFIG_HOME", saved);
}
