#include "TarnwickApp/Dashboard/DashboardPage.h"

#include "TarnwickApp/Dashboard/WebController.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

namespace tarnwick {
namespace {

// The kinds of credentials a page can ask for; none of them is ever answered.
const QString passwordChallenge = QStringLiteral("password");
const QString proxyPasswordChallenge = QStringLiteral("proxy-password");
const QString clientCertificateChallenge = QStringLiteral("client-certificate");

// "OK" stays as written in every language; only Cancel is looked up.
const QString ok = QStringLiteral("OK");

// How long after a person's click or key press in the view a link may still leave for the
// browser: as long as the engine itself counts a gesture as fresh.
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

// Runs a page dialog to its end, modal to its parent window when it has one. The page stays
// as it is meanwhile. The dialog may be gone at the end, taken along by a window that closed.
// The page's message shows as it stands, never read as markup, as a browser shows it.
bool run(WebController& web, QDialog* dialog) {
    const QPointer<QDialog> alive(dialog);
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    web.pageDialogOpened();
    const int result = dialog->exec();
    web.pageDialogClosed();
    return alive && result == QDialog::Accepted;
}

} // namespace

DashboardPage::DashboardPage(QWebEngineProfile* profile, WebController& web)
    : QWebEnginePage(profile, &web), web_(web) {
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

// Each gesture lets one link leave.
bool DashboardPage::takeGesture() {
    const bool fresh = lastGesture_.isValid() && !lastGesture_.hasExpired(gestureLifespanMs);
    lastGesture_.invalidate();
    return fresh;
}

// Only what the person started in the page itself leaves for the browser: never a frame's
// content, nor a script's navigation on its own.
bool DashboardPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    const std::optional<DashboardOrigin>& origin = web_.origin();
    if (url.isEmpty() || !origin)
        return false;
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
        return true;
    case NavigationDecision::openExternally:
        if (isMainFrame && takeGesture())
            openOutside(url);
        return false;
    case NavigationDecision::deny:
        return false;
    }
    return false;
}

// Links with a target window and window.open: never a second view, and the browser only for
// what the person started.
void DashboardPage::openNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    const std::optional<DashboardOrigin>& origin = web_.origin();
    if (url.isEmpty() || !origin)
        return;
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
        load(url);
        break;
    case NavigationDecision::openExternally:
        if (request.isUserInitiated())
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

QWidget* DashboardPage::dialogParent() const {
    QWidget* window = web_.view() ? web_.view()->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

QMessageBox* DashboardPage::messageBox(const QString& message) const {
    auto* box = new QMessageBox(QMessageBox::Information, QString(), message, QMessageBox::NoButton,
                                dialogParent());
    box->addButton(ok, QMessageBox::AcceptRole);
    return box;
}

void DashboardPage::javaScriptAlert(const QUrl&, const QString& message) {
    const QPointer<QMessageBox> box = messageBox(message);
    run(web_, box);
    delete box;
}

bool DashboardPage::javaScriptConfirm(const QUrl&, const QString& message) {
    const QPointer<QMessageBox> box = messageBox(message);
    box->addButton(web_.t(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    run(web_, box);
    const bool confirmed = box && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    delete box;
    return confirmed;
}

bool DashboardPage::javaScriptPrompt(const QUrl&, const QString& message,
                                     const QString& defaultValue, QString* result) {
    const QPointer<QInputDialog> dialog = new QInputDialog(dialogParent());
    dialog->setLabelText(message);
    dialog->setTextValue(defaultValue);
    dialog->setOkButtonText(ok);
    dialog->setCancelButtonText(web_.t(QStringLiteral("Cancel")));
    const bool accepted = run(web_, dialog);
    if (accepted)
        *result = dialog->textValue();
    delete dialog;
    return accepted;
}

// The dashboard offers no file dialog: a file input chooses nothing.
QStringList DashboardPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

} // namespace tarnwick
