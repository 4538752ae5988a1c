#include "TarnwickApp/Shell/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace tarnwick {
namespace {

// The positions to try in `title`: the letters that start a word, then the other letters.
QList<qsizetype> candidates(const QString& title) {
    QList<qsizetype> starts;
    QList<qsizetype> others;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (!title[i].isLetter())
            continue;
        const bool starting = i == 0 || !title[i - 1].isLetterOrNumber();
        (starting ? starts : others).append(i);
    }
    return starts + others;
}

QString marked(const QString& title, qsizetype at) {
    QString text;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (i == at)
            text += u'&';
        text += title[i];
        if (title[i] == u'&')
            text += u'&';
    }
    return text;
}

} // namespace

QStringList withMnemonics(const QStringList& titles) {
    QSet<QChar> taken;
    QStringList result;
    for (const QString& title : titles) {
        qsizetype chosen = -1;
        for (const qsizetype at : candidates(title)) {
            if (!taken.contains(title[at].toLower())) {
                chosen = at;
                taken.insert(title[at].toLower());
                break;
            }
        }
        result.append(marked(title, chosen));
    }
    return result;
}

QString withoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

void markItems(QMenu& menu) {
    QList<QAction*> items;
    QStringList titles;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        items.append(action);
        titles.append(withoutMnemonic(action->text()));
    }
    const QStringList texts = withMnemonics(titles);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setText(texts[i]);
}

void markTitles(const QList<QMenu*>& menus) {
    QStringList titles;
    for (const QMenu* menu : menus)
        titles.append(withoutMnemonic(menu->title()));
    const QStringList texts = withMnemonics(titles);
    for (qsizetype i = 0; i < menus.size(); ++i)
        menus[i]->setTitle(texts[i]);
}

} // namespace tarnwick
