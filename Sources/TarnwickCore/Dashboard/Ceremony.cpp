#include "TarnwickCore/Dashboard/Ceremony.h"

#include <QJsonArray>

#include <cmath>
#include <utility>

namespace tarnwick {

namespace {

using Kind = CeremonyScreen::State::Kind;

const std::pair<const char*, Kind> stateNames[] = {{"not-paired", Kind::notPaired},
                                                   {"hub-unreachable", Kind::hubUnreachable},
                                                   {"waiting-for-hub", Kind::waitingForHub},
                                                   {"code-shown", Kind::codeShown},
                                                   {"passkey", Kind::passkey},
                                                   {"confirmed", Kind::confirmed},
                                                   {"refused", Kind::refused},
                                                   {"expired", Kind::expired}};

std::optional<QString> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QList<CeremonyScreen::Key> keysOf(const QJsonValue& value) {
    QList<CeremonyScreen::Key> keys;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return {};
        const QJsonObject object = element.toObject();
        const auto kid = optionalText(object, "kid");
        const auto fingerprint = optionalText(object, "fingerprint");
        if (kid && fingerprint)
            keys.append({*kid, *fingerprint});
    }
    return keys;
}

// Truncated towards zero; a number outside the 64-bit range counts as missing rather than
// overflowing.
std::optional<qint64> wholeSeconds(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double truncated = std::trunc(value.toDouble());
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(truncated >= -limit && truncated < limit))
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

} // namespace

const QString CeremonyScreen::schema = QStringLiteral("node-ceremony/1");

CeremonyScreen::State CeremonyScreen::State::fromString(const QString& text) {
    for (const auto& [name, kind] : stateNames)
        if (text == QLatin1String(name))
            return kind;
    return unknown(text);
}

std::optional<CeremonyScreen> CeremonyScreen::fromAnswer(const QJsonObject& answer) {
    const QJsonValue screenValue = answer.value(QStringLiteral("screen"));
    if (!screenValue.isObject())
        return std::nullopt;
    const QJsonObject screen = screenValue.toObject();
    if (optionalText(screen, "schema") != schema)
        return std::nullopt;
    const auto state = optionalText(screen, "state");
    if (!state)
        return std::nullopt;
    CeremonyScreen result;
    result.state = State::fromString(*state);
    result.step = optionalText(screen, "step");
    result.hub = optionalText(screen, "hub");
    result.code = optionalText(screen, "code");
    result.fingerprint = optionalText(screen, "fingerprint");
    result.machine = optionalText(screen, "machine");
    result.keys = keysOf(screen.value(QStringLiteral("keys")));
    result.canSign = screen.value(QStringLiteral("canSign")).toBool(false);
    result.reason = optionalText(screen, "reason");
    result.group = optionalText(screen, "group");
    result.secondsLeft = wholeSeconds(screen.value(QStringLiteral("secondsLeft")));
    return result;
}

std::optional<TextMap> CeremonyScreen::input(const QString& op,
                                             const std::optional<QString>& role) {
    static const QStringList ops = {QStringLiteral("status"),  QStringLiteral("start"),
                                    QStringLiteral("confirm"), QStringLiteral("differ"),
                                    QStringLiteral("sign"),    QStringLiteral("cancel")};
    if (!ops.contains(op))
        return std::nullopt;
    if (op != QStringLiteral("start")) {
        if (role)
            return std::nullopt;
        return TextMap{{QStringLiteral("op"), op}};
    }
    if (role != QStringLiteral("new") && role != QStringLiteral("trusted"))
        return std::nullopt;
    return TextMap{{QStringLiteral("op"), op}, {QStringLiteral("role"), *role}};
}

} // namespace tarnwick
