#include "TarnwickApp/Shell/QuietMenuMoves.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace tarnwick {
namespace {

// The menu bar itself, rather than one of its titles; or a control behind an open menu.
bool passesBy(const QAccessibleEvent& event) {
    if (event.type() != QAccessible::Focus)
        return false;
    const QObject* object = event.object();
    if (qobject_cast<const QMenuBar*>(object))
        return event.child() < 0;
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) &&
           !qobject_cast<const QMenu*>(object);
}

void quietly(QAccessibleEvent* event) {
    if (passesBy(*event))
        return;
    // Handed on to the desktop's accessibility bridge as if no handler were installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&quietly);
}

} // namespace

void quietMenuMoves() {
    QAccessible::installUpdateHandler(&quietly);
}

} // namespace tarnwick
