#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// The login item's registration status as the login item reports it.
enum class LoginItemStatus { enabled, notRegistered, requiresApproval, notFound };

QString rawValue(LoginItemStatus status);
// Exact words only; any other text gives nothing.
std::optional<LoginItemStatus> loginItemStatus(const QString& raw);

namespace LoginItemPolicy {
// The defaults key of the person's choice; absent or not a Boolean counts as on.
extern const QString key;

enum class Action { register_, unregister, keep };

struct Decision {
    Action action = Action::keep;
    bool stored = true; // the choice to store back
    bool operator==(const Decision&) const = default;
};

Decision decide(std::optional<bool> stored, LoginItemStatus status);
} // namespace LoginItemPolicy

// "register", "unregister" or "keep".
QString rawValue(LoginItemPolicy::Action action);

// A permission that the application needs and does not have. Title and detail are the
// English texts; whoever shows them looks them up.
struct MissingPermission {
    QString code;
    QString title;
    QString detail;
    bool operator==(const MissingPermission&) const = default;
};

namespace AppPermissions {
extern const QString loginItemCode;
extern const QString loginItemTitle;
extern const QString loginItemDetail;

QList<MissingPermission> missing(bool wanted, LoginItemStatus status, bool registerFailed);
} // namespace AppPermissions

namespace WindowClosePolicy {
constexpr bool terminateAfterLastWindowClosed = false;
}

} // namespace tarnwick
