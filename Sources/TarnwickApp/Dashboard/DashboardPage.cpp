#include "TarnwickApp/Dashboard/DashboardPage.h"

#include "TarnwickApp/Dashboard/GestureScript.h"
#include "TarnwickApp/Dashboard/WebController.h"

#include <QApplication>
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

// How long after a person's click or key press in the view a link may still leave for the
// browser when the page never tells that it has handled them: as long as the engine itself
// counts a gesture as fresh.
constexpr qint64 gestureLifespanMs = 5'000;

void openOutside(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool isGesture(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

} // namespace

DashboardPage::DashboardPage(QWebEngineProfile* profile, WebController& web)
    : QWebEnginePage(profile, &web), web_(web), dialogs_(web) {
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
    qApp->installEventFilter(this);
    scripts().insert(gestureScript());
}

bool DashboardPage::eventFilter(QObject* watched, QEvent* event) {
    if (!isGesture(event) || !watched->isWidgetType())
        return false;
    const QWidget* view = web_.view();
    const auto* widget = static_cast<const QWidget*>(watched);
    if (view && (widget == view || view->isAncestorOf(widget)))
        lastGesture_.start();
    return false;
}

// The page has handled the person's click or key: its own navigations from here on, from a
// timer or a promise, are no longer the person's.
void DashboardPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                             const QString& message, int line,
                                             const QString& source) {
    if (message == gestureHandled) {
        lastGesture_.invalidate();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

// Each gesture lets one link leave.
bool DashboardPage::takeGesture() {
    const bool fresh = lastGesture_.isValid() && !lastGesture_.hasExpired(gestureLifespanMs);
    lastGesture_.invalidate();
    return fresh;
}

// Only what the person started in the page itself leaves for the browser: never a frame's
// content, nor a script's navigation on its own. The engine reports a script's navigation as a
// clicked link, so the gesture tells them apart: it lasts until the page has handled the click
// or key, and every navigation the page starts meanwhile spends it.
bool DashboardPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    const std::optional<DashboardOrigin>& origin = web_.origin();
    if (url.isEmpty() || !origin)
        return false;
    const bool pageStarted = type != NavigationTypeTyped && type != NavigationTypeReload &&
                             type != NavigationTypeBackForward;
    const bool persons = isMainFrame && pageStarted && takeGesture();
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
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
// what the person started. Each spends the gesture.
void DashboardPage::openNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    const std::optional<DashboardOrigin>& origin = web_.origin();
    const bool persons = takeGesture() && request.isUserInitiated();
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
