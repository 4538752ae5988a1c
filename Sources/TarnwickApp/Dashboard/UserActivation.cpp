#include "TarnwickApp/Dashboard/UserActivation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineView>

namespace tarnwick {
namespace {

bool activates(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchEnd:
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return !key->isAutoRepeat() && key->key() != Qt::Key_Escape;
    }
    default:
        return false;
    }
}

} // namespace

UserActivation::UserActivation(const QWebEnginePage& page) : page_(page) {
    qApp->installEventFilter(this);
}

bool UserActivation::take() {
    const bool fresh = since_.isValid() && !since_.hasExpired(lifespan_.count());
    since_.invalidate();
    return fresh;
}

// The surface that draws the page takes its input; a disabled view, as under a page's dialog,
// takes none. The surface only: an event the surface leaves to its parents reaches them too.
bool UserActivation::eventFilter(QObject* watched, QEvent* event) {
    if (!activates(event))
        return false;
    const QWebEngineView* view = QWebEngineView::forPage(&page_);
    if (view && watched == view->focusProxy() && view->isEnabled())
        since_.start();
    return false;
}

} // namespace tarnwick
