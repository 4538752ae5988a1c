#pragma once

#include <QLabel>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace tarnwick {

// The view inside a label that shows its text.
inline const QTextEdit* viewOf(const QLabel* label) {
    return label->findChild<QTextEdit*>();
}

// The lines of the label's text as laid out, as widths.
inline QList<qreal> lineWidths(const QLabel* label) {
    QList<qreal> widths;
    const QTextDocument* document = viewOf(label)->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index)
            widths.append(layout->lineAt(index).naturalTextWidth());
    }
    return widths;
}

// Every line of the text lies inside the label and the label is as tall as all of them.
inline void expectShownWhole(const QLabel* label) {
    const QTextEdit* view = viewOf(label);
    ASSERT_NE(view, nullptr);
    for (const qreal width : lineWidths(label))
        EXPECT_LE(width, view->viewport()->width() + 0.5);
    EXPECT_GE(label->height(), int(view->document()->size().height()));
    EXPECT_GE(view->height(), int(view->document()->size().height()));
}

} // namespace tarnwick
