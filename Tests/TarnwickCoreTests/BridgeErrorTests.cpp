#include "TarnwickCore/Bridge/Bridge.h"

#include <gtest/gtest.h>

using tarnwick::BridgeError;

TEST(BridgeError, CodesAndDetails) {
    struct Case {
        BridgeError error;
        const char* code;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {BridgeError::incompatible(QStringLiteral("x")), "backend-incompatible",
         QStringLiteral("x")},
        {BridgeError::failed({}), "backend-failed", std::nullopt},
        {BridgeError::backend(QStringLiteral("budget-reached")), "budget-reached", std::nullopt},
        {BridgeError::missing(QStringLiteral("/no")), "backend-missing", QStringLiteral("/no")},
        {BridgeError::configuration(), "backend-configuration", std::nullopt},
        {BridgeError::pathNotText(QStringLiteral("/h\uFFFD")), "backend-path-not-text",
         QStringLiteral("/h\uFFFD")},
        {BridgeError::timeout(), "backend-timeout", std::nullopt},
        {BridgeError::oversized(), "backend-response-too-large", std::nullopt},
        {BridgeError::invalidResponse(), "backend-invalid-response", std::nullopt},
        {BridgeError::cancelled(), "backend-cancelled", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.code(), QString::fromUtf8(c.code));
        EXPECT_EQ(c.error.detail(), c.detail);
        EXPECT_STREQ(c.error.what(), c.code);
    }
}
