#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/AnimationClock.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch bound to one two-state parameter. A press flips the parameter; the look
// follows only when the change comes back as a notification. Subclasses draw the icon in `color`.
class Button : public juce::Component, public ParameterListener
{
public:
    Button(StateManager& stateManager, unsigned char parameterIndex, int width, int height);
    ~Button() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override {}

    void parameterChanged(const juce::String& parameterID) override;

    void setPosition(int x, int y);
    // Takes the current theme at once: Bright when on and active, else Mid.
    void refreshColors();
    // Fades toward the look that `on`, `active` and `hovered` ask for.
    void startColorAnimation() { colorAnimation_.start(); }

    juce::Colour getColor() const { return color; }
    bool isOn() const { return on; }

    // Written by the panel: an inactive switch shows Mid whatever its value, but still toggles.
    bool active = true;

protected:
    bool hovered = false;
    bool on = false;
    bool lastOn = false;
    juce::Colour color;
    const int width;
    const int height;
    StateManager& stateManager;
    ParameterBinding binding;
    const ParameterSpec& spec;

private:
    void stepColor(float progress);

    FrameAnimatorUpdater updater{*this};
    juce::Animator colorAnimation_;
    juce::Animator colorAnimationFast_;

    JUCE_DECLARE_NON_COPYABLE(Button)
};
