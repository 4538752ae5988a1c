#pragma once

#include "TarnwickPlatform/LoginItemService.h"

#include <QStringList>

namespace tarnwick {

// A login item whose status turns from `before` to `after` once it was registered or
// unregistered; either call may throw. Records every call.
class FakeLoginItemService final : public LoginItemService {
public:
    Status before = Status::notRegistered;
    Status after = Status::enabled;
    bool registerThrows = false;
    bool unregisterThrows = false;
    QStringList calls;

    Status status() const override { return acted ? after : before; }
    void registerItem() override { act(QStringLiteral("register"), registerThrows); }
    void unregisterItem() override { act(QStringLiteral("unregister"), unregisterThrows); }
    void openSettings() override { calls << QStringLiteral("openSettings"); }

private:
    void act(const QString& call, bool fails) {
        calls << call;
        if (fails)
            throw LoginItemError(LoginItemError::Kind::writeFailed);
        acted = true;
    }
    bool acted = false;
};

} // namespace tarnwick
