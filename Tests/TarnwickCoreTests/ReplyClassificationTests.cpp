#include "TarnwickCore/Bridge/ReplyClassification.h"

#include "BridgeErrorPrinter.h"

#include <gtest/gtest.h>

#include <variant>

using tarnwick::Backend;
using tarnwick::BridgeError;
using tarnwick::Child;
using tarnwick::classifyReply;
using tarnwick::firstErrorLine;

namespace {

QByteArray bytes(const char* text) {
    return QByteArray(text);
}

QString protocolMismatch(const char* found) {
    return QStringLiteral("protocol ") + QString::fromUtf8(found) + QStringLiteral(", expected ") +
           Backend::protocolName;
}

} // namespace

TEST(ReplyClassification, FirstRuleThatApplies) {
    const QByteArray fullObject = QByteArray(R"({"a":")") + QByteArray(100, 'x') + "\"}";
    struct Case {
        const char* name;
        const char* action;
        Child::Result result;
        std::variant<QByteArray, BridgeError> expected;
    };
    const Case cases[] = {
        {"reply", "get", {bytes(R"({"turns":[]})"), {}, 0, false}, bytes(R"({"turns":[]})")},
        {"status with the tag",
         "status",
         {bytes(R"({"protocol":"tarnwick-assistant/1"})"), {}, 0, false},
         bytes(R"({"protocol":"tarnwick-assistant/1"})")},
        {"too large even when valid", "get", {fullObject, {}, 0, true}, BridgeError::oversized()},
        {"empty array", "get", {bytes("[]"), {}, 0, false}, BridgeError::invalidResponse()},
        {"number", "get", {bytes("42"), {}, 0, false}, BridgeError::invalidResponse()},
        {"nothing", "get", {{}, bytes("warning\n"), 0, false}, BridgeError::invalidResponse()},
        {"status without tag",
         "status",
         {bytes("{}"), {}, 0, false},
         BridgeError::incompatible(protocolMismatch("missing"))},
        {"status tag a number",
         "status",
         {bytes(R"({"protocol":1})"), {}, 0, false},
         BridgeError::incompatible(protocolMismatch("missing"))},
        {"status other tag",
         "status",
         {bytes(R"({"protocol":"other/2"})"), {}, 0, false},
         BridgeError::incompatible(protocolMismatch("other/2"))},
        {"other actions need no tag", "ask", {bytes("{}"), {}, 0, false}, bytes("{}")},
        {"error field at exit 0",
         "ask",
         {bytes(R"({"error":"budget-reached"})"), {}, 0, false},
         BridgeError::backend(QStringLiteral("budget-reached"))},
        {"error field at exit 1",
         "status",
         {bytes(R"({"error":"budget-reached"})"), bytes("oops\n"), 1, false},
         BridgeError::backend(QStringLiteral("budget-reached"))},
        {"error field not a text",
         "ask",
         {bytes(R"({"error":5})"), {}, 0, false},
         bytes(R"({"error":5})")},
        {"object at exit 1",
         "ask",
         {bytes("{}"), bytes("\n\n  boom\nlater\n"), 1, false},
         BridgeError::failed(QStringLiteral("  boom"))},
        {"no object, unknown command",
         "ask",
         {{}, bytes("\nerror: argument: INVALID Choice: 'ask'\n"), 2, false},
         BridgeError::incompatible(QStringLiteral("error: argument: INVALID Choice: 'ask'"))},
        {"no object, phrase only on a later line",
         "ask",
         {{}, bytes("usage: x\nerror: unknown step\n"), 2, false},
         BridgeError::failed(QStringLiteral("usage: x"))},
        {"no object, phrase on first line",
         "ask",
         {bytes("not json"), bytes("Error: No such command 'ask'.\n"), 2, false},
         BridgeError::incompatible(QStringLiteral("Error: No such command 'ask'."))},
        {"no object, other failure",
         "ask",
         {{}, bytes("Traceback (most recent call last):\n"), 2, false},
         BridgeError::failed(QStringLiteral("Traceback (most recent call last):"))},
        {"no object, silent failure", "ask", {{}, {}, 2, false}, BridgeError::failed({})},
        {"killed", "ask", {bytes(R"({"partial":)"), {}, 137, false}, BridgeError::failed({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString action = QString::fromUtf8(c.action);
        if (const auto* reply = std::get_if<QByteArray>(&c.expected)) {
            EXPECT_EQ(classifyReply(action, c.result), *reply);
            continue;
        }
        try {
            classifyReply(action, c.result);
            ADD_FAILURE() << "no error thrown";
        } catch (const BridgeError& error) {
            EXPECT_EQ(error, std::get<BridgeError>(c.expected));
        }
    }
}

TEST(ReplyClassification, SilentFailureHasNoDetail) {
    try {
        classifyReply(QStringLiteral("ask"), {{}, {}, 2, false});
        FAIL();
    } catch (const BridgeError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("backend-failed"));
        EXPECT_EQ(error.detail(), std::nullopt);
    }
}

TEST(FirstErrorLine, SplitsAndCuts) {
    const QString e = QStringLiteral("e\u0301"); // one character of two scalars
    struct Case {
        const char* name;
        QByteArray stderrBytes;
        QString expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"only newlines", bytes("\n\r\n\n"), {}},
        {"leading spaces kept", bytes("\n\n  boom\nlater\n"), QStringLiteral("  boom")},
        {"CR LF is one separator", bytes("\r\n\r\nfirst\r\nsecond"), QStringLiteral("first")},
        {"vertical tab and form feed",
         bytes("\x0b\x0c"
               "a\x0b"
               "b"),
         QStringLiteral("a")},
        {"next line", QStringLiteral("\u0085one\u0085two").toUtf8(), QStringLiteral("one")},
        {"line separator", QStringLiteral("\u2028one\u2029two").toUtf8(), QStringLiteral("one")},
        {"no newline at the end", bytes("alone"), QStringLiteral("alone")},
        {"invalid UTF-8",
         bytes("\xff\xfe"
               "abc\n"),
         QStringLiteral("\uFFFD\uFFFDabc")},
        {"300 characters cut to 240", QByteArray(300, 'a'), QString(240, QLatin1Char('a'))},
        {"240 characters kept whole", QByteArray(240, 'a') + "\nb", QString(240, QLatin1Char('a'))},
        {"multi-byte characters", QString(300, QChar(0x0436)).toUtf8(),
         QString(240, QChar(0x0436))},
        {"characters of several scalars", e.repeated(300).toUtf8(), e.repeated(240)},
        {"emoji", QStringLiteral("\U0001F44D\U0001F3FD").repeated(250).toUtf8(),
         QStringLiteral("\U0001F44D\U0001F3FD").repeated(240)},
        {"a pictograph with a spacing mark",
         QStringLiteral("\U0001F44D\u093F").repeated(250).toUtf8(),
         QStringLiteral("\U0001F44D\u093F").repeated(240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstErrorLine(c.stderrBytes), c.expected);
    }
}

TEST(Backend, LooksIncompatible) {
    const std::pair<const char*, bool> cases[] = {
        {"error: unknown step: assistant ask", true},
        {"argument action: invalid choice: 'ask'", true},
        {"error: UNRECOGNIZED ARGUMENTS: --x", true},
        {"Error: No Such Command 'assistant'.", true},
        {"error: budget reached", false},
        {"", false},
        {"unknown  step", false},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Backend::looksIncompatible(QString::fromUtf8(line)), expected) << line;
}

TEST(Backend, EnvironmentOfEachAction) {
    const tarnwick::TextMap inherited = {
        {QStringLiteral("HOME"), QStringLiteral("/home/a")},
        {QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8")},
        {QStringLiteral("TMPDIR"), QStringLiteral("/tmp/a")},
        {QStringLiteral("PATH"), QStringLiteral("/opt/bin")},
        {QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-1")},
        {QStringLiteral("TARNWICK_HOME"), QStringLiteral("/elsewhere")},
    };
    EXPECT_EQ(Backend::environment(QStringLiteral("ask"), inherited), inherited);
    const tarnwick::TextMap secret = {
        {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin")},
        {QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1")},
        {QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1")},
        {QStringLiteral("HOME"), QStringLiteral("/home/a")},
        {QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8")},
        {QStringLiteral("TMPDIR"), QStringLiteral("/tmp/a")},
    };
    EXPECT_EQ(Backend::environment(QStringLiteral("secret"), inherited), secret);
}
