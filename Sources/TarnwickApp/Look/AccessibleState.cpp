#include "TarnwickApp/Look/AccessibleState.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace tarnwick {

namespace {

const char* const selectedProperty = "tarnwickAccessibleSelected";
const char* const expandedProperty = "tarnwickAccessibleExpanded";

// A button as Qt presents one (its text as the name, a press action), plus the marked state.
class MarkedButton final : public QAccessibleWidget {
public:
    explicit MarkedButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        return QString(button()->text()).remove(QLatin1Char('&'));
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QVariant selected = button()->property(selectedProperty); selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        if (const QVariant expanded = button()->property(expandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* markedInterface(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button && (button->property(selectedProperty).isValid() ||
                   button->property(expandedProperty).isValid()))
        return new MarkedButton(button);
    return nullptr;
}

void mark(QAbstractButton* button, const char* property, bool on, QAccessible::State changed) {
    static const bool installed = [] {
        QAccessible::installFactory(markedInterface);
        return true;
    }();
    Q_UNUSED(installed);
    const QVariant before = button->property(property);
    button->setProperty(property, on);
    if (!before.isValid()) {
        // Qt may have made the button's interface while building it, before the mark.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
        if (made && !dynamic_cast<MarkedButton*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    } else if (before.toBool() != on) {
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

void setAccessibleSelected(QAbstractButton* button, bool selected) {
    QAccessible::State changed;
    changed.selected = true;
    mark(button, selectedProperty, selected, changed);
}

void setAccessibleExpanded(QAbstractButton* button, bool expanded) {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    mark(button, expandedProperty, expanded, changed);
}

} // namespace tarnwick
