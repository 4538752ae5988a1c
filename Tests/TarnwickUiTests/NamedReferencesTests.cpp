#include "Support/FileContents.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The table of named character references is generated: it stays what its script makes, so
// that an edit by hand or a script changed without running it shows here.
TEST(NamedReferences, TheTableIsWhatItsScriptMakes) {
    const QString source = QStringLiteral(TARNWICK_SOURCE_DIR);
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString made = scratch.filePath(QStringLiteral("NamedReferences.cpp"));
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("python3"),
                 {source + QStringLiteral("/scripts/named-references"), made});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    const QByteArray table =
        fileContents(source + QStringLiteral("/Sources/TarnwickApp/Text/NamedReferences.cpp"));
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(fileContents(made), table);
}

} // namespace
} // namespace tarnwick
