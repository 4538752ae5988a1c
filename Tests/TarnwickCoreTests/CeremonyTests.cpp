#include "TarnwickCore/Dashboard/Ceremony.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using tarnwick::CeremonyScreen;
using tarnwick::TextMap;
using Kind = CeremonyScreen::State::Kind;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

QJsonObject json(const char* s) {
    return QJsonDocument::fromJson(QByteArray(s)).object();
}

// A reply whose screen holds the schema, a state and the given extra members.
std::optional<CeremonyScreen> screenWith(const char* state, const char* members = "") {
    const QByteArray reply =
        QByteArray(R"({"screen":{"schema":"node-ceremony/1","state":)") + state + members + "}}";
    return CeremonyScreen::fromAnswer(QJsonDocument::fromJson(reply).object());
}

} // namespace

TEST(CeremonyScreen, RepliesWithoutAValidScreenGiveNothing) {
    for (const char* reply : {
             R"({})",
             R"({"state":"confirmed","schema":"node-ceremony/1"})",
             R"({"screen":"confirmed"})",
             R"({"screen":[{"schema":"node-ceremony/1","state":"confirmed"}]})",
             R"({"screen":{"state":"confirmed"}})",
             R"({"screen":{"schema":"node-ceremony/2","state":"confirmed"}})",
             R"({"screen":{"schema":1,"state":"confirmed"}})",
             R"({"screen":{"schema":"node-ceremony/1"}})",
             R"({"screen":{"schema":"node-ceremony/1","state":null}})",
             R"({"screen":{"schema":"node-ceremony/1","state":3}})",
         })
        EXPECT_FALSE(CeremonyScreen::fromAnswer(json(reply))) << reply;
}

TEST(CeremonyScreen, StatesAreMatchedExactly) {
    const struct {
        const char* text;
        CeremonyScreen::State state;
    } cases[] = {
        {"not-paired", Kind::notPaired},
        {"hub-unreachable", Kind::hubUnreachable},
        {"waiting-for-hub", Kind::waitingForHub},
        {"code-shown", Kind::codeShown},
        {"passkey", Kind::passkey},
        {"confirmed", Kind::confirmed},
        {"refused", Kind::refused},
        {"expired", Kind::expired},
        {"Passkey", CeremonyScreen::State::unknown(text("Passkey"))},
        {"", CeremonyScreen::State::unknown({})},
        {"paired-elsewhere", CeremonyScreen::State::unknown(text("paired-elsewhere"))},
    };
    for (const auto& c : cases) {
        const QByteArray state = '"' + QByteArray(c.text) + '"';
        const auto screen = screenWith(state.constData());
        ASSERT_TRUE(screen) << c.text;
        EXPECT_EQ(screen->state, c.state) << c.text;
    }
    EXPECT_NE(CeremonyScreen::State::unknown(text("a")), CeremonyScreen::State::unknown(text("b")));
    EXPECT_NE(CeremonyScreen::State::unknown(text("passkey")), Kind::passkey);
}

TEST(CeremonyScreen, ReadsEveryField) {
    const auto screen =
        screenWith(R"("code-shown")",
                   R"(,"step":"revision","hub":"ready","code":"123456","fingerprint":"ab:cd",
            "machine":"studio","keys":[{"kid":"k1","fingerprint":"f1"}],"canSign":true,
            "reason":"no","group":"aborted","secondsLeft":42,"extra":{"ignored":true})");
    ASSERT_TRUE(screen);
    CeremonyScreen expected;
    expected.state = Kind::codeShown;
    expected.step = text("revision");
    expected.hub = text("ready");
    expected.code = text("123456");
    expected.fingerprint = text("ab:cd");
    expected.machine = text("studio");
    expected.keys = {{text("k1"), text("f1")}};
    expected.canSign = true;
    expected.reason = text("no");
    expected.group = text("aborted");
    expected.secondsLeft = 42;
    EXPECT_EQ(*screen, expected);
}

TEST(CeremonyScreen, MistypedOptionalMembersCountAsMissing) {
    const auto screen = screenWith(
        R"("passkey")",
        R"(,"step":1,"hub":null,"code":123456,"fingerprint":[],"machine":{},"canSign":"true",
            "reason":false,"group":7,"secondsLeft":"30")");
    ASSERT_TRUE(screen);
    CeremonyScreen expected;
    expected.state = Kind::passkey;
    EXPECT_EQ(*screen, expected);
}

TEST(CeremonyScreen, KeysAndSecondsLeftAreReadLeniently) {
    using Keys = QList<CeremonyScreen::Key>;
    const Keys one = {{text("k2"), text("f2")}};
    const struct {
        const char* keys;
        Keys expected;
    } keyCases[] = {
        {R"([{"kid":"k1"},{"kid":"k2","fingerprint":"f2"}])", one},
        {R"([{"kid":"k1","fingerprint":5},{"kid":"k2","fingerprint":"f2","x":1}])", one},
        {R"(["k0",{"kid":"k2","fingerprint":"f2"}])", {}},
        {R"([{"kid":"k2","fingerprint":"f2"},null])", {}},
        {R"({"kid":"k2","fingerprint":"f2"})", {}},
        {R"("k2")", {}},
        {R"([])", {}},
    };
    for (const auto& c : keyCases) {
        const QByteArray members = QByteArray(R"(,"keys":)") + c.keys;
        EXPECT_EQ(screenWith(R"("passkey")", members.constData())->keys, c.expected) << c.keys;
    }

    const struct {
        const char* value;
        std::optional<qint64> expected;
    } secondCases[] = {
        {"29.9", 29},   {"-2.5", -2},   {"0", 0},       {"30", 30},   {"1e300", {}},
        {"-1e300", {}}, {"9.3e18", {}}, {"\"30\"", {}}, {"true", {}}, {"null", {}},
    };
    for (const auto& c : secondCases) {
        const QByteArray members = QByteArray(R"(,"secondsLeft":)") + c.value;
        EXPECT_EQ(screenWith(R"("passkey")", members.constData())->secondsLeft, c.expected)
            << c.value;
    }
}

TEST(CeremonyScreen, InputPairsOpsWithRoles) {
    const struct {
        const char* op;
        std::optional<QString> role;
        std::optional<TextMap> expected;
    } cases[] = {
        {"status", std::nullopt, TextMap{{text("op"), text("status")}}},
        {"confirm", std::nullopt, TextMap{{text("op"), text("confirm")}}},
        {"differ", std::nullopt, TextMap{{text("op"), text("differ")}}},
        {"sign", std::nullopt, TextMap{{text("op"), text("sign")}}},
        {"cancel", std::nullopt, TextMap{{text("op"), text("cancel")}}},
        {"start", text("new"), TextMap{{text("op"), text("start")}, {text("role"), text("new")}}},
        {"start", text("trusted"),
         TextMap{{text("op"), text("start")}, {text("role"), text("trusted")}}},
        {"start", std::nullopt, std::nullopt},
        {"start", text("New"), std::nullopt},
        {"start", text(""), std::nullopt},
        {"status", text("new"), std::nullopt},
        {"cancel", text(""), std::nullopt},
        {"restart", std::nullopt, std::nullopt},
        {"Status", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CeremonyScreen::input(text(c.op), c.role), c.expected)
            << c.op << " " << c.role.value_or(text("(none)")).toStdString();
}
