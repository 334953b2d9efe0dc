/*
 * Checks that the interface font is the embedded one, shared by its callers, complete for a list
 * of characters and still working after JUCE is shut down and started again. Glyphs are looked up
 * directly in the typeface, and inkedPixels draws real text as a second check that they turn into
 * pixels.
 */
#include "ui/InterfaceFont.h"

#include "BinaryData.h"
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST(InterfaceFont, IsTheEmbeddedOpenTypeFaceAtHeight14AndSharedByEveryCaller)
{
    // The size is asserted first because the next line reads four bytes. OTTO is the tag that
    // opens an OpenType file with CFF outlines.
    ASSERT_GT(BinaryData::tambfont_otfSize, 4);
    EXPECT_EQ(juce::String(BinaryData::tambfont_otf, 4), "OTTO");

    const auto& font = getInterfaceFont();
    EXPECT_EQ(&font, &getInterfaceFont());
    ASSERT_NE(font.getTypeface(), nullptr);
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);

    // Callers copy and set their own height; the shared value stays at 14.
    const juce::Font big(getInterfaceFont().withHeight(28.0f));
    EXPECT_FLOAT_EQ(big.getHeight(), 28.0f);
    EXPECT_FLOAT_EQ(getInterfaceFont().getHeight(), 14.0f);
}

namespace
{
// Counts the pixels that a text drawn in the interface font covers.
int inkedPixels(const juce::String& text, float height)
{
    // The image starts fully transparent, so an alpha above 0 marks a drawn pixel, soft edges
    // included.
    juce::Image image(juce::Image::ARGB, 200, 60, true);
    {
        // The inner block ends the Graphics before the pixels are read, so drawing still held by
        // the context is finished by then.
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(getInterfaceFont().withHeight(height)));
        g.drawText(text, image.getBounds(), juce::Justification::centred, false);
    }
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return inked;
}
} // namespace

TEST(InterfaceFont, HasEveryGlyphTheControlsDraw)
{
    const auto typeface = getInterfaceFont().getTypeface();
    ASSERT_NE(typeface, nullptr);
    juce::String visible;
    for (juce::juce_wchar c = 'a'; c <= 'z'; ++c)
        visible += juce::String::charToString(c);
    for (juce::juce_wchar c = 'A'; c <= 'Z'; ++c)
        visible += juce::String::charToString(c);
    visible += "0123456789.%-*/";

    for (auto c : visible)
    {
        SCOPED_TRACE(juce::String::charToString(c));
        const auto glyph = typeface->getNominalGlyphForCodepoint(c);
        ASSERT_TRUE(glyph.has_value());
        EXPECT_NE(*glyph, 0u); // not the missing-glyph box
        juce::Path outline;
        typeface->getOutlineForGlyph(juce::TypefaceMetricsKind::portable, static_cast<int>(*glyph), outline);
        EXPECT_FALSE(outline.isEmpty());
    }
    // A space needs a real glyph too but must leave no ink, so it is kept out of the outline loop
    // above.
    const auto blank = typeface->getNominalGlyphForCodepoint(' ');
    ASSERT_TRUE(blank.has_value());
    EXPECT_NE(*blank, 0u);
    EXPECT_EQ(inkedPixels(" ", 28.0f), 0);
    EXPECT_GT(inkedPixels("Ab1%", 28.0f), 50);
}

TEST(InterfaceFont, TheSharedTypefaceSurvivesShutdownAndReinitialisation)
{
    // Holding this reference keeps the typeface alive, so a new one cannot turn up at the same
    // address and pass the pointer comparison below.
    const auto before = getInterfaceFont().getTypeface();
    const int inkBefore = inkedPixels("level 50.00 %", 28.0f);
    ASSERT_GT(inkBefore, 0);

    // As a host does when it unloads the last plug-in instance and later loads a new one.
    juce::shutdownJuce_GUI();
    juce::initialiseJuce_GUI();

    EXPECT_EQ(getInterfaceFont().getTypeface(), before);
    EXPECT_EQ(inkedPixels("level 50.00 %", 28.0f), inkBefore);
    juce::Component c;
    c.setSize(10, 10);
    EXPECT_NO_THROW(pumpMessages(5));
}
