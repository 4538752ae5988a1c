#include "TarnwickApp/Shell/CommandGroup.h"

#include <QAction>
#include <QMenu>

namespace tarnwick {

void CommandGroup::refresh(const Lookup& lookup) {
    for (const auto& [action, key] : titled_)
        action->setText(lookup.plain(key));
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
