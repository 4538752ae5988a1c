/*
 * Checks how Bundle derives a bundle's folders from the path of an executable and reads strings
 * from its Info.plist. Among the layouts tried, just name.app/Contents/bin/program counts as a
 * bundle; for the others the executable's own folder takes its place. A plist that cannot be read,
 * or a value that is not text, gives no string.
 */
#include "TarnwickPlatform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::Bundle;

namespace {

// Creates missing parent folders. A failed assertion returns from this helper only, so the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The integer is there to show that a number is not handed out as a string, the Cyrillic name that
// text survives as UTF-8.
const QByteArray infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleIdentifier</key><string>org.tarnwick.ProjectTarnwick</string>
    <key>CFBundleShortVersionString</key><string>1.2.3</string>
    <key>LSMinimumSystemVersion</key><integer>14</integer>
    <key>Name</key><string>Проект</string>
</dict>
</plist>
)";

} // namespace

TEST(Bundle, FoundFromAnExecutableInsideContentsBin) {
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("Tarnwick.app"));
    // Nothing but the plist exists on disk, so the executable and resource paths below are worked
    // out from the given path alone.
    writeFile(app + QStringLiteral("/Contents/Info.plist"), infoPlist);

    // The detour is removed: bin/../bin/./tarnwick becomes bin/tarnwick.
    const Bundle bundle = Bundle::at(app + QStringLiteral("/Contents/bin/../bin/./tarnwick"));
    EXPECT_TRUE(bundle.isBundle());
    EXPECT_EQ(bundle.path(), app);
    EXPECT_EQ(bundle.executablePath(), app + QStringLiteral("/Contents/bin/tarnwick"));
    EXPECT_EQ(bundle.executableDirectory(), app + QStringLiteral("/Contents/bin"));
    EXPECT_EQ(bundle.resourceDirectory(), app + QStringLiteral("/Contents/Resources"));
    EXPECT_EQ(bundle.infoString(QStringLiteral("CFBundleShortVersionString")),
              QStringLiteral("1.2.3"));
    EXPECT_EQ(bundle.infoString(QStringLiteral("Name")), QStringLiteral("Проект"));
    EXPECT_FALSE(bundle.infoString(QStringLiteral("LSMinimumSystemVersion")));
    EXPECT_FALSE(bundle.infoString(QStringLiteral("Missing")));
}

TEST(Bundle, OutsideABundleTheExecutableFolderStandsForIt) {
    const char* paths[] = {
        "/opt/build/bin/tests",              // no Contents
        "/opt/Tarnwick/Contents/bin/tests",  // folder without .app
        "/opt/Tarnwick.app/Contents/tests",  // not in bin
        "/opt/Tarnwick.app/Other/bin/tests", // not in Contents
    };
    for (const char* raw : paths) {
        const QString path = QString::fromUtf8(raw);
        const Bundle bundle = Bundle::at(path);
        EXPECT_FALSE(bundle.isBundle()) << raw;
        // For /opt/build/bin/tests this is /opt/build/bin.
        EXPECT_EQ(bundle.path(), QFileInfo(path).absolutePath()) << raw;
        EXPECT_EQ(bundle.executableDirectory(), bundle.path()) << raw;
        EXPECT_FALSE(bundle.resourceDirectory()) << raw;
        EXPECT_FALSE(bundle.infoString(QStringLiteral("CFBundleIdentifier"))) << raw;
    }
}

TEST(Bundle, UnreadableInfoPlistGivesNoStrings) {
    // An empty file, plain text, XML that breaks off after the key, and a well-formed list whose
    // top level is an array where a dictionary is needed.
    const QByteArray contents[] = {"", "not a property list", "<plist><dict><key>a</key>",
                                   "<plist><array><string>a</string></array></plist>"};
    for (const auto& bytes : contents) {
        QTemporaryDir root;
        const QString app = root.filePath(QStringLiteral("T.app"));
        writeFile(app + QStringLiteral("/Contents/Info.plist"), bytes);
        EXPECT_FALSE(
            Bundle::at(app + QStringLiteral("/Contents/bin/t")).infoString(QStringLiteral("a")))
            << bytes.constData();
    }
}

TEST(Bundle, MainIsTheRunningTestProgram) {
    // The test program is built into the plain bin folder, so it has no bundle around it.
    const Bundle bundle = Bundle::main();
    EXPECT_FALSE(bundle.isBundle());
    EXPECT_EQ(bundle.executableDirectory(), QStringLiteral(TARNWICK_BINARY_DIR "/bin"));
    EXPECT_TRUE(QFileInfo(bundle.executablePath()).isExecutable());
}
