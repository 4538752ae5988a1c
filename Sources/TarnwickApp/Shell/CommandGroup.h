#pragma once

#include "TarnwickApp/Model/Lookup.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QAction;
class QMenu;

namespace tarnwick {

// A group of menu items whose titles are English catalog keys, looked up anew on every
// refresh; a group adds its own enabled states to the refresh.
class CommandGroup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void refresh(const Lookup& lookup);

protected:
    QAction* add(QMenu* menu, const QString& titleKey, const QKeySequence& shortcut,
                 std::function<void()> action);

private:
    QList<QPair<QAction*, QString>> titled_;
};

} // namespace tarnwick
