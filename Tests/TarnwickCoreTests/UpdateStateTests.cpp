#include "TarnwickCore/Upkeep/AppUpdate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tarnwick::AvailableUpdate;
using tarnwick::StagedUpdate;
namespace UpdateState = tarnwick::UpdateState;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

std::optional<QByteArray> bytes(const char* s) {
    return QByteArray(s);
}

const char* const staged200 = R"({"app":{"result":"waiting-for-quit","pending":"2.0.0"}})";

// A temporary workspace with a `store` folder.
class UpdateFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(root.path()).mkpath(text("store"))); }

    QString path() const { return root.path(); }

    void write(const QString& file, const QByteArray& content) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(content), content.size());
    }

    // The staged-update file padded with blanks to exactly `size` bytes.
    QByteArray stagedOfSize(qsizetype size) const {
        QByteArray content(staged200);
        return content + QByteArray(size - content.size(), ' ');
    }

    QTemporaryDir root;
};

} // namespace

TEST(UpdateState, PendingContentRule) {
    const struct {
        std::optional<QByteArray> content;
        const char* running;
        std::optional<StagedUpdate> expected;
    } cases[] = {
        {bytes(staged200), "1.9.0", StagedUpdate{text("2.0.0")}},
        {bytes(R"({"app":{"result":"waiting-for-quit","pending":"02.0.0"}})"), "1.9.0",
         StagedUpdate{text("02.0.0")}},
        {bytes(staged200), "2.0.0", std::nullopt},
        {bytes(staged200), "2.1.0", std::nullopt},
        {bytes(staged200), "", std::nullopt},
        {bytes(R"({"app":{"result":"Waiting-For-Quit","pending":"2.0.0"}})"), "1.9.0",
         std::nullopt},
        {bytes(R"({"app":{"result":"installed","pending":"2.0.0"}})"), "1.9.0", std::nullopt},
        {bytes(R"({"app":{"pending":"2.0.0"}})"), "1.9.0", std::nullopt},
        {bytes(R"({"app":{"result":true,"pending":"2.0.0"}})"), "1.9.0", std::nullopt},
        {bytes(R"({"app":{"result":"waiting-for-quit","pending":2}})"), "1.9.0", std::nullopt},
        {bytes(R"({"app":{"result":"waiting-for-quit","pending":"2.0"}})"), "1.9.0", std::nullopt},
        {bytes(R"({"app":[{"result":"waiting-for-quit","pending":"2.0.0"}]})"), "1.9.0",
         std::nullopt},
        {bytes(R"([{"app":{"result":"waiting-for-quit","pending":"2.0.0"}}])"), "1.9.0",
         std::nullopt},
        {bytes(R"({"app":{"result":"waiting-for-quit","pending":"2.0.0"})"), "1.9.0", std::nullopt},
        {bytes("\"2.0.0\""), "1.9.0", std::nullopt},
        {bytes(""), "1.9.0", std::nullopt},
        {std::nullopt, "1.9.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateState::pending(c.content, text(c.running)), c.expected)
            << c.content.value_or("(none)").constData() << " running " << c.running;
}

TEST(UpdateState, AvailableContentRule) {
    const struct {
        std::optional<QByteArray> content;
        std::optional<AvailableUpdate> expected;
    } cases[] = {
        {bytes(R"({"available":{"version":"0.0.1","notes":"x"}})"), AvailableUpdate{text("0.0.1")}},
        {bytes(R"({"available":{"version":"0.1"}})"), std::nullopt},
        {bytes(R"({"available":{"version":1}})"), std::nullopt},
        {bytes(R"({"available":"1.0.0"})"), std::nullopt},
        {bytes(R"({"version":"1.0.0"})"), std::nullopt},
        {bytes("not json"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateState::available(c.content), c.expected)
            << c.content.value_or("(none)").constData();
}

TEST(UpdateState, FilesLieInTheWorkspaceStore) {
    EXPECT_EQ(UpdateState::file(text("/ws")), text("/ws/store/maintenance.json"));
    EXPECT_EQ(UpdateState::file(text("/ws/")), text("/ws/store/maintenance.json"));
    EXPECT_EQ(UpdateState::checkFile(text("/a/../ws")), text("/a/../ws/store/update-check.json"));
}

TEST_F(UpdateFiles, ReadsBothFiles) {
    write(UpdateState::file(path()), staged200);
    write(UpdateState::checkFile(path()), R"({"available":{"version":"3.0.0"}})");
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), StagedUpdate{text("2.0.0")});
    EXPECT_EQ(UpdateState::readAvailable(path()), AvailableUpdate{text("3.0.0")});
}

TEST_F(UpdateFiles, MissingFilesAndRelativeWorkspacesGiveNothing) {
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), std::nullopt);
    EXPECT_EQ(UpdateState::readAvailable(path()), std::nullopt);

    write(UpdateState::file(path()), staged200);
    const QString relative = QDir::current().relativeFilePath(path());
    ASSERT_FALSE(relative.startsWith(QLatin1Char('/')));
    EXPECT_EQ(UpdateState::read(relative, text("1.9.0")), std::nullopt);
}

TEST_F(UpdateFiles, SizeLimitIsOneMebibyte) {
    write(UpdateState::file(path()), stagedOfSize(UpdateState::sizeLimit));
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), StagedUpdate{text("2.0.0")});
    write(UpdateState::file(path()), stagedOfSize(UpdateState::sizeLimit + 1));
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), std::nullopt);
}

TEST_F(UpdateFiles, OnlyRegularFilesAreRead) {
    const QString target = path() + text("/elsewhere.json");
    write(target, staged200);
    ASSERT_TRUE(QFile::link(target, UpdateState::file(path())));
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), std::nullopt);

    ASSERT_TRUE(QDir(path()).mkpath(text("store/update-check.json")));
    EXPECT_EQ(UpdateState::readAvailable(path()), std::nullopt);
}

TEST_F(UpdateFiles, FifoDoesNotBlock) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(UpdateState::file(path())).constData(), 0600), 0);
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), std::nullopt);
}

TEST_F(UpdateFiles, UnreadableFileGivesNothing) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    write(UpdateState::file(path()), staged200);
    ASSERT_TRUE(QFile::setPermissions(UpdateState::file(path()), QFileDevice::WriteOwner));
    EXPECT_EQ(UpdateState::read(path(), text("1.9.0")), std::nullopt);
}
