#include "TarnwickApp/Shell/CommandGroup.h"

#include "TarnwickApp/Shell/Mnemonics.h"

#include <QAction>
#include <QMenu>

namespace tarnwick {

void CommandGroup::refresh(const Lookup& lookup) {
    for (const auto& [action, key] : titled_) {
        // An unchanged text keeps its underlined letter, so every menu bar is not laid out anew.
        const QString text = lookup.plain(key);
        if (withoutMnemonic(action->text()) != text)
            action->setText(text);
    }
}

QAction* CommandGroup::add(QMenu* menu, const QString& titleKey, const QKeySequence& shortcut,
                           std::function<void()> action) {
    QAction* item = menu->addAction(titleKey);
    item->setShortcut(shortcut);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    titled_.append({item, titleKey});
    return item;
}

} // namespace tarnwick
