#pragma once

#include <QWebEnginePage>

class QAuthenticator;
class QWebEngineClientCertificateSelection;
class QWebEngineNewWindowRequest;

namespace tarnwick {

class WebController;

// The page of the dashboard's web view: asks the controller's origin about every navigation,
// keeps new-window requests in the same view, refuses every request for credentials and shows
// the page's alert, confirm and prompt dialogs.
class DashboardPage final : public QWebEnginePage {
    Q_OBJECT
public:
    DashboardPage(QWebEngineProfile* profile, WebController& web);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;

private:
    void openNewWindow(QWebEngineNewWindowRequest& request);
    static void answerCredentials(QAuthenticator* authenticator, const QString& method);
    static void answerClientCertificate(QWebEngineClientCertificateSelection selection);
    // Window-modal on the view's window, application-modal while the view has none.
    QWidget* dialogParent() const;

    WebController& web_;
};

} // namespace tarnwick
