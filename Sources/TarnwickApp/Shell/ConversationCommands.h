#pragma once

#include "TarnwickApp/Shell/CommandGroup.h"

namespace tarnwick {

class Model;

// The conversation items and the pairing item at the top of the File menu.
class ConversationCommands final : public CommandGroup {
    Q_OBJECT
public:
    using WindowOpener = std::function<void(const QString& id)>;

    ConversationCommands(QMenu* menu, Model& model, WindowOpener openWindow, QObject* parent);

    void refresh(const Lookup& lookup) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Model& model_;
    QAction* newConversation_;
    QAction* refresh_;
    QAction* deleteConversation_;
    QAction* previous_;
    QAction* next_;
};

} // namespace tarnwick
