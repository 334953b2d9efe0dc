#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/AnimationClock.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The fraction of the modulator's frequency ratio as text (.000 to .999), under the Ratio display.
class RatioFine : public juce::Component, public ParameterListener
{
public:
    RatioFine(StateManager& stateManager, unsigned char parameterIndex);
    ~RatioFine() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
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
    void readValue();
    void send();

    StateManager& stateManager;
    ParameterBinding binding;
    const ParameterSpec& spec;
    PointerHold pointer;
    juce::Point<int> lastMousePosition;
    float value = 0.0f;
    FrameAnimatorUpdater updater{*this};
    HoverFade hoverAnimation_;

    JUCE_DECLARE_NON_COPYABLE(RatioFine)
};
