#include "TarnwickApp/Dashboard/DashboardPage.h"

#include "TarnwickApp/Dashboard/WebController.h"

#include <QAuthenticator>
#include <QDesktopServices>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace tarnwick {
namespace {

// The kinds of credentials a page can ask for; none of them is ever answered.
const QString passwordChallenge = QStringLiteral("password");
const QString proxyPasswordChallenge = QStringLiteral("proxy-password");
const QString clientCertificateChallenge = QStringLiteral("client-certificate");

void openOutside(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace

// A link to another place in the same document loads nothing.
bool DashboardPage::withinDocument(const QUrl& url, NavigationType type) const {
    return type == NavigationTypeLinkClicked && url.hasFragment() &&
           url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
}

DashboardPage::DashboardPage(QWebEngineProfile* profile, WebController& web)
    : QWebEnginePage(profile, &web), web_(web), dialogs_(web), activation_(*this) {
    connect(this, &QWebEnginePage::newWindowRequested, this, &DashboardPage::openNewWindow);
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) {
                answerCredentials(authenticator, passwordChallenge);
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                answerCredentials(authenticator, proxyPasswordChallenge);
            });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            &DashboardPage::answerClientCertificate);
    // A certificate problem of a server keeps the engine's default handling, which refuses
    // the page: that is the answer the origin gives for server trust.
    connect(this, &QWebEnginePage::loadStarted, &activation_, &UserActivation::forget);
}

// Only what the person started in the page itself leaves for the browser: never a frame's
// content, nor a script's navigation on its own. The engine reports a script's navigation as a
// clicked link, so the person's activation tells them apart, and every navigation the page
// starts spends it.
bool DashboardPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    const std::optional<DashboardOrigin>& origin = web_.origin();
    if (url.isEmpty() || !origin)
        return false;
    const bool pageStarted = type != NavigationTypeTyped && type != NavigationTypeReload &&
                             type != NavigationTypeBackForward;
    const bool persons = isMainFrame && pageStarted && activation_.take();
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
        if (isMainFrame && !withinDocument(url, type))
            emit navigating(url);
        return true;
    case NavigationDecision::openExternally:
        if (persons)
            openOutside(url);
        return false;
    case NavigationDecision::deny:
        return false;
    }
    return false;
}

// Links with a target window and window.open: never a second view, and the browser only for
// what the person started. Each spends the activation.
void DashboardPage::openNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    const std::optional<DashboardOrigin>& origin = web_.origin();
    const bool persons = activation_.take() && request.isUserInitiated();
    if (url.isEmpty() || !origin)
        return;
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
        load(url);
        break;
    case NavigationDecision::openExternally:
        if (persons)
            openOutside(url);
        break;
    case NavigationDecision::deny:
        break;
    }
}

void DashboardPage::answerCredentials(QAuthenticator* authenticator, const QString& method) {
    if (DashboardOrigin::challenge(method) == ChallengeAnswer::cancel)
        *authenticator = QAuthenticator();
}

void DashboardPage::answerClientCertificate(QWebEngineClientCertificateSelection selection) {
    if (DashboardOrigin::challenge(clientCertificateChallenge) == ChallengeAnswer::cancel)
        selection.selectNone();
}

void DashboardPage::javaScriptAlert(const QUrl&, const QString& message) {
    dialogs_.ask(message, std::nullopt, std::nullopt);
}

bool DashboardPage::javaScriptConfirm(const QUrl&, const QString& message) {
    return dialogs_.ask(message, web_.t(QStringLiteral("Cancel")), std::nullopt).accepted;
}

bool DashboardPage::javaScriptPrompt(const QUrl&, const QString& message,
                                     const QString& defaultValue, QString* result) {
    const PageDialogs::Answer answer =
        dialogs_.ask(message, web_.t(QStringLiteral("Cancel")), defaultValue);
    if (answer.accepted)
        *result = answer.text;
    return answer.accepted;
}

// The dashboard offers no file dialog: a file input chooses nothing.
QStringList DashboardPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

} // namespace tarnwick
