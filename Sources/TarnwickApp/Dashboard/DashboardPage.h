#pragma once

#include "TarnwickApp/Dashboard/PageDialogs.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

class QAuthenticator;
class QWebEngineClientCertificateSelection;
class QWebEngineNewWindowRequest;

namespace tarnwick {

class WebController;

// The page of the dashboard's web view: asks the controller's origin about every navigation,
// keeps new-window requests in the same view, refuses every request for credentials and shows
// the page's alert, confirm and prompt dialogs. Links leave for the browser only when the person
// started them.
class DashboardPage final : public QWebEnginePage {
    Q_OBJECT
public:
    DashboardPage(QWebEngineProfile* profile, WebController& web);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void openNewWindow(QWebEngineNewWindowRequest& request);
    bool takeGesture();
    static void answerCredentials(QAuthenticator* authenticator, const QString& method);
    static void answerClientCertificate(QWebEngineClientCertificateSelection selection);
    WebController& web_;
    PageDialogs dialogs_;
    // Since the person's last click or key press in the view.
    QElapsedTimer lastGesture_;
};

} // namespace tarnwick
