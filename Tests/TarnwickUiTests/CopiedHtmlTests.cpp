#include "RenderedHtml.h"
#include "TarnwickApp/Text/CopiedHtml.h"
#include "TarnwickApp/Text/CopiedText.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/SelectableText.h"
#include "TarnwickApp/Text/StyledText.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFont>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tarnwick {
namespace {

struct FontCase {
    const char* name;
    QFont font;
};

// One font after another, the first again at the end: each copy is in the font it was made in.
const QList<FontCase> fonts{
    {"sans", QFont(QStringLiteral("DejaVu Sans"), 11, QFont::Normal, false)},
    {"large bold serif", QFont(QStringLiteral("DejaVu Serif"), 18, QFont::Bold, false)},
    {"small italic mono", QFont(QStringLiteral("DejaVu Sans Mono"), 8, QFont::Normal, true)},
    {"sans again", QFont(QStringLiteral("DejaVu Sans"), 11, QFont::Normal, false)},
};

const QString source = QStringLiteral("Disk *low* on alpha:\nrun `df -h` **now** & <check>.");

// What a read-only text view in `font` holding the rendered source, a paragraph a line, gives as
// the HTML of a copy of all of it, without the joiners that hold a command's hyphens.
QString viewCopy(const QFont& font) {
    QTextEdit view;
    view.setReadOnly(true);
    view.setFont(font);
    view.setHtml(renderedHtml(source));
    breakRenderedLines(view.document());
    view.selectAll();
    QApplication::clipboard()->clear();
    view.copy();
    return withoutHyphenJoiners(QApplication::clipboard()->mimeData()->html());
}

TEST(CopiedHtml, EachFontsFrameIsWrittenOnceAndACopyIsInItsFont) {
    const auto text = std::make_shared<const StyledText>(*renderedText(source));
    for (const FontCase& each : fonts) {
        SCOPED_TRACE(each.name);
        const HtmlFrame first = htmlFrame(each.font);
        const HtmlFrame again = htmlFrame(each.font);
        EXPECT_TRUE(again.before.isSharedWith(first.before));
        EXPECT_TRUE(again.runs[emphasis].first.isSharedWith(first.runs[emphasis].first));
        const SelectableText selectable(text, QString(), each.font);
        const std::unique_ptr<QMimeData> copy(selectable.mimeData(0, selectable.size()));
        EXPECT_EQ(copy->html(), viewCopy(each.font));
    }
}

// A copy offered again at each step of a selection costs nothing until a program asks: its text
// and its HTML are written then, each once however often they are asked for.
TEST(CopiedText, WritesWhatAProgramAsksForOnce) {
    int texts = 0, htmls = 0;
    CopiedText copy(
        [&] {
            ++texts;
            return QStringLiteral("text");
        },
        [&] {
            ++htmls;
            return QStringLiteral("<b>html</b>");
        });
    EXPECT_TRUE(copy.hasText());
    EXPECT_TRUE(copy.hasHtml());
    EXPECT_EQ(copy.formats(),
              QStringList({QStringLiteral("text/plain"), QStringLiteral("text/html")}));
    EXPECT_EQ(texts + htmls, 0);
    for (int time = 0; time < 3; ++time) {
        EXPECT_EQ(copy.text(), QStringLiteral("text"));
        EXPECT_EQ(copy.html(), QStringLiteral("<b>html</b>"));
        EXPECT_EQ(copy.data(QStringLiteral("text/plain")), QByteArray("text"));
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(htmls, 1);
}

// A long part's HTML is written by one worker, started when a program first asks, and offered
// once written; a copy dropped meanwhile stops its worker.
TEST(CopiedText, WritesALongPartsHtmlAsideOnce) {
    std::atomic<int> writers = 0;
    {
        CopiedText copy([] { return QStringLiteral("text"); },
                        [&](const std::atomic<bool>&) -> std::optional<QString> {
                            ++writers;
                            return QStringLiteral("<i>html</i>");
                        });
        QTest::qWait(50);
        EXPECT_EQ(writers, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return copy.hasHtml(); }, 10000));
        EXPECT_EQ(copy.html(), QStringLiteral("<i>html</i>"));
        EXPECT_TRUE(copy.formats().contains(QStringLiteral("text/html")));
        EXPECT_EQ(writers, 1);
    }
    std::atomic<bool> started = false, stopped = false;
    {
        CopiedText copy([] { return QString(); },
                        [&](const std::atomic<bool>& cancelled) -> std::optional<QString> {
                            started = true;
                            const QDeadlineTimer limit(30000);
                            while (!cancelled && !limit.hasExpired())
                                QThread::msleep(1);
                            stopped = cancelled.load();
                            return std::nullopt;
                        });
        EXPECT_FALSE(copy.hasHtml());
        EXPECT_TRUE(copy.html().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopped.load(); }, 10000));
}

// Writing the HTML of a copy stops part-way once the copy is not wanted, also in one long run.
TEST(CopiedHtml, StopsInsideALongRunOnceCancelled) {
    for (const QString& source :
         {QStringLiteral("a").repeated(2 * 1024 * 1024), QStringLiteral("*a*").repeated(100000)}) {
        const StyledText text = *renderedText(source);
        const std::atomic<bool> cancelled = true;
        EXPECT_FALSE(
            copiedHtml(text, 0, int(text.text.size()), htmlFrame(QFont()), &cancelled).has_value());
        const std::atomic<bool> wanted = false;
        EXPECT_TRUE(
            copiedHtml(text, 0, int(text.text.size()), htmlFrame(QFont()), &wanted).has_value());
    }
}

} // namespace
} // namespace tarnwick
