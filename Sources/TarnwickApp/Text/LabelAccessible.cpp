#include "TarnwickApp/Text/LabelAccessible.h"

#include "TarnwickApp/Text/DrawnTextAccessible.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace tarnwick {
namespace {

const char* const presenceProperty = "tarnwickPresence";

LabelPresence presenceOf(const QLabel* label) {
    return LabelPresence(label->property(presenceProperty).toInt());
}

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
    // A label with a buddy speaks as Qt's own does, without the buddy's mnemonic.
    auto* drawn = dynamic_cast<WrappingLabel*>(label);
    if (drawn && !label->buddy())
        return new DrawnTextAccessible(drawn);
    return nullptr;
}

} // namespace

void presentLabels() {
    static const bool installed = [] {
        QAccessible::installFactory(labelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void presentAs(QLabel* label, LabelPresence presence) {
    presentLabels();
    label->setProperty(presenceProperty, int(presence));
}

} // namespace tarnwick
