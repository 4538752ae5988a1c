#pragma once

#include "TarnwickApp/Shell/AppContext.h"

#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace tarnwick {

class Banner;
class BusyIndicator;
class CheckingPanel;
class DashboardToolbar;
class LoadFailureCard;
class NotBuiltPanel;
class SecondaryButton;
class UnavailablePanel;
class Windows;
class WebViewHost;

// The content of the dashboard window: the permission banner, the notice about the dashboard
// server, and the pages in the application's one web view or a panel in their place, under the
// toolbar. Each time it is shown it wires the web and update hooks to the model and refreshes
// the dashboard state and the model.
class DashboardView final : public QWidget {
    Q_OBJECT
public:
    // Needs the context's model and web controller; the updates controller, the login item and
    // the application's windows are used when present.
    explicit DashboardView(const AppContext& context, Windows* windows = nullptr,
                           QWidget* parent = nullptr);

    // The window title: the page's own title, with the source of the pages after it.
    QString titleText() const;
    QString subtitle() const;

    DashboardToolbar* toolbar() const { return toolbar_; }
    Banner* banner() const { return banner_; }
    SecondaryButton* serverButton() const { return serverButton_; }
    BusyIndicator* bannerProgress() const { return bannerProgress_; }
    QStackedWidget* content() const { return content_; }
    LoadFailureCard* loadFailure() const { return loadFailure_; }
    CheckingPanel* checking() const { return checking_; }
    NotBuiltPanel* notBuilt() const { return notBuilt_; }
    UnavailablePanel* unavailable() const { return unavailable_; }
    WebViewHost* webHost() const { return host_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();
    void redrawBanner();
    void redrawContent();
    void nameWebView(const QString& title) const;
    void installHooks();
    void showMode();
    void buildTimeChanged();
    void openWindow(const QString& id) const;
    QWidget* webPanel();

    AppContext context_;
    Windows* windows_;
    Model& model_;
    WebController& web_;
    DashboardToolbar* toolbar_;
    Banner* banner_;
    BusyIndicator* bannerProgress_;
    SecondaryButton* serverButton_;
    QStackedWidget* content_;
    WebViewHost* host_ = nullptr;
    LoadFailureCard* loadFailure_ = nullptr;
    CheckingPanel* checking_;
    NotBuiltPanel* notBuilt_;
    UnavailablePanel* unavailable_;
    std::optional<QString> shownBuiltAt_;
};

} // namespace tarnwick
