#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace tarnwick {

// How far a button has turned towards its hovered look, 0 to 1; the change runs as the
// shared hover animation unless reduce motion is on.
class Hover : public QObject {
public:
    explicit Hover(QWidget* button);

    void setHovering(bool on);
    bool hovering() const { return hovering_; }
    qreal progress() const { return progress_; }

private:
    QWidget* button_;
    QVariantAnimation* animation_;
    bool hovering_ = false;
    qreal progress_ = 0.0;
};

} // namespace tarnwick
