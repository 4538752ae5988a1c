#include "TarnwickCore/Bridge/RequestJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using tarnwick::requestJson;
using tarnwick::TextMap;

TEST(RequestJson, EveryTextReadsBackUnchanged) {
    const QString texts[] = {
        QString(),
        QStringLiteral("plain words"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("lines\nand\r\ntabs\t, bell \a, escape \x1b, nul ") + QChar(0) +
            QStringLiteral(" end"),
        QStringLiteral("Привет, мир — \u2028 \U0001F600"),
        QStringLiteral("{\"json\": [1, 2]}"),
    };
    for (const QString& text : texts) {
        const TextMap input{{QStringLiteral("question"), text}, {text, QStringLiteral("key")}};
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(requestJson(input), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        const QJsonObject object = document.object();
        EXPECT_EQ(object.size(), input.size());
        for (auto it = input.cbegin(); it != input.cend(); ++it)
            EXPECT_EQ(object.value(it.key()).toString(), it.value()) << text.toStdString();
    }
}

TEST(RequestJson, CompactWithNoWhitespace) {
    EXPECT_EQ(requestJson({}), QByteArray("{}"));
    EXPECT_EQ(requestJson({{QStringLiteral("a"), QStringLiteral("1")},
                           {QStringLiteral("b"), QStringLiteral("x\ny")}}),
              QByteArray(R"({"a":"1","b":"x\u000ay"})"));
}
