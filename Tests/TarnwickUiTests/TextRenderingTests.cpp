#include "ReferenceView.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

WrappingLabel* answerIn(QWidget* window, const QString& text) {
    return makeLabel(text, Format::rendered, font(TextStyle::body), Theme::text(), true, window);
}

// An answer shown again unchanged, as a turn scrolled back into view or a conversation loaded
// again shows it, is not rendered again: it shows at once, the same text.
TEST(TextRendering, AnUnchangedAnswerIsRenderedOnce) {
    const QString answer = QStringLiteral("- a step with *emphasis* and `code`\n").repeated(2000);
    QWidget window;
    WrappingLabel* first = answerIn(&window, answer);
    ASSERT_TRUE(first->rendering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->rendering(); }, 60000));
    delete first;
    WrappingLabel* again = answerIn(&window, QString(answer));
    EXPECT_FALSE(again->rendering());
    EXPECT_FALSE(again->spokenText().isEmpty());
}

// A long copy gives the HTML a text view's copy gives, written away from the window: offered
// once written, and found at once by a program that asks later.
TEST(TextRendering, ALongCopyOffersTheTextViewsHtmlOnceWritten) {
    const QString answer =
        QStringLiteral("An answer line with *emphasis*, **strong** `code-x` & <words>. ")
            .repeated(1500);
    QWidget window;
    WrappingLabel* label = answerIn(&window, answer);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label->rendering(); }, 60000));
    label->setGeometry(0, 0, 360, 200);
    label->setFocus(Qt::TabFocusReason);
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied->hasHtml(); }, 60000));
    const QString html = copied->html();
    const QString text = copied->text();

    QTextEdit* view = referenceView(label, Format::rendered, &window);
    view->selectAll();
    view->copy();
    EXPECT_EQ(text, QApplication::clipboard()->mimeData()->text());
    EXPECT_EQ(html, QApplication::clipboard()->mimeData()->html());
}

} // namespace
} // namespace tarnwick
