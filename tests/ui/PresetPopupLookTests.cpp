/*
 * Checks the look of the preset menu by asking it for item sizes and by drawing items into images
 * and reading single pixels back. The images are mostly filled with the dark theme colour first,
 * so that pixels in the mid colour must come from the look. Size and drawing are tied together: a
 * submenu item is drawn at exactly the width the look asked for, to show that text and arrow both
 * fit. The theme colours are shared by all drawing, so the test that changes them holds a guard.
 */
#include "core/params/ThemeColours.h"
#include "tests/support/ThemeTestSupport.h"
#include "ui/InterfaceFont.h"
#include "ui/PresetPopupLook.h"

#include <gtest/gtest.h>

namespace
{
// The sizes start at -1 so that an output left unset would show up. The 17 is the standard item
// height a menu passes in; the expected heights of 30 and 10 show that it has no influence.
juce::Point<int> idealSize(PresetPopupLook& look, const juce::String& text, bool separator = false)
{
    int w = -1, h = -1;
    look.getIdealPopupMenuItemSize(text, separator, 17, w, h);
    return {w, h};
}

// Draws one item on a dark image and returns it.
juce::Image drawItem(PresetPopupLook& look, int w, int h, const juce::String& text, bool highlighted = false,
                     bool submenu = false, bool separator = false)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(TambColor::dark);
    // The item is passed as ticked and with a shortcut text, neither of which may leave a trace in
    // the pixel checks.
    look.drawPopupMenuItem(g, {0, 0, w, h}, separator, true, highlighted, true, submenu, text, "Ctrl+S", nullptr,
                           nullptr);
    return image;
}

// Needs an exact colour match, so the blended pixels at the edge of a glyph don't count.
bool columnHas(const juce::Image& image, int x, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(x, y) == colour)
            return true;
    return false;
}

// Gives the left edge of what was drawn in a colour, or -1 if that colour appears nowhere.
int firstColumnWith(const juce::Image& image, juce::Colour colour)
{
    for (int x = 0; x < image.getWidth(); ++x)
        if (columnHas(image, x, colour))
            return x;
    return -1;
}

TEST(PresetPopupLook, IdealSizesFollowTheTextWithinNinetyToTwoHundred)
{
    PresetPopupLook look;
    EXPECT_EQ(idealSize(look, {}), juce::Point<int>(90, 30));
    EXPECT_EQ(idealSize(look, {}, true), juce::Point<int>(90, 10));
    EXPECT_EQ(idealSize(look, juce::String::repeatedString("wide text ", 20)), juce::Point<int>(200, 30));

    // In between, the laid-out text plus 30; trailing blanks count.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(getInterfaceFont().withHeight(24.0f)), "bass and lead ", 0.0f, 0.0f);
    // The cast cuts off the fraction instead of rounding, as the look is expected to do. The true
    // passed to the bounding box makes blanks count.
    const int expected = static_cast<int>(glyphs.getBoundingBox(0, -1, true).getWidth() + 30.0f);
    // The sample must lie strictly between both limits; at a limit the clamp would hide the
    // formula.
    ASSERT_GT(expected, 90);
    ASSERT_LT(expected, 200);
    EXPECT_EQ(idealSize(look, "bass and lead ").x, expected);
    EXPECT_GT(idealSize(look, "bass and lead ").x, idealSize(look, "bass and lead").x);
}

TEST(PresetPopupLook, MenusHaveNoShadowAndNoTickShortcutOrDisabledLook)
{
    PresetPopupLook look;
    // With only the temporary flag set, the window doesn't ask for a drop shadow.
    EXPECT_EQ(look.getMenuWindowFlags(), juce::ComponentPeer::windowIsTemporary);

    // A ticked item with a shortcut draws exactly like a plain one: ticks and shortcuts never show.
    juce::Image plain(juce::Image::ARGB, 150, 30, true), ticked(juce::Image::ARGB, 150, 30, true);
    {
        juce::Graphics g(plain);
        look.drawPopupMenuItem(g, {0, 0, 150, 30}, false, true, false, false, false, "pad", {}, nullptr, nullptr);
    }
    {
        juce::Graphics g(ticked);
        const juce::Colour red(0xFFFF0000);
        // This item is inactive and ticked and carries a shortcut and a red text colour, yet each
        // pixel must equal the plain one.
        look.drawPopupMenuItem(g, {0, 0, 150, 30}, false, false, false, true, false, "pad", "Ctrl+P", nullptr, &red);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(plain.getPixelAt(x, y), ticked.getPixelAt(x, y)) << x << "," << y;
}

TEST(PresetPopupLook, BackgroundIsAMidFrameAroundDark)
{
    PresetPopupLook look;
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(image);
        look.drawPopupMenuBackground(g, 100, 60);
    }
    // The frame is two pixels wide: on a width of 100 it covers columns 0, 1, 98 and 99, and dark
    // runs from 2 to 97.
    EXPECT_EQ(image.getPixelAt(0, 0), TambColor::mid);
    EXPECT_EQ(image.getPixelAt(1, 30), TambColor::mid);
    EXPECT_EQ(image.getPixelAt(2, 2), TambColor::dark);
    EXPECT_EQ(image.getPixelAt(97, 57), TambColor::dark);
    EXPECT_EQ(image.getPixelAt(98, 58), TambColor::mid);
}

