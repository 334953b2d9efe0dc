#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The fraction of the modulator's frequency ratio as text (.000 to .999), under the Ratio display.
class RatioFine : public BoundControl, public ParameterListener
{
public:
    RatioFine(StateManager& stateManager, unsigned char parameterIndex);
    ~RatioFine() override;

    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;

    void parameterChanged(const juce::String& parameterID) override;

    float getValue() const { return value; }
    // The text shown for a normalised fine value: never ".1000".
    static juce::String textFor(float normalized);

    // The text colour; the panel sets it to the new Bright after a theme change.
    juce::Colour color;

private:
    StateManager& stateManager;
    ParameterBinding binding;
    const ParameterSpec& spec;
    // The normalised value as this control moves it.
    float value = 0.0f;

    void readValue();
    void send();
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override { binding.endGesture(); }

    JUCE_DECLARE_NON_COPYABLE(RatioFine)
};
