#pragma once

#include "ReferenceView.h"
#include "ShownText.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarnwick {

// A label and a read-only text view of the same text side by side, each at its text's height,
// laid out to its end, in an active window; the view given the text in `reference` format.
struct SideBySide {
    static constexpr int width = 360;

    SideBySide(const QString& text, Format format) : SideBySide(text, format, format) {}
    SideBySide(const QString& text, Format format, Format reference) {
        label = makeLabel(text, format, font(TextStyle::body), Theme::text(), true, &window);
        window.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
        label->setGeometry(0, 0, width, label->heightForWidth(width));
        EXPECT_TRUE(QTest::qWaitFor([&] { return wrappingOf(label)->complete(); }, 60000));
        label->setGeometry(0, 0, width, label->heightForWidth(width));
        view = referenceView(label, reference, &window);
        view->move(width + 20, 0);
        view->show();
        window.resize(2 * width + 40, std::max(label->height(), view->height()));
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    WrappingLabel* label = nullptr;
    QTextEdit* view = nullptr;
};

} // namespace tarnwick
