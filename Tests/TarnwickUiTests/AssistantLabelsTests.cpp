#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/Rendered.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick {
namespace {

struct Case {
    const char* name;
    QString text;
    Format format;
    bool selectable;
    QMargins margins;
};

const QList<Case>& cases() {
    static const QList<Case> all{
        {"rendered answer",
         QStringLiteral("The build fails in one place: the **integration tests** time out.\n"
                        "- `test_refund_flow` waits 30 s for a lock\n"
                        "- the last green build was on *Monday*, before the change\n\n"
                        "  two spaces  and a tab\there"),
         Format::rendered,
         true,
         {}},
        {"rendered failure",
         QStringLiteral("The engine did not answer in time."),
         Format::rendered,
         false,
         {}},
        {"plain question",
         QStringLiteral("What <b>changed</b> in Добрый день & why?"),
         Format::plain,
         true,
         {}},
        {"long word", QStringLiteral("x").repeated(300), Format::rendered, true, {}},
        {"empty", QString(), Format::rendered, true, {}},
        {"with margins", QStringLiteral("A caption that wraps onto more than one line of text"),
         Format::plain, true, QMargins(12, 4, 12, 4)},
        {"plain caption", QStringLiteral("Conversations and more words to wrap"), Format::plain,
         false, QMargins(12, 4, 12, 4)},
    };
    return all;
}

// The label as QLabel itself sets out the same text.
std::unique_ptr<QLabel> reference(const Case& c, const QFont& font) {
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(c.format == Format::plain ? Qt::PlainText : Qt::RichText);
    label->setText(c.format == Format::plain ? c.text : rendered(c.text));
    label->setFont(font);
    label->setWordWrap(true);
    setTextColor(label.get(), Theme::text());
    if (c.selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setContentsMargins(c.margins);
    return label;
}

std::unique_ptr<QLabel> made(const Case& c, const QFont& font) {
    std::unique_ptr<QLabel> label(
        makeLabel(c.text, c.format, font, Theme::text(), c.selectable, nullptr));
    label->setContentsMargins(c.margins);
    return label;
}

QImage drawn(QLabel& label, QSize size) {
    label.resize(size);
    label.show();
    return label.grab().toImage();
}

TEST(AssistantLabels, AreAsHighAsQLabelMakesThemAtEveryWidth) {
    const QFont font = tarnwick::font(TextStyle::body);
    for (const Case& c : cases()) {
        const auto label = made(c, font);
        const auto expected = reference(c, font);
        // Asked again at a width already asked, and after its text changed.
        for (const int width : {40, 180, 600, 180}) {
            EXPECT_EQ(label->heightForWidth(width), expected->heightForWidth(width))
                << c.name << " at " << width;
        }
        label->setText(label->text() + QStringLiteral(" and a few more words"));
        expected->setText(expected->text() + QStringLiteral(" and a few more words"));
        EXPECT_EQ(label->heightForWidth(180), expected->heightForWidth(180)) << c.name;
    }
}

TEST(AssistantLabels, DrawTheirLinesAtTheWidthTheyAreShownAt) {
    const QFont font = tarnwick::font(TextStyle::body);
    for (const Case& c : cases()) {
        const auto label = made(c, font);
        const auto expected = reference(c, font);
        // Measured narrow before it is shown wide, then made taller with its width kept, then
        // narrower while shown.
        label->heightForWidth(60);
        for (const QSize size : {QSize(500, 200), QSize(500, 260), QSize(220, 260)}) {
            EXPECT_EQ(drawn(*label, size), drawn(*expected, size))
                << c.name << " at " << size.width() << "x" << size.height();
        }
    }
}

} // namespace
} // namespace tarnwick
