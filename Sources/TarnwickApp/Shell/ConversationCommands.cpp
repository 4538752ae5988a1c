#include "TarnwickApp/Shell/ConversationCommands.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAction>
#include <QMenu>

namespace tarnwick {

ConversationCommands::ConversationCommands(QMenu* menu, Model& model, WindowOpener openWindow,
                                           QObject* parent)
    : CommandGroup(parent), model_(model) {
    newConversation_ =
        add(menu, QStringLiteral("New Conversation"), QKeySequence::New, [this, openWindow] {
            openWindow(WindowRegistry::assistant);
            model_.newConversation();
        });
    menu->addSeparator();
    // Only marks the conversation: the assistant window asks before anything is deleted.
    deleteConversation_ = add(menu, QStringLiteral("Delete Conversation…"),
                              QKeySequence(Qt::CTRL | Qt::Key_Delete), [this, openWindow] {
                                  openWindow(WindowRegistry::assistant);
                                  model_.setDeleting(model_.selected());
                              });
    menu->addSeparator();
    previous_ =
        add(menu, QStringLiteral("Previous Conversation"),
            QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Up), [this] { model_.selectAdjacent(-1); });
    next_ =
        add(menu, QStringLiteral("Next Conversation"),
            QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Down), [this] { model_.selectAdjacent(1); });
    menu->addSeparator();
    add(menu, QStringLiteral("Pair this machine…"), {},
        [openWindow] { openWindow(WindowRegistry::pairing); });
}

void ConversationCommands::refresh(const Lookup& lookup) {
    CommandGroup::refresh(lookup);
    const bool busy = model_.busy();
    const bool listed = !model_.conversations().isEmpty();
    newConversation_->setEnabled(!busy);
    deleteConversation_->setEnabled(model_.selected().has_value() && !busy);
    previous_->setEnabled(listed && !busy);
    next_->setEnabled(listed && !busy);
}

} // namespace tarnwick
