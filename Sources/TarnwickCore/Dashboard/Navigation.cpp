#include "TarnwickCore/Dashboard/Navigation.h"

#include <QDir>
#include <QFileInfo>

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

// Where a standardized absolute path really leads: symbolic links resolved in the part that
// exists, the part that does not exist yet appended as written.
QString realLocation(const QString& path) {
    QString existing = path;
    QString missing;
    for (;;) {
        const QString real = QFileInfo(existing).canonicalFilePath();
        if (!real.isEmpty() || existing == QStringLiteral("/"))
            return standardized(real + missing);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        missing.prepend(existing.mid(slash));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

// True when `path` really lies below `folder`, both standardized absolute paths.
bool liesInside(const QString& path, const QString& folder) {
    if (!path.startsWith(QLatin1Char('/')) || !folder.startsWith(QLatin1Char('/')))
        return false;
    const QString realFolder = realLocation(folder);
    return realLocation(path).startsWith(
        realFolder.endsWith(QLatin1Char('/')) ? realFolder : realFolder + QLatin1Char('/'));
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
                          url.port() > 0 && !url.authority().contains(QLatin1Char('@')) &&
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
    const QString folder = standardized(workspace);
    const bool inside = page.startsWith(folder + QLatin1Char('/')) && liesInside(page, folder);
    if (!inside || page.contains(QChar(0)) || page.section(QLatin1Char('/'), -1) != pageName)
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
    const bool credentials = !url.userName().isEmpty() || !url.password().isEmpty();
    if (isLive() && scheme == http && sameServer(url, base_) && !credentials)
        return NavigationDecision::allow;
    if (isLive() || scheme != file)
        return externalSchemes().contains(scheme) ? NavigationDecision::openExternally
                                                  : NavigationDecision::deny;
    // A host would name a file on another machine; U+0000 would cut the path short where the
    // file is opened, so that what was checked is not what is read.
    const QString path = standardizedPath(url);
    if (!url.host().isEmpty() || path.contains(QChar(0)))
        return NavigationDecision::deny;
    return liesInside(path, standardizedPath(directory())) ? NavigationDecision::allow
                                                           : NavigationDecision::deny;
}

} // namespace tarnwick
