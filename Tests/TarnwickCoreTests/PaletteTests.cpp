#include "TarnwickCore/Palette/Palette.h"

#include <gtest/gtest.h>

namespace Palette = tarnwick::Palette;
using Palette::RGB;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TEST(Palette, ChannelsAndTextForm) {
    const struct {
        RGB colour;
        const char* description;
        double red, green, blue;
    } cases[] = {
        {Palette::accent, "#ffd21a", 1.0, 210 / 255.0, 26 / 255.0},
        {RGB(0x0000FF), "#0000ff", 0.0, 0.0, 1.0},
        {RGB(0x000000), "#000000", 0.0, 0.0, 0.0},
        {Palette::bg, "#ffffff", 1.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.colour.description(), text(c.description));
        EXPECT_DOUBLE_EQ(c.colour.red(), c.red) << c.description;
        EXPECT_DOUBLE_EQ(c.colour.green(), c.green) << c.description;
        EXPECT_DOUBLE_EQ(c.colour.blue(), c.blue) << c.description;
    }
}

TEST(Palette, LuminanceAndContrast) {
    const RGB black(0x000000);
    EXPECT_DOUBLE_EQ(Palette::bg.luminance(), 1.0);
    EXPECT_DOUBLE_EQ(black.luminance(), 0.0);
    EXPECT_DOUBLE_EQ(black.contrast(Palette::bg), 21.0);
    EXPECT_DOUBLE_EQ(Palette::bg.contrast(black), 21.0);
    EXPECT_DOUBLE_EQ(Palette::info.contrast(Palette::info), 1.0);

    const struct {
        RGB fg, bg;
        double ratio;
    } cases[] = {
        {Palette::text, Palette::bg, 17.30},
        {Palette::focus, Palette::bg, 5.73},
        {Palette::onAccent, Palette::accent, 12.03},
        {Palette::borderStrong, Palette::panel, 3.40},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.fg.contrast(c.bg), c.ratio, 0.005) << c.fg.description().toStdString();
        EXPECT_DOUBLE_EQ(c.fg.contrast(c.bg), c.bg.contrast(c.fg));
    }
}

TEST(Palette, TokensNameEveryColour) {
    const auto& tokens = Palette::byToken();
    EXPECT_EQ(tokens.size(), 21);
    EXPECT_EQ(tokens.value(text("--bw-accent")), Palette::accent);
    EXPECT_EQ(tokens.value(text("--bw-link")), tokens.value(text("--bw-focus")));
    EXPECT_EQ(tokens.value(text("--bw-bg")), tokens.value(text("--bw-panel-raised")));
    EXPECT_EQ(tokens.value(text("--bw-text-muted")), RGB(0x655769));
    EXPECT_FALSE(tokens.contains(text("--bw-missing")));
    EXPECT_FALSE(tokens.contains(text("bw-bg")));
}

TEST(Palette, PairLists) {
    const auto& pairs = Palette::textPairs();
    ASSERT_EQ(pairs.size(), 35);
    EXPECT_EQ(pairs.first(), (Palette::Pair{text("text on bg"), Palette::text, Palette::bg}));
    EXPECT_EQ(pairs[1].name, text("muted on bg"));
    EXPECT_EQ(pairs[7].name, text("text on panel"));
    EXPECT_EQ(pairs[20], (Palette::Pair{text("info on raised"), Palette::info, Palette::bg}));
    EXPECT_EQ(pairs[21].name, text("on-accent on accent"));
    EXPECT_EQ(pairs.last(),
              (Palette::Pair{text("muted on info-soft"), Palette::textMuted, Palette::infoSoft}));
    ASSERT_EQ(Palette::uiPairs().size(), 6);
    EXPECT_EQ(Palette::uiPairs().last(),
              (Palette::Pair{text("control edge on raised"), Palette::borderStrong, Palette::bg}));
}

TEST(Palette, RadiiAndSpacing) {
    EXPECT_EQ(Palette::space.size(), 6u);
    EXPECT_EQ(Palette::space[3], 16.0);
    EXPECT_EQ(Palette::space.front(), 4.0);
    EXPECT_EQ(Palette::space.back(), 32.0);
    EXPECT_EQ(Palette::radiusControl, 8.0);
    EXPECT_EQ(Palette::radiusPanel, 16.0);
    EXPECT_EQ(Palette::radiusFeature, 24.0);
}
