#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Look/WindowStyle.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(BannerLook, TitleOnlyHidesTheDetail) {
    Banner banner;
    banner.set(Tone::warning, QStringLiteral("exclamationmark.triangle"), QStringLiteral("Title"));
    banner.show();
    EXPECT_TRUE(banner.titleLabel()->isVisible());
    EXPECT_FALSE(banner.detailLabel()->isVisible());
    banner.set(Tone::warning, QStringLiteral("exclamationmark.triangle"), QStringLiteral("Title"),
               QStringLiteral("More"));
    EXPECT_TRUE(banner.detailLabel()->isVisible());
}

TEST(BannerLook, TitleIsRenderedWithoutClickableLinks) {
    Banner banner;
    banner.set(Tone::info, QStringLiteral("gearshape"),
               QStringLiteral("*Soon* see [the guide](https://x.org)"));
    WrappingLabel* title = banner.titleLabel();
    // The emphasis marks and the link's address are gone: only the link's text shows.
    EXPECT_EQ(title->characters(), QStringLiteral("Soon see the guide"));
    ASSERT_TRUE(title->isSelectable());

    // A copy of the whole title keeps the emphasis and holds no link.
    banner.show();
    title->setFocus(Qt::TabFocusReason);
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(title, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied->hasHtml(); }, 60000));
    QTextDocument document;
    document.setHtml(copied->html());
    QStringList italic;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto run = block.begin(); !run.atEnd(); ++run) {
            EXPECT_FALSE(run.fragment().charFormat().isAnchor())
                << run.fragment().text().toStdString();
            if (run.fragment().charFormat().fontItalic())
                italic.append(run.fragment().text());
        }
    }
    EXPECT_EQ(italic, QStringList{QStringLiteral("Soon")});
}

TEST(BannerLook, FillsWithTheToneAndDrawsTheBottomLine) {
    for (const Tone tone : {Tone::positive, Tone::negative, Tone::neutral}) {
        Banner banner;
        banner.set(tone, QStringLiteral("checkmark.circle.fill"), QStringLiteral("Done"));
        banner.resize(300, 60);
        const QImage image = banner.grab().toImage();
        EXPECT_EQ(image.pixelColor(2, 2), toneFill(tone));
        EXPECT_EQ(image.pixelColor(2, image.height() - 1), Theme::border());
    }
}

// Above a stretch in a tall window, and in a narrow one where its title wraps.
TEST(BannerLook, IsAsTallAsItsWrappedLines) {
    for (const int width : {620, 220}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* banner = new Banner(&window);
        banner->set(Tone::negative, QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("This machine's keys could not be read or created. Run "
                                   "`project-tarnwick full node --init` in a terminal."));
        banner->setActions({new QPushButton(QStringLiteral("Retry"))});
        layout->addWidget(banner);
        layout->addStretch();
        window.resize(width, 540);
        window.show();
        layout->activate();
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width())) << width;
        const WrappingLabel* title = banner->titleLabel();
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << width;
    }
}

TEST(BannerLook, ActionsAreReplaced) {
    Banner banner;
    banner.setActions(
        {new QPushButton(QStringLiteral("One")), new QPushButton(QStringLiteral("Two"))});
    banner.setActions({new QPushButton(QStringLiteral("Three"))});
    QStringList texts;
    for (const QPushButton* button : banner.findChildren<QPushButton*>())
        texts.append(button->text());
    EXPECT_EQ(texts, QStringList{QStringLiteral("Three")});
}

TEST(ToneLook, NeutralUsesTheThemeNotAStatusColour) {
    EXPECT_EQ(toneColor(Tone::neutral), Theme::muted());
    EXPECT_EQ(toneFill(Tone::neutral), Theme::raised());
    EXPECT_EQ(toneColor(Tone::negative), QColor(0xA8, 0x2F, 0x44));
    EXPECT_EQ(toneFill(Tone::info), QColor(0xE8, 0xEF, 0xFF));
    EXPECT_EQ(Theme::gap(), 16);
}

