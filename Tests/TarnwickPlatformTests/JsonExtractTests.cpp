#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString extractor = QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-json");

struct Outcome {
    int status;
    QByteArray out;
};

Outcome run(const QStringList& arguments) {
    QProcess process;
    process.start(extractor, arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

} // namespace

TEST(JsonExtract, PrintsPlainValuesAndRefusesTheRest) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("reply.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"status":"busy","app":{"result":"up dated\n","pending":"2.0.0","n":{}},
                  "count":42,"big":9007199254740993,"ratio":1.5,"ok":true,"no":false,
                  "list":[1],"none":null,"a.b":"dotted","text":"Привет"})");
    out.close();

    const struct {
        const char* keyPath;
        int status;
        QByteArray out;
    } cases[] = {
        {"status", 0, "busy\n"}, {"app.result", 0, "up dated\n\n"},
        {"count", 0, "42\n"},    {"big", 0, "9007199254740993\n"},
        {"ratio", 0, "1.5\n"},   {"ok", 0, "true\n"},
        {"no", 0, "false\n"},    {"text", 0, "Привет\n"},
        {"app", 1, ""},          {"app.n", 1, ""},
        {"list", 1, ""},         {"none", 1, ""},
        {"missing", 1, ""},      {"status.deeper", 1, ""},
        {"a.b", 1, ""},
    };
    for (const auto& c : cases) {
        const Outcome result =
            run({QStringLiteral("-extract"), QString::fromUtf8(c.keyPath), QStringLiteral("raw"),
                 QStringLiteral("-o"), QStringLiteral("-"), file});
        EXPECT_EQ(result.status, c.status) << c.keyPath;
        EXPECT_EQ(result.out, c.out) << c.keyPath;
    }
}

TEST(JsonExtract, UnreadableOrInvalidFilesFail) {
    QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray content;
    } files[] = {{"empty.json", ""},
                 {"text.json", "busy"},
                 {"list.json", "[\"status\"]"},
                 {"cut.json", "{\"status\":\"bu"}};
    for (const auto& f : files) {
        const QString path = folder.filePath(QString::fromUtf8(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.content);
        out.close();
        EXPECT_EQ(run({QStringLiteral("-extract"), QStringLiteral("status"), QStringLiteral("raw"),
                       QStringLiteral("-o"), QStringLiteral("-"), path})
                      .status,
                  1)
            << f.name;
    }
    EXPECT_EQ(
        run({QStringLiteral("-extract"), QStringLiteral("status"), QStringLiteral("raw"),
             QStringLiteral("-o"), QStringLiteral("-"), folder.filePath(QStringLiteral("no"))})
            .status,
        1);
}

TEST(JsonExtract, WrongArgumentFormsAreUsageErrors) {
    const QStringList forms[] = {
        {},
        {QStringLiteral("-extract"), QStringLiteral("status"), QStringLiteral("raw"),
         QStringLiteral("-o"), QStringLiteral("-")},
        {QStringLiteral("-extract"), QStringLiteral("status"), QStringLiteral("json"),
         QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("/dev/null")},
        {QStringLiteral("-extract"), QStringLiteral("status"), QStringLiteral("raw"),
         QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("/dev/null")},
    };
    for (const auto& arguments : forms)
        EXPECT_EQ(run(arguments).status, 2) << arguments.join(QLatin1Char(' ')).toStdString();
}
