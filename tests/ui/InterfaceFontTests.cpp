#include "ui/InterfaceFont.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

TEST(InterfaceFont, IsTheEmbeddedOpenTypeFaceAtHeight14AndSharedByEveryCaller)
{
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
