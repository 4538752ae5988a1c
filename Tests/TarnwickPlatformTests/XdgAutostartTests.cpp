#include "TarnwickPlatform/XdgAutostart.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tarnwick::LoginItemError;
using tarnwick::LoginItemService;
using tarnwick::XdgAutostart;
using Status = LoginItemService::Status;

namespace {

const QString program = QStringLiteral("/opt/Project Tarnwick.app/Contents/bin/ProjectTarnwick");

class XdgAutostartTest : public testing::Test {
protected:
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("config/autostart"));
    QStringList opened;

    XdgAutostart autostart(std::optional<QString> path = program) {
        return {folder, std::move(path), [this](const QString& f) { opened << f; }};
    }

    void writeEntry(const QByteArray& bytes) {
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + XdgAutostart::fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray entryBytes() {
        QFile file(autostart().entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(XdgAutostartTest, EntryIsNamedAfterTheBundleInTheAutostartFolder) {
    EXPECT_EQ(autostart().entryPath(),
              folder + QStringLiteral("/org.tarnwick.ProjectTarnwick.desktop"));
    EXPECT_EQ(XdgAutostart::standardFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/autostart"));
}

TEST_F(XdgAutostartTest, StatusFollowsTheEntryAndTheDesktopsSwitches) {
    const QByteArray ours = *XdgAutostart::entry(program);
    const struct {
        const char* name;
        std::optional<QByteArray> contents;
        Status status;
    } cases[] = {
        {"no entry", std::nullopt, Status::notRegistered},
        {"our entry", ours, Status::enabled},
        {"hidden", ours + "Hidden=true\n", Status::requiresApproval},
        {"turned off in GNOME",
         QByteArray(ours).replace("X-GNOME-Autostart-enabled=true",
                                  "X-GNOME-Autostart-enabled=false"),
         Status::requiresApproval},
        {"hidden with spaces", ours + "Hidden = true\n", Status::requiresApproval},
        {"hidden in another group", ours + "[Desktop Action x]\nHidden=true\n", Status::enabled},
        {"hidden=false", ours + "Hidden=false\n", Status::enabled},
        {"another copy of the program",
         *XdgAutostart::entry(
             QStringLiteral("/old/ProjectTarnwick.app/Contents/bin/ProjectTarnwick")),
         Status::notRegistered},
        {"another copy turned off",
         *XdgAutostart::entry(QStringLiteral("/old/ProjectTarnwick")) + "Hidden=true\n",
         Status::requiresApproval},
        {"not a desktop entry", QByteArray("\x00\xff garbage", 10), Status::notRegistered},
    };
    for (const auto& c : cases) {
        QFile::remove(autostart().entryPath());
        if (c.contents)
            writeEntry(*c.contents);
        EXPECT_EQ(autostart().status(), c.status) << c.name;
    }
}

TEST_F(XdgAutostartTest, OutsideABundleThereIsNothingToRegister) {
    writeEntry(*XdgAutostart::entry(program));
    EXPECT_EQ(autostart(std::nullopt).status(), Status::notFound);
    try {
        autostart(std::nullopt).registerItem();
        FAIL() << "registered without a bundle";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.kind(), LoginItemError::Kind::notFound);
    }
}

TEST_F(XdgAutostartTest, RegisterWritesAnEntryThatStartsTheProgramInTheBackground) {
    XdgAutostart item = autostart();
    item.registerItem();
    EXPECT_EQ(entryBytes(),
              QByteArray("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Project Tarnwick\n"
                         "Exec=\"/opt/Project Tarnwick.app/Contents/bin/ProjectTarnwick\" "
                         "--background\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_EQ(item.status(), Status::enabled);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{XdgAutostart::fileName});
}

TEST_F(XdgAutostartTest, RegisterReplacesAnEntryTurnedOffOrForAnotherCopy) {
    writeEntry(*XdgAutostart::entry(QStringLiteral("/old/ProjectTarnwick")) + "Hidden=true\n");
    autostart().registerItem();
    EXPECT_EQ(entryBytes(), *XdgAutostart::entry(program));
}

TEST_F(XdgAutostartTest, TheCommandLineQuotesAndEscapesThePath) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/a/b"), QStringLiteral("Exec=\"/a/b\" --background")},
        {QStringLiteral("/a b/c"), QStringLiteral("Exec=\"/a b/c\" --background")},
        {QStringLiteral("/a/$b`c`\"d\""),
         QStringLiteral("Exec=\"/a/\\\\$b\\\\`c\\\\`\\\\\"d\\\\\"\" --background")},
        {QStringLiteral("/a\\b"), QStringLiteral("Exec=\"/a\\\\\\\\b\" --background")},
    };
    for (const auto& [path, exec] : cases)
        EXPECT_TRUE(
            QString::fromUtf8(*XdgAutostart::entry(path)).split(QLatin1Char('\n')).contains(exec))
            << path.toStdString() << " gave " << XdgAutostart::entry(path)->toStdString();
}

// A path that a shell or the desktop would read differently, or a line break that would add
// lines of its own to the entry, must never change what the entry runs. A name that was not
// valid UTF-8 reaches here with U+FFFD and names another file; the desktop's reader drops an
// entry with a percent sign.
TEST_F(XdgAutostartTest, AnUnsafeProgramPathIsRefusedAndWritesNothing) {
    for (const QString& path :
         {QStringLiteral("/a/b\nExec=/bin/evil"), QStringLiteral("/a/b\r"),
          QStringLiteral("/a/\tb"), QString(),
          QFile::decodeName("/opt/caf\xe9/P.app/Contents/bin/ProjectTarnwick"),
          QStringLiteral("/opt/100%/P.app/Contents/bin/ProjectTarnwick"),
          QStringLiteral("/opt/%f/ProjectTarnwick")}) {
        EXPECT_FALSE(XdgAutostart::entry(path));
        try {
            autostart(path).registerItem();
            ADD_FAILURE() << "registered " << path.toStdString();
        } catch (const LoginItemError& error) {
            EXPECT_EQ(error.kind(), LoginItemError::Kind::unsafePath);
        }
        EXPECT_FALSE(QFile::exists(autostart().entryPath()));
    }
}

// The desktop's own parser (GLib, through gio launch) must hand the program exactly its path
// and the one argument, whatever the path holds.
TEST_F(XdgAutostartTest, TheDesktopStartsTheProgramWithItsExactPath) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    // GLib looks the program up before it expands field codes, so a percent sign is left to
    // the table of command lines below.
    const QString dir = home.filePath(QStringLiteral("odd $HOME `x` \"q\" 'a' \\b"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString script = dir + QStringLiteral("/Project Tarnwick");
    const QString record = home.filePath(QStringLiteral("arguments"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written aside and renamed, so the record appears whole.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$TARNWICK_RECORD.tmp\"\n"
               "mv \"$TARNWICK_RECORD.tmp\" \"$TARNWICK_RECORD\"\n");
    file.close();
    ::chmod(QFile::encodeName(script).constData(), 0755);

    XdgAutostart item = autostart(script);
    item.registerItem();
    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_RECORD"), record);
    launch.setProcessEnvironment(environment);
    launch.start(gio, {QStringLiteral("launch"), item.entryPath()});
    ASSERT_TRUE(launch.waitForFinished(30000));
    ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launched program runs on its own after gio has ended.
    QFile recorded(record);
    for (const QDeadlineTimer limit(30000); !recorded.exists() && !limit.hasExpired();)
        QThread::msleep(25);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), script + QStringLiteral("\n--background\n"));
}

TEST_F(XdgAutostartTest, RegisterFailsWhenTheFolderCannotBeMade) {
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        autostart().registerItem();
        FAIL() << "registered into a file";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.kind(), LoginItemError::Kind::writeFailed);
    }
}

