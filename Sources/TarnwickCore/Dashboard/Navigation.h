#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace tarnwick {

enum class NavigationDecision { allow, openExternally, deny };

enum class ChallengeAnswer { performDefault, cancel };

// Where the dashboard pages come from: the engine's served page on 127.0.0.1 or a saved
// index.html inside the workspace. It alone decides what the dashboard's web view may load.
class DashboardOrigin {
public:
    // The authentication method of a server's certificate check; every other method is a
    // request for credentials.
    static const QString serverTrust;

    // Takes the URL text as the engine sent it, so that the scheme and host are checked as
    // written.
    static std::optional<DashboardOrigin> live(const QString& url);
    static std::optional<DashboardOrigin> files(const QString& path, const QString& workspace);
    static const QSet<QString>& externalSchemes();
    static ChallengeAnswer challenge(const QString& method);

    const QUrl& base() const { return base_; }
    bool isLive() const;
    QUrl directory() const;
    NavigationDecision decide(const QUrl& url) const;

    bool operator==(const DashboardOrigin&) const = default;

private:
    explicit DashboardOrigin(QUrl base) : base_(std::move(base)) {}

    QUrl base_;
};

} // namespace tarnwick
