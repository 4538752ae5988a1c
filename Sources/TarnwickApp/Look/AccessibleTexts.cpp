#include "TarnwickApp/Look/AccessibleTexts.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QWidget>

namespace tarnwick {
namespace {

void announce(QWidget* widget) {
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
    if (!reader)
        return;
    for (const auto& [kind, event] :
         {std::pair{QAccessible::Name, QAccessible::NameChanged},
          std::pair{QAccessible::Description, QAccessible::DescriptionChanged}}) {
        if (reader->text(kind).isEmpty())
            continue;
        QAccessibleEvent changed(widget, event);
        QAccessible::updateAccessibility(&changed);
    }
}

} // namespace

void announceTexts(QWidget* window) {
    if (!QAccessible::isActive())
        return;
    announce(window);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(window))
            announce(widget);
    }
}

} // namespace tarnwick
