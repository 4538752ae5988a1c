#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMenu;

namespace tarnwick {

// Gives each title one underlined letter (the "&" mark before it), no two alike within the
// list: the first free letter that starts a word, else the first free letter anywhere; a
// title with no free letter goes without. A literal "&" is kept as "&&".
QStringList withMnemonics(const QStringList& titles);
// The text as shown, without its mark.
QString withoutMnemonic(const QString& text);
// Marks the items of `menu`, or the titles of `menus` in a menu bar, afresh.
void markItems(QMenu& menu);
void markTitles(const QList<QMenu*>& menus);

} // namespace tarnwick
