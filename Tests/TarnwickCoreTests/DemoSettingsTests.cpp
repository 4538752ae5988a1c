// The demo's settings (scripts/demo-settings): the engine and workspace paths come back from
// the file exactly as given, whatever characters a checkout's path holds.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString writer = QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-settings");

// Runs the writer through a shell, so that a path may be any bytes; its exit code and errors.
std::pair<int, QByteArray> writeSettings(const QString& file, const QByteArray& engine,
                                         const QByteArray& workspace) {
    QProcess process;
    process.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("\"$0\" \"$1\" \"$(printf %b \"$2\")\" \"$(printf %b \"$3\")\""),
                   writer, file, QString::fromLatin1(engine), QString::fromLatin1(workspace)});
    if (!process.waitForFinished(30000))
        return {-1, {}};
    return {process.exitCode(), process.readAllStandardError()};
}

TEST(DemoSettings, PathsAreWrittenAsTheyAre) {
    struct Case {
        const char* name;
        // As printf's %b reads them.
        QByteArray engine;
        QString expected;
    };
    const QList<Case> cases{
        {"a quote", R"(/src/my "demo"/engine)", QStringLiteral(R"(/src/my "demo"/engine)")},
        {"a backslash", R"(/src/back\\slash\\n/engine)",
         QStringLiteral(R"(/src/back\slash\n/engine)")},
        {"a line break and a tab", R"(/src/two\nlines\tand tab)",
         QStringLiteral("/src/two\nlines\tand tab")},
        {"letters beyond ASCII", R"(/src/\0320\0264\0320\0265\0320\0274\0320\0276)",
         QStringLiteral("/src/демо")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        const auto [code, errors] = writeSettings(file, c.engine, "/ws/" + c.engine);
        ASSERT_EQ(code, 0) << c.name << ": " << errors.toStdString();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        QJsonParseError error{};
        const QJsonObject settings = QJsonDocument::fromJson(written.readAll(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name;
        EXPECT_EQ(settings.value(QStringLiteral("executable")).toString(), c.expected) << c.name;
        EXPECT_EQ(settings.value(QStringLiteral("workspace")).toString(),
                  QStringLiteral("/ws/") + c.expected)
            << c.name;
    }
}

// The application takes no path that is not UTF-8; the demo says so rather than write one that
// would be read as another folder.
TEST(DemoSettings, APathThatIsNotUtf8IsRefusedWithAMessage) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.json"));
    const auto [code, errors] = writeSettings(file, R"(/src/\0377/engine)", "/ws");
    EXPECT_NE(code, 0);
    EXPECT_TRUE(errors.contains("UTF-8")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
