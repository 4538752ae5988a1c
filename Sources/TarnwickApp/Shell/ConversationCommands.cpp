#include "TarnwickApp/Shell/ConversationCommands.h"

#include "TarnwickApp/Assistant/Start.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace tarnwick {

namespace {

// The widget with the keyboard focus takes typed text: a field, not a label or a button.
bool typingInto(const QWidget* focus) {
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace

ConversationCommands::ConversationCommands(QMenu* menu, Model& model, WindowOpener openWindow,
                                           QObject* parent)
    : CommandGroup(parent), model_(model) {
    newConversation_ =
        add(menu, QStringLiteral("New Conversation"), QKeySequence::New, [this, openWindow] {
            openWindow(WindowRegistry::assistant);
            model_.newConversation();
        });
    // The assistant toolbar's Refresh, which the keyboard reaches here.
    refresh_ = add(menu, QStringLiteral("Refresh"), {}, [this] { start(model_.refresh()); });
    menu->addSeparator();
    // Only marks the conversation: the assistant window asks before anything is deleted.
    deleteConversation_ = add(menu, QStringLiteral("Delete Conversation…"),
                              QKeySequence(Qt::CTRL | Qt::Key_Delete), [this, openWindow] {
                                  openWindow(WindowRegistry::assistant);
                                  model_.setDeleting(model_.selected());
                              });
    menu->addSeparator();
    // Desktops switch workspaces on Ctrl+Alt+arrows, so these keys would never arrive.
    previous_ = add(menu, QStringLiteral("Previous Conversation"),
                    QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { model_.selectAdjacent(-1); });
    next_ = add(menu, QStringLiteral("Next Conversation"),
                QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { model_.selectAdjacent(1); });
    menu->addSeparator();
    add(menu, QStringLiteral("Pair this machine…"), {},
        [openWindow] { openWindow(WindowRegistry::pairing); });
    qApp->installEventFilter(this);
}

// In a text field Ctrl+Delete deletes the next word; claiming the key there keeps the
// conversation's shortcut from taking it.
bool ConversationCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == deleteConversation_->shortcut()[0] &&
            typingInto(QApplication::focusWidget()))
            key->accept();
    }
    return CommandGroup::eventFilter(watched, event);
}

void ConversationCommands::refresh(const Lookup& lookup) {
    CommandGroup::refresh(lookup);
    const bool busy = model_.busy();
    const bool listed = !model_.conversations().isEmpty();
    newConversation_->setEnabled(!busy);
    refresh_->setEnabled(!model_.connecting());
    deleteConversation_->setEnabled(model_.selected().has_value() && !busy);
    previous_->setEnabled(listed && !busy);
    next_->setEnabled(listed && !busy);
}

} // namespace tarnwick
