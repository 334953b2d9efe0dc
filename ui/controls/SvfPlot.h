#pragma once

#include "ui/controls/XYControl.h"

// The filter pad: cutoff across, resonance up, drawn as a stylised response curve that morphs
// from low-pass through band-pass to high-pass with the filter mix.
class SvfPlot : public XYControl
{
public:
    explicit SvfPlot(StateManager& stateManager);

    void paint(juce::Graphics& g) override;
    void parameterChanged(const juce::String& parameterID) override;

    static constexpr int designWidth = 244;
    static constexpr int designHeight = 92;
};
