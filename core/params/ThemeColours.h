#pragma once

#include <juce_graphics/juce_graphics.h>

// The six process-wide theme colours. They hold their defaults from module load on; the
// settings file applies the remembered theme when a processor is constructed.
namespace TambColor
{
extern juce::Colour dark;
extern juce::Colour mid;
extern juce::Colour bright;
extern juce::Colour hover;
extern juce::Colour accentOne;
extern juce::Colour accentTwo;

struct ThemeEntry
{
    const char* id;
    const char* defaultValue;
    juce::Colour* colour;
};

// In settings-file order: Dark, Mid, Bright, Hover, Accent One, Accent Two.
extern const ThemeEntry THEME_ENTRIES[6];

// A colour value text is exactly six hexadecimal digits.
bool isValidColourValue(const juce::String& value);

// Applies the COLOR children of a THEME element to the globals; invalid entries are skipped.
void applyThemeElement(const juce::XmlElement& theme);
} // namespace TambColor
