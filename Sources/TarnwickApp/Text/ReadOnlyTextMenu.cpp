/*
 * Builds a two-item context menu and hands it back without showing it. One helper gives each item
 * its label, callback, enabled state, object name and icon, and the labels are looked up among
 * Qt's own translations.
 */
#include "TarnwickApp/Text/ReadOnlyTextMenu.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>

namespace tarnwick {
namespace {

// The item's text with its shortcut after a tab, as the toolkit's text menus show them.
QString withShortcut(const char* text, QKeySequence::StandardKey key) {
    QString shown = QCoreApplication::translate("QWidgetTextControl", text);
    if (!QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        shown += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    return shown;
}

QAction* addItem(QMenu* menu, const char* text, QKeySequence::StandardKey key, const char* name,
                 const char* icon, bool enabled, const std::function<void()>& action) {
    QAction* item = menu->addAction(withShortcut(text, key));
    // The menu is the connection's context, so the action cannot run once the menu is gone. What
    // the callback captures has to stay valid as long as the menu is open.
    QObject::connect(item, &QAction::triggered, menu, action);
    item->setEnabled(enabled);
    item->setObjectName(QString::fromLatin1(name));
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon));
    // A theme without this icon leaves the item with its text alone.
    if (!themed.isNull())
        item->setIcon(themed);
    return item;
}

} // namespace

QMenu* readOnlyTextMenu(QWidget* parent, bool hasSelection, bool hasText,
                        const std::function<void()>& copy, const std::function<void()>& selectAll) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addItem(menu, "&Copy", QKeySequence::Copy, "edit-copy", "edit-copy", hasSelection, copy);
    menu->addSeparator();
    addItem(menu, "Select All", QKeySequence::SelectAll, "select-all", "edit-select-all", hasText,
            selectAll);
    return menu;
}

} // namespace tarnwick
