#pragma once

#include <exception>

namespace tarnwick {

// Why the login item could not be changed.
class LoginItemError final : public std::exception {
public:
    enum class Kind {
        // The program runs outside an application bundle, so there is nothing to start.
        notFound,
        // The program's path cannot be written into a start-up entry.
        unsafePath,
        // The entry could not be written or removed.
        writeFailed,
    };

    explicit LoginItemError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

// The desktop's record that starts the application when the person logs in.
class LoginItemService {
public:
    enum class Status {
        enabled,
        notRegistered,
        // The entry is there but the desktop's own settings turned it off.
        requiresApproval,
        notFound,
    };

    virtual ~LoginItemService() = default;

    virtual Status status() const = 0;
    // Both throw LoginItemError.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
    // Shows the person where the desktop keeps its start-up applications.
    virtual void openSettings() = 0;
};

} // namespace tarnwick
