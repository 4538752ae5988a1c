#include "TarnwickCore/Dashboard/Navigation.h"

#include <QDir>

namespace tarnwick {

namespace {

const QString http = QStringLiteral("http");
const QString file = QStringLiteral("file");
const QString pageName = QStringLiteral("index.html");

// Dot and dot-dot segments resolved and doubled slashes removed; links are not resolved.
QString standardized(const QString& path) {
    return QDir::cleanPath(path);
}

QString standardizedPath(const QUrl& url) {
    return standardized(url.path(QUrl::FullyDecoded));
}

bool sameServer(const QUrl& a, const QUrl& b) {
    return a.host() == b.host() && a.port() == b.port();
}

} // namespace

const QString DashboardOrigin::serverTrust = QStringLiteral("server-trust");

std::optional<DashboardOrigin> DashboardOrigin::live(const QString& text) {
    // Scheme and host as written: QUrl folds the scheme and rewrites short forms of an
    // address, such as 127.1, to 127.0.0.1.
    if (!text.startsWith(QStringLiteral("http://127.0.0.1:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const bool accepted = url.isValid() && url.host() == QStringLiteral("127.0.0.1") &&
                          url.port() != -1 && !url.authority().contains(QLatin1Char('@')) &&
                          url.path() == QStringLiteral("/dashboard/index.html");
    if (!accepted)
        return std::nullopt;
    return DashboardOrigin(url);
}

std::optional<DashboardOrigin> DashboardOrigin::files(const QString& path,
                                                      const QString& workspace) {
    if (!path.startsWith(QLatin1Char('/')) || !workspace.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString page = standardized(path);
    const QString folder = standardized(workspace) + QLatin1Char('/');
    if (!page.startsWith(folder) || page.section(QLatin1Char('/'), -1) != pageName)
        return std::nullopt;
    return DashboardOrigin(QUrl::fromLocalFile(page));
}

const QSet<QString>& DashboardOrigin::externalSchemes() {
    static const QSet<QString> schemes = {http, QStringLiteral("https"), QStringLiteral("mailto")};
    return schemes;
}

ChallengeAnswer DashboardOrigin::challenge(const QString& method) {
    return method == serverTrust ? ChallengeAnswer::performDefault : ChallengeAnswer::cancel;
}

bool DashboardOrigin::isLive() const {
    return base_.scheme() == http;
}

QUrl DashboardOrigin::directory() const {
    return base_.adjusted(QUrl::RemoveFilename);
}

NavigationDecision DashboardOrigin::decide(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("about"))
        return NavigationDecision::allow;
    if (isLive() && scheme == http && sameServer(url, base_) && url.userName().isEmpty())
        return NavigationDecision::allow;
    if (isLive() || scheme != file)
        return externalSchemes().contains(scheme) ? NavigationDecision::openExternally
                                                  : NavigationDecision::deny;
    const QString folder = standardizedPath(directory()) + QLatin1Char('/');
    return standardizedPath(url).startsWith(folder) ? NavigationDecision::allow
                                                    : NavigationDecision::deny;
}

} // namespace tarnwick
