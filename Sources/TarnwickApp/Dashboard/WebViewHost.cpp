#include "TarnwickApp/Dashboard/WebViewHost.h"

#include "TarnwickApp/Dashboard/WebController.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace tarnwick {

WebViewHost::WebViewHost(WebController& web, QWidget* parent) : QWidget(parent), web_(web) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
