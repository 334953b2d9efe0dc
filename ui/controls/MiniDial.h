/*
 * Holds the drag, wheel and reset state for one parameter and leaves the picture to subclasses. A
 * press opens the binding's gesture, drags send values inside it and the release closes it.
 * Parameter changes come back through parameterChanged, which repaints from the stored value.
 */
#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A small icon-sized control that draws its parameter's value as a little picture and is changed
// like a dial: vertical drag, wheel, double click to reset. No name band, no text entry.
class MiniDial : public BoundControl, public ParameterListener
{
public:
    MiniDial(StateManager& stateManager, ParameterIndex parameterIndex, int width, int height, bool coarseDrag);
    ~MiniDial() override;

    // Called last in refreshColors, when color already holds the new theme's value.
    virtual void colorsChanged() {}

    void setPosition(int x, int y);
    void refreshColors();

    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override {}
    void parameterChanged(const juce::String& parameterName) override;

    juce::Colour getColor() const noexcept { return color; }
    bool isAnimating() const noexcept { return animating; }
    bool isCoarse() const noexcept { return coarseDrag; }
    float drawnValue() const;

    const int width;
    const int height;

protected:
    juce::Colour color;

private:
    float currentNormalized() const { return binding.normalized(); }
    float wheelTarget(const juce::MouseWheelDetails& wheel, float k);
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override { binding.endGesture(); }

    StateManager& stateManager;
    // Must stay declared before spec, which the constructor fills from binding.spec().
    ParameterBinding binding;
    const ParameterSpec& spec;
    const bool coarseDrag;
    // A member because unfinished wheel travel has to survive from one event to the next.
    WheelNotches wheelNotches;
    // The wanted value, 0 to 1, before any snapping to steps.
    float target = 0.0f;
    // Drawn in place of the parameter's value only while animating is true.
    float display = 0.0f;
    bool animating = false;
    juce::Animator valueAnimation_;

    JUCE_DECLARE_NON_COPYABLE(MiniDial)
};
