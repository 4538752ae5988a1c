#pragma once

#include "TarnwickApp/Shell/AppContext.h"

#include <QList>
#include <QObject>

#include <memory>

class QMenu;
class QWidget;

namespace tarnwick {

class ApplicationDelegate;
class CommandGroup;

// The menus every window shows in its menu bar: File, Dashboard, Window and Help, with their
// titles and enabled states redrawn from the model whenever it changes. Building them hands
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
    void attach(QWidget* window) const;

    AppContext context_;
    std::unique_ptr<QMenu> file_;
    std::unique_ptr<QMenu> dashboard_;
    std::unique_ptr<QMenu> window_;
    std::unique_ptr<QMenu> help_;
    QList<CommandGroup*> groups_;
};

} // namespace tarnwick
