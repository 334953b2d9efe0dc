#pragma once

#include "core/params/ThemeColours.h"

#include <array>

// The theme colours are process-wide: a test that changes them puts them back afterwards.
class ThemeColoursGuard
{
public:
    ThemeColoursGuard()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            saved[i] = *TambColor::THEME_ENTRIES[i].colour;
    }
    ~ThemeColoursGuard()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            *TambColor::THEME_ENTRIES[i].colour = saved[i];
    }

private:
    std::array<juce::Colour, 6> saved;
};

inline void setDefaultThemeColours()
{
    for (const auto& entry : TambColor::THEME_ENTRIES)
        *entry.colour =
            juce::Colour(static_cast<juce::uint32>(("0xFF" + juce::String(entry.defaultValue)).getHexValue32()));
}
