#pragma once

#include "TarnwickApp/Look/FocusRing.h"

#include <QApplication>
#include <QList>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace tarnwick {

// One stop of a walk with Tab: where the focus was, and whether it showed its ring there.
struct TabStop {
    QWidget* widget;
    bool ringed;
};

// Presses Tab from `start` until the focus comes back to it, or `most` times.
inline QList<TabStop> tabAround(QWidget* start, int most = 200) {
    start->setFocus(Qt::TabFocusReason);
    QList<TabStop> stops;
    for (int step = 0; step < most; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        if (!stop || stop == start)
            break;
        stops.append({stop, showsFocusRing(stop)});
    }
    return stops;
}

// The buttons of `toolbar` a person sees and can press.
inline QList<QToolButton*> pressableButtons(const QToolBar& toolbar) {
    QList<QToolButton*> buttons;
    for (QToolButton* button : toolbar.findChildren<QToolButton*>()) {
        if (button->isVisibleTo(&toolbar) && button->isEnabled())
            buttons.append(button);
    }
    return buttons;
}

} // namespace tarnwick
