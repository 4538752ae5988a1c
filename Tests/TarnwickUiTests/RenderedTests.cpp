
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/StyledText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// What a label shows of the rendered text: its characters, with <i>, <b>, <code> and <a>
// around the runs drawn in emphasis, strong, monospaced or as a link.
QString shown(const StyledText& styled) {
    QString result;
    QString part;
    QString wrapping = QStringLiteral("%1");
    const auto flush = [&] {
        result += wrapping.arg(part);
        part.clear();
    };
    const auto add = [&](int from, int to, const QTextCharFormat& format) {
        if (from >= to)
            return;
        QString wrap = QStringLiteral("%1");
        if (format.fontFixedPitch() ||
            format.fontFamilies().toStringList().contains(QStringLiteral("monospace")))
            wrap = QStringLiteral("<code>%1</code>").arg(wrap);
        if (format.fontItalic())
            wrap = QStringLiteral("<i>%1</i>").arg(wrap);
        if (format.fontWeight() >= QFont::Bold)
            wrap = QStringLiteral("<b>%1</b>").arg(wrap);
        if (format.isAnchor() || !format.anchorHref().isEmpty())
            wrap = QStringLiteral("<a>%1</a>").arg(wrap);
        // Runs drawn alike read as one.
        if (wrap != wrapping) {
            flush();
            wrapping = wrap;
        }
        part += styled.text.mid(from, to - from).replace(QChar::LineSeparator, u'\n');
    };
    int at = 0;
    for (const QTextLayout::FormatRange& run : styled.formats) {
        add(at, run.start, {});
        add(run.start, run.start + run.length, run.format);
        at = run.start + run.length;
    }
    add(at, int(styled.text.size()), {});
    flush();
    return result;
}

struct Case {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const Case& value, std::ostream* out) {
    *out << value.name;
}

class RenderedTest : public testing::TestWithParam<Case> {};

