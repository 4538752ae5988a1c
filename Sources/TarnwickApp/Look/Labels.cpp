#include "TarnwickApp/Look/Labels.h"

#include "TarnwickApp/Look/WrappingLabel.h"
#include <QAccessible>
#include <QAccessibleWidget>

#include <QLabel>

namespace tarnwick {
namespace {

// How a label presents itself to assistive technology, when not as plain static text.
const char* const accessibilityProperty = "tarnwickAccessibility";
const QString heading = QStringLiteral("heading");
const QString hidden = QStringLiteral("hidden");

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        return static_cast<QLabel*>(widget())->text();
    }
};

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* labelInterface(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    const QString kind = label ? label->property(accessibilityProperty).toString() : QString();
    if (kind == heading)
        return new HeadingAccessible(label);
    if (kind == hidden)
        return new HiddenAccessible(label);
    return nullptr;
}

void presentAs(QLabel* label, const QString& kind) {
    static const bool installed = [] {
        QAccessible::installFactory(labelInterface);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(accessibilityProperty, kind);
}

} // namespace

QLabel* textLabel(const QFont& font, const QColor& color, bool selectable, QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColor(label, color);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void markAsHeading(QLabel* label) {
    presentAs(label, heading);
}

void hideFromAccessibility(QLabel* label) {
    label->setFocusPolicy(Qt::NoFocus);
    presentAs(label, hidden);
}

} // namespace tarnwick