TEST_F(XdgAutostartTest, UnregisterRemovesTheEntryAndToleratesItsAbsence) {
    XdgAutostart item = autostart();
    item.registerItem();
    item.unregisterItem();
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_NO_THROW(item.unregisterItem());
}

TEST_F(XdgAutostartTest, UnregisterFailsWhenTheEntryCannotBeRemoved) {
    XdgAutostart item = autostart();
    ASSERT_TRUE(QDir().mkpath(item.entryPath() + QStringLiteral("/inside")));
    EXPECT_EQ(item.status(), Status::notRegistered);
    try {
        item.unregisterItem();
        FAIL() << "removed a folder";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.kind(), LoginItemError::Kind::writeFailed);
    }
}

// A FIFO in the entry's place must neither hang the status read nor count as the entry.
TEST_F(XdgAutostartTest, AFifoInPlaceOfTheEntryDoesNotBlock) {
    QDir().mkpath(folder);
    ASSERT_EQ(::mkfifo(QFile::encodeName(autostart().entryPath()).constData(), 0600), 0);
    EXPECT_EQ(autostart().status(), Status::notRegistered);
}

TEST_F(XdgAutostartTest, OpenSettingsShowsTheAutostartFolder) {
    autostart().openSettings();
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// An entry that an earlier version wrote for such a path starts nothing, so it does not count
// as the login item: registering is tried again and refused, and the banner shows.
TEST_F(XdgAutostartTest, AnEntryForAnUnsafePathIsNotRegistered) {
    for (const QString& path :
         {QFile::decodeName("/opt/caf\xe9/P.app/Contents/bin/ProjectTarnwick"),
          QStringLiteral("/opt/100%/P.app/Contents/bin/ProjectTarnwick")}) {
        QString quoted = path;
        quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
        writeEntry("[Desktop Entry]\nType=Application\nName=Project Tarnwick\nExec=\"" +
                   quoted.toUtf8() + "\" --background\n");
        EXPECT_EQ(autostart(path).status(), Status::notRegistered) << path.toStdString();
    }
}
