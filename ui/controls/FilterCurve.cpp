#include "ui/controls/FilterCurve.h"

#include <algorithm>

namespace FilterCurve
{
std::array<juce::Rectangle<float>, GRID_BAR_X.size()> gridBars()
{
    std::array<juce::Rectangle<float>, GRID_BAR_X.size()> bars;
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = {GRID_BAR_X[i], GRID_BAR_TOP, GRID_BAR_WIDTH, GRID_BAR_HEIGHT};
    return bars;
}

Levels bandLevels(float resonance, float mix)
{
    // The left side rises out of the stop band as the mix leaves low-pass, the right side falls
    // into the pass band as it reaches high-pass.
    const float l = 2.0f * std::min(mix, 0.5f);
    const float h = 2.0f * (std::max(mix, 0.5f) - 0.5f);
    const float passBand = 26.0f * resonance + 3.0f;
    return {(1.0f - l) * passBand + 55.0f * l, (1.0f - h) * 55.0f + h * passBand};
}

juce::Path responseCurve(float cutoff, float resonance, float mix)
{
    const auto [c, e] = bandLevels(resonance, mix);
    const float a = 149.0f * cutoff;
    // More resonance pulls the flanks in, so the bump gets narrower.
    const float f = 24.0f * resonance * resonance;
    const float b = 12.0f * resonance;

    juce::Path path;
    path.startNewSubPath(11.0f, c);
    path.lineTo(a + 13.0f, c);
    path.cubicTo(a + 28.0f + f, c, a + 32.0f + b, 3.0f, a + 47.5f, 3.0f);
    path.cubicTo(a + 63.0f - b, 3.0f, a + 67.0f - f, e, a + 82.0f, e);
    path.lineTo(233.0f, e);
    return path;
}
} // namespace FilterCurve
