#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace tarnwick {

// What a screen may do with the application's windows, which the shell keeps: open one by
// its identifier, and find the open ones by their identifiers.
class Windows {
public:
    virtual ~Windows() = default;

    // Creates the window once, or shows and raises the existing one; null for an unknown
    // identifier.
    virtual QWidget* open(const QString& id) = 0;
    // Every live window with its identifier, in creation order.
    virtual QList<QPair<QString, QWidget*>> windows() const = 0;
};

} // namespace tarnwick
