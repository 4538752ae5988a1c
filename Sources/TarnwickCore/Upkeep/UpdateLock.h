#pragma once

#include "TarnwickCore/Upkeep/RestartHelper.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace tarnwick {

// The exclusive advisory lock that lets one restart script at a time install an update, across
// every running copy of the application. While held, the lock file names its holder.
class UpdateLock final {
public:
    // The restart script that holds the lock: its mode and target version.
    struct Holder {
        RestartHelper::Mode mode;
        QString version;

        // The holder's script will open the application again when it is done.
        bool reopens() const { return mode != RestartHelper::Mode::quit; }
        bool operator==(const Holder&) const = default;
    };

    struct Acquired {
        std::shared_ptr<UpdateLock> lock;
    };
    // Another process holds the lock; its holder record when readable.
    struct Held {
        std::optional<Holder> holder;
    };
    // The lock file could not be opened or locked for another reason.
    struct Unavailable {};
    using Outcome = std::variant<Acquired, Held, Unavailable>;

    // The descriptor number under which the restart script holds the lock.
    static constexpr int helperDescriptor = 3;

    static QString file(const QString& log);
    static Outcome acquire(const QString& file, RestartHelper::Mode mode, const QString& version);

    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    int fd() const { return fd_; }
    // Closes the descriptor once; later calls do nothing.
    void release();

private:
    explicit UpdateLock(int fd) : fd_(fd) {}

    int fd_;
    bool isOpen_ = true;
};

} // namespace tarnwick
