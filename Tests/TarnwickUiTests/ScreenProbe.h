#pragma once

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace tarnwick {

// What a person sees of the widget named `name` inside a screen: whether it is shown, its text
// and whether it can be pressed. A widget that does not exist is not shown.
class ScreenProbe {
public:
    explicit ScreenProbe(QWidget* screen) : screen_(screen) {}

    template <typename T = QWidget> T* find(const QString& name) const {
        return screen_->findChild<T*>(name);
    }
    bool shows(const QString& name) const {
        const QWidget* widget = find(name);
        return widget && widget->isVisibleTo(screen_);
    }
    QString text(const QString& name) const {
        if (const auto* label = find<WrappingLabel>(name))
            return label->text();
        if (const auto* button = find<QAbstractButton>(name))
            return button->text();
        return {};
    }
    bool enabled(const QString& name) const {
        const QWidget* widget = find(name);
        return widget && widget->isEnabled();
    }
    // The texts of the buttons shown, in layout order from the leading edge.
    QStringList buttons() const;

private:
    QWidget* screen_;
};

inline QStringList ScreenProbe::buttons() const {
    QList<QAbstractButton*> shown;
    for (QAbstractButton* button : screen_->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(screen_))
            shown.append(button);
    }
    std::sort(shown.begin(), shown.end(), [this](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(screen_, QPoint()).x() < b->mapTo(screen_, QPoint()).x();
    });
    QStringList texts;
    for (const QAbstractButton* button : shown)
        texts.append(button->text());
    return texts;
}

} // namespace tarnwick
