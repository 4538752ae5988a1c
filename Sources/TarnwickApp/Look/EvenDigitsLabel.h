#pragma once

#include <QLabel>

namespace tarnwick {

// A one-line plain-text label whose digits each take the width of its font's widest digit, so
// that a changing number keeps its width and place: digits of equal width in any font, where
// the toolkit offers no switch for a font's tabular figures.
class EvenDigitsLabel : public QLabel {
public:
    explicit EvenDigitsLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Calls `draw(run, x, width)` for each run of the text from left to right: a single
    // digit in a cell of the widest digit's width, or a stretch of other characters.
    template <typename Draw> int lay(Draw draw) const;
};

} // namespace tarnwick
