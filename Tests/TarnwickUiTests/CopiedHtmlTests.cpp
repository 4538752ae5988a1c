#include "RenderedHtml.h"
#include "TarnwickApp/Text/CopiedHtml.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/SelectableText.h"
#include "TarnwickApp/Text/StyledText.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QTextEdit>

#include <gtest/gtest.h>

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

} // namespace
} // namespace tarnwick
