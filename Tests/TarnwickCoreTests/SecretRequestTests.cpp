#include "TarnwickCore/Secrets/SecretRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using tarnwick::SecretRequest;
using tarnwick::TextMap;

namespace {

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QJsonObject fullRequest(const QString& id = QStringLiteral("sreq_1")) {
    return QJsonObject{
        {QStringLiteral("requestId"), id},
        {QStringLiteral("agent"), QStringLiteral("builder")},
        {QStringLiteral("project"), QStringLiteral("shop")},
        {QStringLiteral("slot"), QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")},
                                             {QStringLiteral("name"), QStringLiteral("API_KEY")},
                                             {QStringLiteral("extra"), 1}}},
        {QStringLiteral("reason"), QStringLiteral("deploy")},
        {QStringLiteral("deadline"), QStringLiteral("2030-01-01T00:00:00Z")},
        {QStringLiteral("provider"), QStringLiteral("acme")},
        {QStringLiteral("replaces"), true},
        {QStringLiteral("lastChange"), QStringLiteral("yesterday")},
        {QStringLiteral("ignored"), QStringLiteral("x")}};
}

QJsonObject with(QJsonObject base, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        base.remove(key);
    else
        base.insert(key, value);
    return base;
}

} // namespace

TEST(SecretRequest, ReadsEveryField) {
    const auto request = SecretRequest::from(fullRequest());
    ASSERT_TRUE(request);
    const SecretRequest expected{
        QStringLiteral("sreq_1"),    QStringLiteral("builder"),
        QStringLiteral("shop"),      QStringLiteral("prod"),
        QStringLiteral("API_KEY"),   QStringLiteral("acme"),
        QStringLiteral("deploy"),    true,
        QStringLiteral("yesterday"), QStringLiteral("2030-01-01T00:00:00Z")};
    EXPECT_EQ(*request, expected);
    EXPECT_EQ(request->id(), QStringLiteral("sreq_1"));
}

TEST(SecretRequest, RequiredAndOptionalKeys) {
    struct Case {
        const char* what;
        QString key;
        QJsonValue value;
        bool readable;
    };
    const QJsonValue absent(QJsonValue::Undefined);
    const Case cases[] = {
        {"bare prefix", QStringLiteral("requestId"), QStringLiteral("sreq_"), true},
        {"no prefix", QStringLiteral("requestId"), QStringLiteral("req_1"), false},
        {"prefix in capitals", QStringLiteral("requestId"), QStringLiteral("SREQ_1"), false},
        {"number id", QStringLiteral("requestId"), 5, false},
        {"no agent", QStringLiteral("agent"), absent, false},
        {"empty agent", QStringLiteral("agent"), QString(), true},
        {"project not a string", QStringLiteral("project"), true, false},
        {"slot a string", QStringLiteral("slot"), QStringLiteral("prod/API_KEY"), false},
        {"slot without name", QStringLiteral("slot"),
         QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")}}, false},
        {"slot without env", QStringLiteral("slot"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("K")}}, false},
        {"no reason", QStringLiteral("reason"), absent, false},
        {"no deadline", QStringLiteral("deadline"), absent, false},
        {"replaces a string", QStringLiteral("replaces"), QStringLiteral("true"), true},
        {"provider a number", QStringLiteral("provider"), 7, true},
        {"no provider", QStringLiteral("provider"), absent, true},
        {"lastChange null", QStringLiteral("lastChange"), QJsonValue::Null, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretRequest::from(with(fullRequest(), c.key, c.value)).has_value(), c.readable)
            << c.what;
    }
}

TEST(SecretRequest, MistypedOptionalsFallBack) {
    QJsonObject source = with(fullRequest(), QStringLiteral("replaces"), QStringLiteral("true"));
    source = with(source, QStringLiteral("provider"), 7);
    source = with(source, QStringLiteral("lastChange"), QJsonValue::Undefined);
    const auto request = SecretRequest::from(source);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->replaces);
    EXPECT_EQ(request->provider, std::nullopt);
    EXPECT_EQ(request->lastChange, std::nullopt);
}

