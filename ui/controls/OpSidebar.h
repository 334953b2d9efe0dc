#pragma once

#include "state/RandomizeRule.h"
#include "state/StateManager.h"
#include "ui/AccentColor.h"
#include "ui/AnimationClock.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <span>

// The coloured bar at the left of an operator row. Its top square is a die whose pips name the
// operator; clicking it randomises the row's parameters and bounces the die.
class OpSidebar : public juce::Component
{
public:
    OpSidebar(StateManager& stateManager, TambColor::ACCENT_COLOR accentColor, unsigned char operatorSlot);
    ~OpSidebar() override;

    void setPosition(int x, int y);
    void refreshColors();
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override;

    // The rules a click applies, in order: slot 0 the OP 2 row, slot 1 the OP 1 row and the
    // filter, any other slot none.
    static std::span<const RandomizeRule> rulesFor(unsigned char operatorSlot);
    float getDiceOffset() const { return diceOffset; }
    juce::Colour getBarColor() const;

private:
    StateManager& stateManager;
    const TambColor::ACCENT_COLOR accentColor;
    std::array<juce::Colour, 3> colors;
    const unsigned char operatorSlot;
    float diceOffset = 0.0f;
    FrameAnimatorUpdater updater{*this};
    juce::Animator diceAnimation_;

    JUCE_DECLARE_NON_COPYABLE(OpSidebar)
};
