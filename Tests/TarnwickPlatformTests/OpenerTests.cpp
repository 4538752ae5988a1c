#include "TarnwickPlatform/Bundle.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using tarnwick::Bundle;

namespace {

const QString opener = QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-open");

void writeFile(const QString& path, const QByteArray& bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.setPermissions(permissions);
}

QByteArray infoNaming(const QByteArray& executable) {
    return "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>" + executable +
           "</string></dict></plist>";
}

// A bundle whose executable writes its arguments, one a line, and whether it leads its own
// session, into `launch.txt` beside the bundle.
QString makeBundle(const QTemporaryDir& root) {
    const QString app = root.filePath(QStringLiteral("Fake.app"));
    writeFile(app + QStringLiteral("/Contents/Info.plist"), infoNaming("fake"));
    writeFile(app + QStringLiteral("/Contents/bin/fake"),
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/../../../launch.txt\"\n"
              ": > \"$out.tmp\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
              "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo session-leader >> \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return app;
}

int runOpener(const QStringList& arguments) {
    QProcess process;
    process.start(opener, arguments);
    process.waitForFinished(30000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray waitForLaunch(const QTemporaryDir& root) {
    QFile file(root.filePath(QStringLiteral("launch.txt")));
    const QDeadlineTimer deadline(30000);
    while (!file.exists() && !deadline.hasExpired())
        QThread::msleep(20);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not started>");
}

} // namespace

TEST(Opener, StartsTheBundleExecutableWithItsArguments) {
    const struct {
        QStringList arguments; // the bundle goes where "B" stands
        QByteArray launch;
    } cases[] = {
        {{QStringLiteral("B")}, "session-leader\n"},
        {{QStringLiteral("-g"), QStringLiteral("B"), QStringLiteral("--args"),
          QStringLiteral("--background")},
         "--background\nsession-leader\n"},
        {{QStringLiteral("-g"), QStringLiteral("B"), QStringLiteral("--args")}, "session-leader\n"},
        {{QStringLiteral("-g"), QStringLiteral("B"), QStringLiteral("--args"),
          QStringLiteral("a b"), QStringLiteral("$HOME")},
         "a b\n$HOME\nsession-leader\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        QStringList arguments = c.arguments;
        arguments.replace(arguments.indexOf(QStringLiteral("B")), makeBundle(root));
        EXPECT_EQ(runOpener(arguments), 0);
        EXPECT_EQ(waitForLaunch(root), c.launch) << arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(Opener, RefusesWrongArgumentsAndBundles) {
    QTemporaryDir root;
    const QString app = makeBundle(root);
    const QString plain = root.filePath(QStringLiteral("Plain"));
    writeFile(plain + QStringLiteral("/Contents/Info.plist"), infoNaming("fake"));
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{QStringLiteral("-g"), app}, 2},
        {{QStringLiteral("-x"), app, QStringLiteral("--args")}, 2},
        {{app, app}, 2},
        {{root.filePath(QStringLiteral("Missing.app"))}, 1},
        {{plain}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runOpener(c.arguments), c.status)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("launch.txt"))));
}

TEST(Opener, BundleFolderNamesItsExecutable) {
    const struct {
        const char* folder;
        QByteArray info;
        const char* executable; // nullptr: no bundle
    } cases[] = {
        {"A.app", infoNaming("tarnwick"), "A.app/Contents/bin/tarnwick"},
        {"B.app", infoNaming(""), nullptr},
        {"C.app", infoNaming(".."), nullptr},
        {"D.app", infoNaming("../../x"), nullptr},
        {"E.app", "<plist version=\"1.0\"><dict/></plist>", nullptr},
        {"F", infoNaming("tarnwick"), nullptr},
    };
    QTemporaryDir root;
    for (const auto& c : cases) {
        const QString folder = root.filePath(QString::fromUtf8(c.folder));
        writeFile(folder + QStringLiteral("/Contents/Info.plist"), c.info);
        const auto bundle = Bundle::folder(folder);
        ASSERT_EQ(bundle.has_value(), c.executable != nullptr) << c.folder;
        if (bundle) {
            EXPECT_EQ(bundle->executablePath(), root.filePath(QString::fromUtf8(c.executable)));
            EXPECT_EQ(bundle->path(), folder);
            EXPECT_TRUE(bundle->isBundle());
        }
    }
    EXPECT_FALSE(Bundle::folder(root.filePath(QStringLiteral("Missing.app"))));
}
