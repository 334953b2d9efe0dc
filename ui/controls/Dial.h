#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/ParameterBinding.h"
#include "ui/controls/ParameterLabel.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The synth panel's large control: draws a parameter's value as a shape, its short name in a band
// at the bottom, and edits the value by vertical drag, wheel, double click (default) or typing
// into the band. Subclasses only paint.
class Dial : public BoundControl, public ParameterListener, public juce::Timer
{
public:
    Dial(StateManager& stateManager, ParameterIndex parameterIndex);
    ~Dial() override;

    virtual void colorsChanged() {}

    void setPosition(int x, int y);
    // After a theme change: the main colour without animation, then the subclass's own colours.
    void refreshColors();
    // Fades the colour toward the goal for the current hover and active state.
    void startColorFade() { hoverAnimation_.start(); }
    // The owner's look at opening: the main colour at once, while the labels keep theirs until
    // the next fade or theme refresh.
    void setMainColor(juce::Colour newColor) { color = newColor; }

    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override {}
    void parameterChanged(const juce::String& parameterName) override;
    void timerCallback() override;

    ParameterLabel& getLabel() noexcept { return label; }
    juce::Colour getColor() const noexcept { return color; }
    const juce::Value& getColorValue() const noexcept { return colorValue; }
    bool isLabelShown() const noexcept { return labelShown; }
    bool isAnimating() const noexcept { return animating; }
    // The normalised value that the paint draws.
    float drawnValue() const;

    // Public: the owner switches the filter section's dials off and on.
    bool active = true;
    const int width = 76;
    const int height = 92;

protected:
    void drawName(juce::Graphics& g);
    juce::Colour color;

private:
    float currentNormalized() const { return binding.normalized(); }
    void showValue();
    void setColor(juce::Colour newColor);
    void startValueAnimation();
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override;

    StateManager& stateManager;
    ParameterBinding binding;
    const ParameterSpec& spec;
    const int labelOffset = 27;
    const float fontHeight = 28.0f;
    // Declared before the label, which listens to it until the label's own destructor ends.
    juce::Value colorValue;
    ParameterLabel label;
    float target = 0.0f;
    float display = 0.0f;
    bool labelShown = false;
    bool animating = false;
    juce::Animator valueAnimation_;

    JUCE_DECLARE_NON_COPYABLE(Dial)
};
