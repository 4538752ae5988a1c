#pragma once

#include "TarnwickApp/Shell/CommandGroup.h"

namespace tarnwick {

class Model;
class WebController;

// The "Dashboard" menu: the pages and the engine's server. The page items (Back, Forward,
// Open in Browser, and loading the overview or reloading after a refresh or build) act
// through the dashboard's web view; without one they stay disabled or do only the model's part.
class DashboardCommands final : public CommandGroup {
    Q_OBJECT
public:
    using WindowOpener = std::function<void(const QString& id)>;

    DashboardCommands(QMenu* menu, Model& model, WebController* web, WindowOpener openWindow,
                      QObject* parent);

    void refresh(const Lookup& lookup) override;

private:
    Model& model_;
    WebController* web_;
    QAction* back_;
    QAction* forward_;
    QAction* startServer_;
    QAction* rebuild_;
    QAction* openInBrowser_;
};

} // namespace tarnwick
