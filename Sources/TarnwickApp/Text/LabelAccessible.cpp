/*
 * Chooses the interface that assistive technology gets for a label. The presence is kept as a
 * dynamic property on the widget, which the factory reads when Qt asks for an interface. Qt keeps
 * the interface it is given, so a presence has to be set before the label is first asked about.
 */
#include "TarnwickApp/Text/LabelAccessible.h"

#include "TarnwickApp/Text/DrawnTextAccessible.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace tarnwick {
namespace {

const char* const presenceProperty = "tarnwickPresence";

LabelPresence presenceOf(const QWidget* label) {
    // A label never given a presence has no such property, which reads as 0: `text` has to stay
    // the first enumerator.
    return LabelPresence(label->property(presenceProperty).toInt());
}

// Named by its text as plain text, as Qt's own labels are.
QString spokenTextOf(const QWidget* label) {
    if (const auto* drawn = qobject_cast<const WrappingLabel*>(label))
        return drawn->spokenText();
    if (const auto* plain = qobject_cast<const QLabel*>(label))
        return plain->text();
    return {};
}

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        // A name set on the widget wins; its shown text only fills in for an empty one.
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        return spokenTextOf(widget());
    }
};

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    // Empty for every kind, so that even a name set on the widget is not heard.
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* labelInterface(const QString&, QObject* object) {
    auto* drawn = qobject_cast<WrappingLabel*>(object);
    QWidget* label = drawn ? static_cast<QWidget*>(drawn) : qobject_cast<QLabel*>(object);
    if (!label)
        return nullptr;
    switch (presenceOf(label)) {
    case LabelPresence::heading:
        return new HeadingAccessible(label);
    case LabelPresence::hidden:
        return new HiddenAccessible(label);
    case LabelPresence::text:
        break;
    }
    // Null for a plain QLabel leaves it to Qt's own interface.
    return drawn ? new DrawnTextAccessible(drawn) : nullptr;
}

} // namespace

void presentLabels() {
    // A static local is initialised once, so each `presentAs` can call this without installing the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(labelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void presentAs(QWidget* label, LabelPresence presence) {
    presentLabels();
    label->setProperty(presenceProperty, int(presence));
}

} // namespace tarnwick