TEST(SymbolLook, DrawsTheThemeIconInTheTint) {
    const QColor tint(0xA8, 0x2F, 0x44);
    const QIcon icon = symbol(QStringLiteral("gearshape"), tint);
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    bool tinted = false;
    for (int y = 0; y < image.height() && !tinted; ++y)
        for (int x = 0; x < image.width() && !tinted; ++x)
            tinted = image.pixelColor(x, y) == tint;
    EXPECT_TRUE(tinted);
    EXPECT_TRUE(symbol(QStringLiteral("no.such.symbol"), tint).isNull());
}

TEST(SymbolLook, EverySymbolTheScreensNameIsDrawn) {
    const QStringList names{QStringLiteral("square.and.pencil"),
                            QStringLiteral("arrow.clockwise"),
                            QStringLiteral("rectangle.grid.2x2"),
                            QStringLiteral("square.grid.2x2"),
                            QStringLiteral("checkmark.circle.fill"),
                            QStringLiteral("exclamationmark.circle"),
                            QStringLiteral("exclamationmark.triangle"),
                            QStringLiteral("xmark.circle"),
                            QStringLiteral("gearshape"),
                            QStringLiteral("scope"),
                            QStringLiteral("stop.fill"),
                            QStringLiteral("arrow.up"),
                            QStringLiteral("arrow.right"),
                            QStringLiteral("ellipsis"),
                            QStringLiteral("externaldrive"),
                            QStringLiteral("lock.shield"),
                            QStringLiteral("arrow.triangle.2.circlepath"),
                            QStringLiteral("chevron.left"),
                            QStringLiteral("chevron.right"),
                            QStringLiteral("house"),
                            QStringLiteral("safari"),
                            QStringLiteral("bubble.left.and.text.bubble.right")};
    for (const QString& name : names)
        EXPECT_FALSE(symbol(name, Theme::text()).isNull()) << name.toStdString();
}

// An arrow has a shaft behind its head where a chevron leaves the square empty.
TEST(SymbolLook, ArrowsHaveAShaft) {
    struct Case {
        const char* name;
        QPointF shaft; // a point on the shaft, as a fraction of the side
    };
    for (const Case& arrow : {Case{"arrow.up", {0.5, 0.8}}, Case{"arrow.right", {0.2, 0.5}}}) {
        const QImage image =
            symbol(QString::fromLatin1(arrow.name), Theme::text()).pixmap(32, 32).toImage();
        const QPoint at(int(arrow.shaft.x() * image.width()),
                        int(arrow.shaft.y() * image.height()));
        EXPECT_GT(image.pixelColor(at).alpha(), 128) << arrow.name;
    }
}

TEST(TextStyleLook, ScalesFromTheBodyFontAndNeverBelowEightPoints) {
    const QFont saved = QApplication::font();
    QFont body = saved;
    body.setPointSizeF(26);
    QApplication::setFont(body);
    EXPECT_DOUBLE_EQ(font(TextStyle::body).pointSizeF(), 26);
    EXPECT_DOUBLE_EQ(font(TextStyle::caption).pointSizeF(), 20);
    EXPECT_DOUBLE_EQ(font(TextStyle::title2, QFont::DemiBold).pointSizeF(), 34);
    EXPECT_EQ(font(TextStyle::title2, QFont::DemiBold).weight(), QFont::DemiBold);
    body.setPointSizeF(6.5);
    QApplication::setFont(body);
    EXPECT_DOUBLE_EQ(font(TextStyle::caption).pointSizeF(), 8);
    EXPECT_DOUBLE_EQ(fixedFont(40).pointSizeF(), 40);
    QApplication::setFont(saved);
}

TEST(WindowStyleLook, ApplicationLookIsLightWhateverTheDesktop) {
    applyApplicationLook(*qApp);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::bg());
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}

} // namespace
} // namespace tarnwick
