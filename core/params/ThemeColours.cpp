/*
 * Keeps the shared theme colours and overwrites them from a THEME element. The entry table links
 * each id to its global, so applying a theme changes the colours at once, but components must be
 * refreshed separately.
 */
#include "core/params/ThemeColours.h"


namespace TambColor
{
// Each default here is repeated as text in THEME_ENTRIES, so change both together.
juce::Colour dark{0xFF0D0D10};
juce::Colour mid{0xFF564E71};
juce::Colour bright{0xFFB29FB3};
juce::Colour hover{0xFFD2BCD8};
juce::Colour accentOne{0xFFBF6C6F};
juce::Colour accentTwo{0xFF933B7E};

const ThemeEntry THEME_ENTRIES[6] = {
    {"Dark", "0D0D10", &dark},
    {"Mid", "564E71", &mid},
    {"Bright", "B29FB3", &bright},
    {"Hover", "D2BCD8", &hover},
    {"Accent One", "BF6C6F", &accentOne},
    {"Accent Two", "933B7E", &accentTwo},
};

bool isValidColourValue(const juce::String& value)
{
    return value.length() == 6 && value.containsOnly("0123456789ABCDEFabcdef");
}

void applyThemeElement(const juce::XmlElement& theme)
{
    for (auto* colour : theme.getChildIterator())
    {
        // Tag names are matched without regard to case, as users write theme files by hand.
        if (!colour->getTagName().equalsIgnoreCase("COLOR"))
            continue;
        const juce::String id = colour->getStringAttribute("id");
        const juce::String value = colour->getStringAttribute("value");
        if (!isValidColourValue(value))
            continue;
        // The prefix makes the colour opaque: "0D0D10" becomes 0xFF0D0D10.
        const auto argb = static_cast<juce::uint32>(("0xFF" + value).getHexValue32());
        for (const auto& entry : THEME_ENTRIES)
        {
            // Ids must match in case, unlike tag names. If an id occurs twice, the later valid
            // entry wins.
            if (id == entry.id)
            {
                *entry.colour = juce::Colour(argb);
                break;
            }
        }
    }
}
} // namespace TambColor
