#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tarnwick {

// A small indeterminate busy indicator: a ring of dots that turns while it is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(QColor color, int side, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    int side_;
    int step_ = 0;
    QTimer timer_;
};

} // namespace tarnwick