TEST(PresetPopupLook, SeparatorAndHighlightGeometry)
{
    PresetPopupLook look;
    const auto separator = drawItem(look, 90, 10, {}, false, false, true);
    // Pixels are probed on both sides of each edge. In a 90 by 10 item the line is inset by 8, so
    // it spans columns 8 to 81, and it fills rows 4 and 5.
    EXPECT_EQ(separator.getPixelAt(8, 4), TambColor::mid);
    EXPECT_EQ(separator.getPixelAt(81, 5), TambColor::mid);
    EXPECT_EQ(separator.getPixelAt(7, 4), TambColor::dark);
    EXPECT_EQ(separator.getPixelAt(82, 4), TambColor::dark);
    EXPECT_EQ(separator.getPixelAt(40, 3), TambColor::dark);
    EXPECT_EQ(separator.getPixelAt(40, 6), TambColor::dark);

    const auto highlighted = drawItem(look, 120, 30, "x", true);
    // The highlight is inset by 4 at the sides and 2 at top and bottom: columns 4 to 115 and rows
    // 2 to 27 of a 120 by 30 item.
    EXPECT_EQ(highlighted.getPixelAt(4, 2), TambColor::mid);
    EXPECT_EQ(highlighted.getPixelAt(115, 27), TambColor::mid);
    EXPECT_EQ(highlighted.getPixelAt(3, 2), TambColor::dark);
    EXPECT_EQ(highlighted.getPixelAt(4, 1), TambColor::dark);
    EXPECT_EQ(highlighted.getPixelAt(116, 15), TambColor::dark);
}

TEST(PresetPopupLook, InitAndSaveAreCentredEverythingElseIndented)
{
    PresetPopupLook look;
    for (const char* text : {"init", "save"})
    {
        const auto image = drawItem(look, 200, 30, text);
        const int left = firstColumnWith(image, TambColor::mid);
        ASSERT_GE(left, 0) << text;
        EXPECT_GT(left, 60) << text;
    }
    // The match is on the whole text in lower case, so neither "Init" nor "initial" is centred.
    for (const char* text : {"Init", "initial", "pad"})
    {
        const auto image = drawItem(look, 200, 30, text);
        const int left = firstColumnWith(image, TambColor::mid);
        EXPECT_GE(left, 12) << text;
        EXPECT_LT(left, 20) << text;
    }
}

TEST(PresetPopupLook, ASubmenuItemKeepsItsTextWholeAndClearOfTheArrow)
{
    const juce::String group = "bass and lead";
    PresetPopupLook plainLook, look;
    // The size query gets only a text and a separator flag, so the look must be told beforehand
    // which texts open a submenu and need room for the arrow.
    look.setSubmenuTexts({group, "scale"});
    const int w = idealSize(look, group).x;
    EXPECT_EQ(w, idealSize(plainLook, group).x + PresetPopupLook::submenuArrowRoom);

    const auto item = drawItem(look, w, 30, group, false, true);
    // The reference has no arrow and plenty of room, so its text can't be shortened.
    const auto wide = drawItem(look, 300, 30, group);
    // The arrow: mid at its left edge, 24 units from the right.
    EXPECT_TRUE(columnHas(item, w - 24, TambColor::mid));
    // A gap between text and arrow.
    for (int x = w - 28; x < w - 24; ++x)
        EXPECT_FALSE(columnHas(item, x, TambColor::mid)) << "column " << x;
    // The text itself is drawn whole, as in a wide item.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < w - 28; ++x)
            ASSERT_EQ(item.getPixelAt(x, y), wide.getPixelAt(x, y)) << x << "," << y;

    // Highlighted: arrow and text turn dark on a mid field.
    const auto lit = drawItem(look, w, 30, group, true, true);
    EXPECT_EQ(lit.getPixelAt(w - 24, 15), TambColor::dark);
    // This column lies to the right of the arrow, where the highlighted field shows again.
    EXPECT_EQ(lit.getPixelAt(w - 10, 15), TambColor::mid);
}

TEST(PresetPopupLook, AThemeChangeShowsInTheNextDrawing)
{
    // Made before the colours change, because other tests compare against the same shared values.
    ThemeColoursGuard guard;
    PresetPopupLook look;
    // The look already exists at this point, so it passes only if it reads the colours while
    // drawing and keeps no copies.
    TambColor::mid = juce::Colour(0xFF00FF00);
    TambColor::dark = juce::Colour(0xFF000080);
    const auto image = drawItem(look, 120, 30, "x", true);
    EXPECT_EQ(image.getPixelAt(4, 2), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colour(0xFF000080));
}
} // namespace