TEST(SecretRequest, ListReplies) {
    struct Case {
        const char* json;
        std::optional<QStringList> ids;
    };
    const Case cases[] = {
        {R"({"requests": []})", QStringList{}},
        {R"({})", std::nullopt},
        {R"({"requests": "none"})", std::nullopt},
        {R"({"requests": [{"requestId": "sreq_a"}, 3]})", std::nullopt},
        {R"({"requests": [{"requestId": "sreq_a"}]})", QStringList{}},
    };
    for (const auto& c : cases) {
        const auto list = SecretRequest::list(object(c.json));
        ASSERT_EQ(list.has_value(), c.ids.has_value()) << c.json;
        if (list) {
            QStringList ids;
            for (const auto& request : *list)
                ids.append(request.requestId);
            EXPECT_EQ(ids, *c.ids) << c.json;
        }
    }
}

TEST(SecretRequest, ListDropsUnreadableRequestsInOrder) {
    const QJsonArray requests{fullRequest(QStringLiteral("sreq_1")),
                              with(fullRequest(QStringLiteral("sreq_2")),
                                   QStringLiteral("deadline"), QJsonValue::Undefined),
                              fullRequest(QStringLiteral("sreq_3"))};
    const auto list = SecretRequest::list(QJsonObject{{QStringLiteral("requests"), requests}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).requestId, QStringLiteral("sreq_1"));
    EXPECT_EQ(list->at(1).requestId, QStringLiteral("sreq_3"));
}

TEST(SecretRequest, Input) {
    using Opt = std::optional<QString>;
    const Opt none;
    const Opt id = QStringLiteral("sreq_1");
    const QString op = QStringLiteral("op");
    const QString rid = QStringLiteral("requestId");
    struct Case {
        const char* what;
        QString op;
        Opt requestId, value, reason;
        std::optional<TextMap> expected;
    };
    const Case cases[] = {
        {"list", QStringLiteral("list"), none, none, none, TextMap{{op, QStringLiteral("list")}}},
        {"list with id", QStringLiteral("list"), id, none, none, std::nullopt},
        {"decline", QStringLiteral("decline"), id, none, none,
         TextMap{{op, QStringLiteral("decline")}, {rid, *id}}},
        {"decline with value", QStringLiteral("decline"), id, QStringLiteral("k"), none,
         std::nullopt},
        {"decline without id", QStringLiteral("decline"), none, none, none, std::nullopt},
        {"store", QStringLiteral("store"), id, QStringLiteral("sk live 1"), none,
         TextMap{{op, QStringLiteral("store")},
                 {rid, *id},
                 {QStringLiteral("value"), QStringLiteral("sk live 1")}}},
        {"store keeps trailing break", QStringLiteral("store"), id, QStringLiteral("sk-1\n"), none,
         TextMap{{op, QStringLiteral("store")},
                 {rid, *id},
                 {QStringLiteral("value"), QStringLiteral("sk-1\n")}}},
        {"store inner break", QStringLiteral("store"), id, QStringLiteral("sk\n1"), none,
         std::nullopt},
        {"store only spaces", QStringLiteral("store"), id, QStringLiteral("  "), none,
         std::nullopt},
        {"store without value", QStringLiteral("store"), id, none, none, std::nullopt},
        {"store with reason", QStringLiteral("store"), id, QStringLiteral("k"),
         QStringLiteral("phrase-store-unavailable"), std::nullopt},
        {"unavailable", QStringLiteral("unavailable"), id, none,
         QStringLiteral("phrase-store-unavailable"),
         TextMap{{op, QStringLiteral("unavailable")},
                 {rid, *id},
                 {QStringLiteral("reason"), QStringLiteral("phrase-store-unavailable")}}},
        {"unavailable other reason", QStringLiteral("unavailable"), id, none,
         QStringLiteral("busy"), std::nullopt},
        {"unavailable without reason", QStringLiteral("unavailable"), id, none, none, std::nullopt},
        {"unknown op", QStringLiteral("delete"), id, none, none, std::nullopt},
        {"op in capitals", QStringLiteral("LIST"), none, none, none, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretRequest::input(c.op, c.requestId, c.value, c.reason), c.expected) << c.what;
}
