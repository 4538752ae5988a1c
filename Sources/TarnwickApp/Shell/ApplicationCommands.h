#pragma once

#include "TarnwickApp/Shell/CommandGroup.h"

namespace tarnwick {

class Model;

// The application's own items where a Linux desktop keeps them: Settings… and Quit at the
// end of the File menu, About in the Help menu (the update item follows About).
class ApplicationCommands final : public CommandGroup {
    Q_OBJECT
public:
    using WindowOpener = std::function<void(const QString& id)>;

    ApplicationCommands(QMenu* fileMenu, QMenu* helpMenu, Model& model, WindowOpener openWindow,
                        QObject* parent);

private:
    void about() const;

    Model& model_;
};

} // namespace tarnwick
