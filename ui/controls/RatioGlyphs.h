#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The stroked glyphs of the frequency ratio display, in design units with y from 1 at the top
// to 53 or 54 at the bottom. Never closed: they are only ever stroked.
namespace RatioGlyphs
{
juce::Path makeHalf();
// Digits for two-digit ratios (about 24 wide) and for one-digit ratios (about 29 wide).
std::array<juce::Path, 10> makeNarrowDigits();
std::array<juce::Path, 10> makeWideDigits();
} // namespace RatioGlyphs
