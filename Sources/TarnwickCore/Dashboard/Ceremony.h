#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// One screen of the pairing ceremony as the engine reports it after every step.
struct CeremonyScreen {
    class State {
    public:
        enum class Kind {
            notPaired,
            hubUnreachable,
            waitingForHub,
            codeShown,
            passkey,
            confirmed,
            refused,
            expired,
            unknown
        };

        State(Kind kind) : kind_(kind) {}
        static State unknown(QString text) { return State(Kind::unknown, std::move(text)); }
        // Exact and case-sensitive; any other text is kept as an unknown state.
        static State fromString(const QString& text);

        Kind kind() const { return kind_; }
        // The text as received, for an unknown state; empty otherwise.
        const QString& text() const { return text_; }

        bool operator==(const State&) const = default;

    private:
        State(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

        Kind kind_;
        QString text_;
    };

    struct Key {
        QString kid;
        QString fingerprint;
        bool operator==(const Key&) const = default;
    };

    static const QString schema;

    State state = State::Kind::notPaired;
    std::optional<QString> step;
    std::optional<QString> hub;
    std::optional<QString> code;
    std::optional<QString> fingerprint;
    std::optional<QString> machine;
    QList<Key> keys;
    bool canSign = false;
    std::optional<QString> reason;
    std::optional<QString> group;
    std::optional<qint64> secondsLeft;

    // Reads the whole reply of the ceremony action; nothing when it holds no valid screen.
    static std::optional<CeremonyScreen> fromAnswer(const QJsonObject& answer);
    // The request of one ceremony step; nothing when the op and role do not go together.
    static std::optional<TextMap> input(const QString& op,
                                        const std::optional<QString>& role = std::nullopt);

    bool operator==(const CeremonyScreen&) const = default;
};

} // namespace tarnwick
