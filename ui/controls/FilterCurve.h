#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The filter pad's drawing in its 244 x 92 design area: a stylised response of the two-stage
// filter over a row of frequency grid bars.
namespace FilterCurve
{
// Left edges of the grid bars, closer together towards the high end like a log frequency scale.
inline constexpr std::array<float, 10> GRID_BAR_X{11.0f,  83.0f,  116.0f, 143.0f, 165.0f,
                                                  182.0f, 197.0f, 210.0f, 222.0f, 231.0f};
inline constexpr float GRID_BAR_WIDTH = 2.0f;
inline constexpr float GRID_BAR_TOP = 2.0f;
inline constexpr float GRID_BAR_HEIGHT = 54.0f;

std::array<juce::Rectangle<float>, GRID_BAR_X.size()> gridBars();

// Open path for normalised cutoff x, resonance y and filter mix (0 low-pass, 0.5 band-pass,
// 1 high-pass). y grows downward: 3 is the peak's height, 55 the stop band.
juce::Path responseCurve(float cutoff, float resonance, float mix);

// Levels of the flat parts on either side of the peak.
struct Levels
{
    float left;
    float right;
};
Levels bandLevels(float resonance, float mix);
} // namespace FilterCurve
