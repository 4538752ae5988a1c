#include "TarnwickApp/Shell/QuietMenuMoves.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace tarnwick {
namespace {

// The window last said to be active.
QPointer<QObject>& lastActive() {
    static QPointer<QObject> window;
    return window;
}

bool menuOpen() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
}

// The menu bar itself, rather than one of its titles; or a control behind an open menu.
bool focusPassesBy(const QAccessibleEvent& event) {
    const QObject* object = event.object();
    if (qobject_cast<const QMenuBar*>(object))
        return event.child() < 0;
    return menuOpen() && !qobject_cast<const QMenu*>(object);
}

// An open menu takes the keyboard from its window, which has it again as the menu closes: the
// window neither stops nor starts being the active one for a person.
bool activationPassesBy(QAccessibleEvent& event) {
    if (!static_cast<QAccessibleStateChangeEvent&>(event).changedStates().active)
        return false;
    QAccessibleInterface* window = event.accessibleInterface();
    if (!window)
        return false;
    if (!window->state().active)
        return menuOpen();
    if (lastActive() == event.object())
        return true;
    lastActive() = event.object();
    return false;
}

bool passesBy(QAccessibleEvent& event) {
    if (event.type() == QAccessible::Focus)
        return focusPassesBy(event);
    if (event.type() == QAccessible::StateChanged)
        return activationPassesBy(event);
    return false;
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
