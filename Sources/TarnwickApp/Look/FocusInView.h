#pragma once

#include <QObject>
#include <QRect>

class QAbstractScrollArea;
class QWidget;

namespace tarnwick {

// Keeps what the keyboard brings the focus to in sight within a scroll area: when a widget
// inside the area's viewport gets the focus by Tab, Shift+Tab or a shortcut, the area scrolls
// the least distance that shows it. A click gives the focus without scrolling.
class FocusInView : public QObject {
    Q_OBJECT
public:
    // Lives as long as `area`.
    explicit FocusInView(QAbstractScrollArea* area);

    // Scrolls `area` the least distance that shows `rect`, given in `widget`'s coordinates,
    // or its top edge when it is taller than the visible area. For a control that keeps a
    // part of itself in sight, such as a caret.
    static void reveal(QAbstractScrollArea* area, const QWidget* widget, const QRect& rect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* area_;
};

} // namespace tarnwick
