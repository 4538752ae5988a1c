#include "TarnwickApp/Dashboard/WebViewHost.h"

#include "TarnwickApp/Dashboard/WebController.h"

#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtQuickWidgets/QQuickWidget>

namespace tarnwick {

WebViewHost::WebViewHost(WebController& web, QWidget* parent) : QWidget(parent), web_(web) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The web view draws through a scene widget, and a window whose native surface cannot take
    // what that widget draws is replaced when the view arrives: the person sees it vanish and
    // come back. A scene widget that is never shown makes the window's surface the one the view
    // needs from the first frame.
    (new QQuickWidget(this))->hide();
    web_.host = this;
    connect(&web_, &WebController::viewCreated, this, [this] {
        if (web_.host == this)
            place();
    });
    if (web_.prepared())
        place();
}

WebViewHost::~WebViewHost() {
    if (!web_.prepared())
        return;
    QWebEngineView* view = web_.view();
    if (view && view->parentWidget() == this) {
        view->hide();
        view->setParent(nullptr);
    }
}

void WebViewHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (web_.host == this && web_.prepared() && web_.view()->parentWidget() != this)
        place();
}

void WebViewHost::place() {
    QWebEngineView* view = web_.view();
    view->setParent(this);
    layout()->addWidget(view);
    view->show();
}

} // namespace tarnwick
