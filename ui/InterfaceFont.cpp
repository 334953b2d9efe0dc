/*
 * Builds the font options once, on the first call, from font data embedded in the binary.
 */
#include "ui/InterfaceFont.h"

#include "BinaryData.h"

const juce::FontOptions& getInterfaceFont()
{
    static const juce::FontOptions font = []
    {
        juce::FontOptions options;
        // If no typeface can be created, the default options are returned.
        if (auto typeface = juce::Typeface::createSystemTypefaceFor(BinaryData::tambfont_otf,
                                                                    static_cast<size_t>(BinaryData::tambfont_otfSize)))
            options = juce::FontOptions(typeface);
        return options;
    }();
    return font;
}
