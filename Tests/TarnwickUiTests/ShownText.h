#pragma once

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarnwick {

inline const WrappingLabel* wrappingOf(const QWidget* label) {
    return dynamic_cast<const WrappingLabel*>(label);
}

// The lines of the label's text as drawn, as widths.
inline QList<qreal> lineWidths(const QWidget* label) {
    QList<qreal> widths;
    for (const LaidOutText::Line& line : wrappingOf(label)->lines())
        widths.append(line.naturalWidth);
    return widths;
}

// Every line of the text lies inside the label and the label is as tall as all of them.
inline void expectShownWhole(const QWidget* label) {
    ASSERT_NE(wrappingOf(label), nullptr);
    for (const qreal width : lineWidths(label))
        EXPECT_LE(width, label->contentsRect().width() + 0.5);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

} // namespace tarnwick
