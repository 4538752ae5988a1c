#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tarnwick {

// A box drawn as a rounded rectangle (radius 8) with a fill and an optional 1-point edge
// inside the same shape.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(QColor fill, std::optional<QColor> edge, QWidget* parent = nullptr);

    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    std::optional<QColor> edge_;
};

} // namespace tarnwick
