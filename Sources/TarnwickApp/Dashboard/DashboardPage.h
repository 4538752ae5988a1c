#pragma once

#include "TarnwickApp/Dashboard/PageDialogs.h"
#include "TarnwickApp/Dashboard/UserActivation.h"

#include <QWebEnginePage>

#include <chrono>

class QAuthenticator;
class QWebEngineClientCertificateSelection;
class QWebEngineNewWindowRequest;

namespace tarnwick {

class WebController;

// The page of the dashboard's web view: asks the controller's origin about every navigation,
// keeps new-window requests in the same view, refuses every request for credentials and shows
// the page's alert, confirm and prompt dialogs. A link leaves for the browser only on the
// person's activation, one link for each.
class DashboardPage final : public QWebEnginePage {
    Q_OBJECT
public:
    DashboardPage(QWebEngineProfile* profile, WebController& web);

signals:
    // The main frame goes to another document, or the same one again.
    void navigating(const QUrl& url);

public:
    // Tests wait less than the people do.
    void setActivationLifespan(std::chrono::milliseconds lifespan) {
        activation_.setLifespan(lifespan);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void openNewWindow(QWebEngineNewWindowRequest& request);
    bool withinDocument(const QUrl& url, NavigationType type) const;
    static void answerCredentials(QAuthenticator* authenticator, const QString& method);
    static void answerClientCertificate(QWebEngineClientCertificateSelection selection);
    WebController& web_;
    PageDialogs dialogs_;
    UserActivation activation_;
};

} // namespace tarnwick
