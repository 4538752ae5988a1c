#include "TarnwickApp/Dashboard/DashboardPage.h"

#include "TarnwickApp/Dashboard/WebController.h"

#include <QAuthenticator>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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

void openOutside(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

// Runs a page dialog to its end, modal to its parent window when it has one. The page's
// message shows as it stands, never read as markup, as a browser shows it.
void run(QDialog& dialog) {
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.exec();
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
}

bool DashboardPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const std::optional<DashboardOrigin>& origin = web_.origin();
    if (url.isEmpty() || !origin)
        return false;
    switch (origin->decide(url)) {
    case NavigationDecision::allow:
        return true;
    case NavigationDecision::openExternally:
        openOutside(url);
        return false;
    case NavigationDecision::deny:
        return false;
    }
    return false;
}

// Links with a target window and window.open: never a second view.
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

void DashboardPage::javaScriptAlert(const QUrl&, const QString& message) {
    QMessageBox box(QMessageBox::Information, QString(), message, QMessageBox::NoButton,
                    dialogParent());
    box.addButton(ok, QMessageBox::AcceptRole);
    run(box);
}

bool DashboardPage::javaScriptConfirm(const QUrl&, const QString& message) {
    QMessageBox box(QMessageBox::Information, QString(), message, QMessageBox::NoButton,
                    dialogParent());
    QPushButton* confirm = box.addButton(ok, QMessageBox::AcceptRole);
    box.addButton(web_.t(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    run(box);
    return box.clickedButton() == confirm;
}

bool DashboardPage::javaScriptPrompt(const QUrl&, const QString& message,
                                     const QString& defaultValue, QString* result) {
    QInputDialog dialog(dialogParent());
    dialog.setLabelText(message);
    dialog.setTextValue(defaultValue);
    dialog.setOkButtonText(ok);
    dialog.setCancelButtonText(web_.t(QStringLiteral("Cancel")));
    run(dialog);
    if (dialog.result() != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}

} // namespace tarnwick
