#pragma once

#include <QToolButton>

namespace tarnwick {

// A tool button that shows the shared focus ring, inside a rounded rectangle of `radius`, when
// the keyboard brings it the focus, in place of the style's own focus frame.
class RingedToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit RingedToolButton(qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

} // namespace tarnwick
