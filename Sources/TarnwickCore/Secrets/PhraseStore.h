#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace tarnwick {

// The failure of a phrase store.
class PhraseStoreError final : public std::exception {
public:
    enum class Kind { failed, unavailable, locked };

    // A keychain call failed with this status.
    static PhraseStoreError failed(std::int32_t status) { return {Kind::failed, status}; }
    // The keychain cannot be used by this application at all.
    static PhraseStoreError unavailable() { return {Kind::unavailable, 0}; }
    // The keychain is locked, and a read may not ask the person to unlock it.
    static PhraseStoreError locked() { return {Kind::locked, 0}; }

    Kind kind() const { return kind_; }
    std::int32_t status() const { return status_; }
    const char* what() const noexcept override;

    bool operator==(const PhraseStoreError& other) const {
        return kind_ == other.kind_ && status_ == other.status_;
    }

private:
    PhraseStoreError(Kind kind, std::int32_t status) : kind_(kind), status_(status) {}

    Kind kind_;
    std::int32_t status_;
};

// Where the secret-prompt phrase is kept.
class PhraseStore {
public:
    virtual ~PhraseStore() = default;

    // The stored phrase, or nothing when none is stored; throws PhraseStoreError.
    virtual std::optional<QString> read() = 0;
    // Stores the phrase, replacing any earlier one; throws PhraseStoreError.
    virtual void write(const QString& phrase) = 0;
};

} // namespace tarnwick
