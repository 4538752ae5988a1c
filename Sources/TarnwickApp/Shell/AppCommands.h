#pragma once

#include "TarnwickApp/Shell/AppContext.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <memory>

class QMenu;
class QWidget;

namespace tarnwick {

class ApplicationDelegate;
class CommandGroup;

// The menus every window shows in its menu bar: File, Dashboard, Window and Help, with their
// titles and enabled states redrawn from the model whenever it changes. The menus here hold
// the shared actions; each window's menu bar shows copies of them of its own. Building them hands
// the window-opening action to the delegate and the model.
class AppCommands final : public QObject {
    Q_OBJECT
public:
    AppCommands(const AppContext& context, ApplicationDelegate& delegate,
                QObject* parent = nullptr);
    ~AppCommands() override;

    QList<QMenu*> menus() const;
    QMenu* fileMenu() const { return file_.get(); }
    QMenu* dashboardMenu() const { return dashboard_.get(); }
    QMenu* windowMenu() const { return window_.get(); }
    QMenu* helpMenu() const { return help_.get(); }

    void refresh();

private:
    void attach(QWidget* window);

    AppContext context_;
    std::unique_ptr<QMenu> file_;
    std::unique_ptr<QMenu> dashboard_;
    std::unique_ptr<QMenu> window_;
    std::unique_ptr<QMenu> help_;
    QList<CommandGroup*> groups_;
    // Each window's own copy of a shared menu, for its title.
    QList<QPair<QMenu*, QPointer<QMenu>>> windowMenus_;
};

} // namespace tarnwick
