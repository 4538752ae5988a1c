/*
 * Opens the application bundle in the build directory through Bundle and checks that its property
 * list, helper programs and English resources are in place. It looks at real build output, so the
 * bundle must have been built first.
 */
#include "TarnwickPlatform/Bundle.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using tarnwick::Bundle;

TEST(AppBundle, BuildTreeHoldsInfoHelpersAndResources) {
    const QString app = QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app");
    const Bundle bundle = Bundle::at(app + QStringLiteral("/Contents/bin/tarnwick-open"));
    ASSERT_TRUE(bundle.isBundle());
    EXPECT_EQ(bundle.infoString(QStringLiteral("CFBundleExecutable")),
              QStringLiteral("ProjectTarnwick"));
    EXPECT_FALSE(
        bundle.infoString(QStringLiteral("CFBundleIdentifier")).value_or(QString()).isEmpty());
    EXPECT_FALSE(bundle.infoString(QStringLiteral("TarnwickTeamID")).value_or(QString()).isEmpty());
    // Needs exactly three numbers, as in 1.2.3. A missing key becomes an empty string, which does
    // not match.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
            .match(
                bundle.infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QString()))
            .hasMatch());
    for (const char* helper : {"tarnwick-open", "tarnwick-json"})
        EXPECT_TRUE(
            QFileInfo(bundle.executableDirectory() + QLatin1Char('/') + QString::fromUtf8(helper))
                .isExecutable())
            << helper;
    EXPECT_TRUE(
        QFileInfo(bundle.resourceDirectory().value_or(QString()) + QStringLiteral("/en.lproj"))
            .isDir());
}
