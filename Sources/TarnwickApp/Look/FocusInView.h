#pragma once

#include <QObject>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* area_;
};

} // namespace tarnwick