TEST_P(RenderedTest, ShowsTheTextAsAPersonReadsIt) {
    EXPECT_EQ(shown(rendered(GetParam().input)), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RenderedTest,
    testing::Values(
        Case{"dash line", QStringLiteral("- word"), QStringLiteral("\u2022 word")},
        Case{"indented dash keeps its spaces", QStringLiteral("  - word"),
             QStringLiteral("  \u2022 word")},
        Case{"star line", QStringLiteral("* word"), QStringLiteral("\u2022 word")},
        Case{"marker glued to strong text", QStringLiteral("-**strong**"),
             QStringLiteral("-<b>strong</b>")},
        Case{"star glued to strong text", QStringLiteral("***strong** rest"),
             QStringLiteral("*<b>strong</b> rest")},
        Case{"bullet then strong", QStringLiteral("- **Bold** item"),
             QStringLiteral("\u2022 <b>Bold</b> item")},
        Case{"dash and space only", QStringLiteral("- "), QStringLiteral("\u2022 ")},
        Case{"dash only", QStringLiteral("-"), QStringLiteral("-")},
        Case{"space under a combining mark is no marker space", QStringLiteral("- \u0301x"),
             QStringLiteral("- \u0301x")},
        Case{"tab before marker", QStringLiteral("\t- word"), QStringLiteral("\t- word")},
        Case{"marker after carriage return and line feed", QStringLiteral("a\r\n- b"),
             QStringLiteral("a\n- b")},
        Case{"marker after line feed", QStringLiteral("a\n- b"), QStringLiteral("a\n\u2022 b")},
        Case{"empty", QString(), QString()},
        Case{"empty line kept", QStringLiteral("one\n\nthree"), QStringLiteral("one\n\nthree")},
        Case{"trailing line feed", QStringLiteral("one\n"), QStringLiteral("one\n")},
        Case{"runs of spaces kept", QStringLiteral("a  b   c"), QStringLiteral("a  b   c")},
        Case{"trailing spaces kept", QStringLiteral("end  \nnext"), QStringLiteral("end  \nnext")},
        Case{"ordered list syntax literal", QStringLiteral("1. first\n2) second"),
             QStringLiteral("1. first\n2) second")},
        Case{"quote literal", QStringLiteral("> quote"), QStringLiteral("> quote")},
        Case{"indented text is no code block", QStringLiteral("    four"),
             QStringLiteral("    four")},
        Case{"underline is no heading", QStringLiteral("Title\n===\n---"),
             QStringLiteral("Title\n===\n---")},
        Case{"rule literal", QStringLiteral("***"), QStringLiteral("***")},
        Case{"reference definition literal", QStringLiteral("[ref]: https://example.org"),
             QStringLiteral("[ref]: https://example.org")}),
    [](const testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Inline, RenderedTest,
    testing::Values(
        Case{"emphasis, strong and code", QStringLiteral("*em* and _em_ and **strong** and `code`"),
             QStringLiteral("<i>em</i> and <i>em</i> and <b>strong</b> and <code>code</code>")},
        Case{"heading literal", QStringLiteral("# Not a heading"),
             QStringLiteral("# Not a heading")},
        Case{"link keeps only its text", QStringLiteral("see [the guide](https://x.org/a) now"),
             QStringLiteral("see the guide now")},
        Case{"autolink not clickable", QStringLiteral("<https://x.org>"),
             QStringLiteral("https://x.org")},
        Case{"bare address stays text", QStringLiteral("https://x.org/a"),
             QStringLiteral("https://x.org/a")},
        Case{"emphasis across lines", QStringLiteral("*one\ntwo*"),
             QStringLiteral("<i>one\ntwo</i>")},
        Case{"star at line end opens nothing", QStringLiteral("foo *\nbar*"),
             QStringLiteral("foo *\nbar*")},
        Case{"markup is text", QStringLiteral("<b>x</b> <img src=a> <a href=\"b\">c</a>"),
             QStringLiteral("<b>x</b> <img src=a> <a href=\"b\">c</a>")},
        Case{"entities", QStringLiteral("&amp; &lt;b&gt; &#65;"), QStringLiteral("& <b> A")},
        Case{"escaped star", QStringLiteral("\\*not em\\*"), QStringLiteral("*not em*")},
        Case{"image shows its text", QStringLiteral("![alt](https://x.org/i.png)"),
             QStringLiteral("alt")}),
    [](const testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// Character references read as Markdown readers read them: every HTML5 name, and the
// replacement character for a number that names no character.
INSTANTIATE_TEST_SUITE_P(
    References, RenderedTest,
    testing::Values(
        Case{"zero", QStringLiteral("a&#0;b"), QStringLiteral("a\uFFFDb")},
        Case{"lone surrogate", QStringLiteral("a&#xD800;b&#56320;c"),
             QStringLiteral("a\uFFFDb\uFFFDc")},
        Case{"beyond the last character", QStringLiteral("a&#x110000;b&#1114112;c"),
             QStringLiteral("a\uFFFDb\uFFFDc")},
        Case{"the last character", QStringLiteral("&#x10FFFF;"), QStringLiteral("\U0010FFFF")},
        Case{"outside the basic plane", QStringLiteral("&#x1F600;"), QStringLiteral("\U0001F600")},
        Case{"names the label does not know", QStringLiteral("&check; &bigstar; &NotEqualTilde;"),
             QStringLiteral("\u2713 \u2605 \u2242\u0338")},
        Case{"names of two cases", QStringLiteral("&AMP; &amp; &Tab;x"), QStringLiteral("& & \tx")},
        Case{"unknown name stays", QStringLiteral("&nosuchname; &Check;"),
             QStringLiteral("&nosuchname; &Check;")},
        Case{"decoded markup is text", QStringLiteral("&lt;img src=a&gt; &lt;a href=b&gt;c"),
             QStringLiteral("<img src=a> <a href=b>c")},
        Case{"not decoded in code", QStringLiteral("`&check; &#0;`"),
             QStringLiteral("<code>&check; &#0;</code>")}),
    [](const testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// An inline command wraps at its spaces only, never after one of its hyphens, at any width at
// which its words fit; a copy gives it as written.
TEST(Rendered, ACommandBreaksOnlyAtItsSpacesAndCopiesAsWritten) {
    const QString command = QStringLiteral("project-tarnwick dashboard serve --port-file=a-b.json");
    const QString text = QStringLiteral("Start it with `%1`, then try again.").arg(command);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    WrappingLabel* label =
        makeLabel(text, Format::rendered, font(TextStyle::body), Theme::text(), true, &window);
    layout->addWidget(label);
    const QString drawn = label->characters();
    int breaks = 0;
    for (int width = 240; width <= 640; width += 3) {
        window.setFixedWidth(width);
        window.show();
        layout->activate();
        const QList<LaidOutText::Line> lines = label->lines();
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const qsizetype start = lines[index].start;
            EXPECT_NE(drawn[start - 1], u'-') << width;
            EXPECT_NE(drawn[start - 1], QChar(0x2060)) << width;
            ++breaks;
        }
    }
    EXPECT_GT(breaks, 0);

    QApplication::clipboard()->clear();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Start it with %1, then try again.").arg(command));
}

TEST(Rendered, NeverProducesALink) {
    for (const QString& text : {QStringLiteral("[a](https://x.org)"), QStringLiteral("<x@y.org>"),
                                QStringLiteral("[a](javascript:alert(1))")})
        EXPECT_FALSE(shown(rendered(text)).contains(QStringLiteral("<a>"))) << text.toStdString();
}

TEST(Rendered, NullCharacterBecomesTheReplacementCharacter) {
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(shown(rendered(text)), QStringLiteral("a\uFFFDb"));
}

} // namespace
} // namespace tarnwick
