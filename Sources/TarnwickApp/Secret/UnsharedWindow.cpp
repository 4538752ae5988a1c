#include "TarnwickApp/Secret/UnsharedWindow.h"

#include <QEvent>

namespace tarnwick {
namespace {

const char* const unsharedProperty = "tarnwickUnshared";

} // namespace

UnsharedWindow::UnsharedWindow(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    wish();
}

bool UnsharedWindow::wished(const QWidget* window) {
    return window->property(unsharedProperty).toBool();
}

bool UnsharedWindow::event(QEvent* event) {
    // Whichever window the marker ends up in gets the wish, and it is never taken back.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        wish();
    return QWidget::event(event);
}

void UnsharedWindow::wish() {
    window()->setProperty(unsharedProperty, true);
}

} // namespace tarnwick
