#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace tarnwick {

class Model;
class Updates;

// The update item of the application menu: restart into a staged update, or copy the install
// command of one that is only available; hidden when there is neither.
class UpdateCommands final : public QObject {
    Q_OBJECT
public:
    UpdateCommands(Model& model, Updates& updates, QObject* parent = nullptr);

    QAction* action() const { return action_; }
    // Places the item right after `about` (the application-information item) in `menu`.
    void addTo(QMenu& menu, QAction* about);

private:
    void refresh();
    void choose();

    Model& model_;
    Updates& updates_;
    QAction* action_;
};

} // namespace tarnwick
