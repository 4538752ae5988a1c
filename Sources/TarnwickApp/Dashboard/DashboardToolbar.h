#pragma once

#include <QToolBar>

#include <functional>

class QAction;
class QStackedWidget;
class QToolButton;

namespace tarnwick {

class Model;
class WebController;

// The dashboard window's toolbar: Back and Forward on the left; Overview, Reload, Open in
// Browser and Assistant on the right, after the place of the update button.
class DashboardToolbar final : public QToolBar {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& id)>;

    DashboardToolbar(Model& model, WebController& web, OpenWindow openWindow,
                     QWidget* parent = nullptr);
    void redraw();
    // Places the update button before Overview.
    void setUpdateAction(QAction* action);

    QAction* back() const { return back_; }
    QAction* forward() const { return forward_; }
    QAction* overview() const { return overview_; }
    QAction* reload() const { return reload_; }
    QAction* openInBrowser() const { return openInBrowser_; }
    QAction* assistant() const { return assistant_; }
    // Whether the small progress indicator stands in Reload's place.
    bool reloadShowsProgress() const;

private:
    QAction* item(const QString& symbolName, void (DashboardToolbar::*triggered)());
    void goBack();
    void goForward();
    void showOverview();
    void reloadPage();
    void openPageInBrowser();
    void openAssistant();

    Model& model_;
    WebController& web_;
    OpenWindow openWindow_;
    QAction* back_;
    QAction* forward_;
    QAction* overview_;
    QStackedWidget* reloadPlace_;
    QAction* reload_;
    QAction* openInBrowser_;
    QAction* assistant_;
};

} // namespace tarnwick
