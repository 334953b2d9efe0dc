/*
 * Draws an operator's coloured side bar with a die on top, and randomises that operator's
 * parameters when the die is pressed. The slot number picks both the rule table and the number of
 * pips, while the accent picks the colour. A press starts the bounce and hands the rules one by
 * one to the StateManager; the animation only moves the drawing through diceOffset and has no
 * effect on the values.
 */
#include "ui/controls/OpSidebar.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"

#include <algorithm>

namespace
{
// {parameter index, probability, anchor, exponent, reset when skipped}
constexpr std::array<RandomizeRule, 10> modulatorRules{{
    {6, 1.0f, 0.0f, 0.8f, true},   // mod_coarse
    {7, 0.5f, 0.0f, 0.95f, true},  // mod_fine
    {8, 1.0f, 0.0f, 0.8f, true},   // mod_level
    {9, 0.7f, 0.0f, 0.9f, true},   // mod_fbk
    {11, 0.2f, 0.0f, 0.0f, true},  // mod_offset
    {10, 0.2f, 1.0f, 0.95f, true}, // mod_reset
    {14, 0.5f, 0.0f, 0.7f, true},  // atk_mod
    {15, 1.0f, 0.2f, 0.5f, true},  // dec_mod
    {16, 1.0f, 0.7f, 0.5f, true},  // sus_mod
    {17, 1.0f, 0.5f, 0.5f, true},  // rel_mod
}};

// The filter's parameters are rolled together with the carrier's. The indices are plain numbers
// and the names beside them only comments, so a change in the parameter order has to be carried
// over by hand.
constexpr std::array<RandomizeRule, 15> carrierAndFilterRules{{
    {13, 0.1f, 0.0f, 0.0f, true},  // car_offset
    {12, 0.2f, 1.0f, 0.95f, true}, // car_reset
    {18, 0.5f, 0.0f, 0.7f, true},  // atk_car
    {19, 1.0f, 0.2f, 0.5f, true},  // dec_car
    {20, 1.0f, 0.7f, 0.5f, true},  // sus_car
    {21, 1.0f, 0.5f, 0.5f, true},  // rel_car
    {22, 1.0f, 1.0f, 0.7f, true},  // cutoff
    {23, 0.5f, 0.0f, 0.8f, true},  // resonance
    {31, 0.5f, 1.0f, 0.8f, true},  // svf_keytrack
    {24, 1.0f, 0.0f, 0.8f, true},  // svf_mix
    {29, 1.0f, 1.0f, 0.7f, true},  // env_svf_depth
    {25, 0.5f, 0.0f, 0.7f, true},  // atk_svf
    {26, 1.0f, 0.2f, 0.5f, true},  // dec_svf
    {27, 1.0f, 0.7f, 0.5f, true},  // sus_svf
    {28, 1.0f, 0.5f, 0.5f, true},  // rel_svf
}};
} // namespace

OpSidebar::OpSidebar(StateManager& manager, TambColor::ACCENT_COLOR accent, unsigned char slot)
    : stateManager(manager), accentColor(accent), colors{TambColor::accentOne, TambColor::accentTwo, TambColor::bright},
      operatorSlot(slot),
      diceAnimation_(ControlAnimation::buildWith(juce::Easings::createSpring(), 400.0,
                                                 [this](float v)
                                                 {
                                                     // Folds the progress into a way down and back: 0.25
                                                     // and 0.75 both give 0.5, and 1 gives 0. If the
                                                     // spring overshoots to 1.1, the result of -0.2 lifts
                                                     // the die slightly above its resting place.
                                                     diceOffset = v < 0.5f ? 2.0f * v : 2.0f * (1.0f - v);
                                                     repaint();
                                                 }))
{
    updater.addAnimator(diceAnimation_);
}

OpSidebar::~OpSidebar()
{
    // Unregisters the animator before the members it uses are destroyed.
    updater.removeAnimator(diceAnimation_);
}

// The spans point into constant tables that live as long as the program. Any other slot gets an
// empty span, so a press moves the die but changes no parameter.
std::span<const RandomizeRule> OpSidebar::rulesFor(unsigned char slot)
{
    if (slot == 0)
        return modulatorRules;
    if (slot == 1)
        return carrierAndFilterRules;
    return {};
}

void OpSidebar::setPosition(int x, int y)
{
    // The component begins 4 units above the given y, so the die, drawn at 6, rests 2 units below
    // it.
    setBounds(x, y - 4, 26, 94);
}

void OpSidebar::refreshColors()
{
    // The colours are copies, so this has to run after a theme change; it doesn't ask for a
    // repaint.
    colors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright};
}

juce::Colour OpSidebar::getBarColor() const
{
    // The table has three entries; a larger accent (Mid) would read past it.
    return colors[std::min<size_t>(accentColor, colors.size() - 1)];
}

void OpSidebar::mouseDown(const juce::MouseEvent& e)
{
    // Only the height is checked: y 1 to 29 counts as the die, even while it is moving, and the
    // bar below doesn't react.
    if (e.y < 1 || e.y > 29)
        return;
    diceAnimation_.start();
    for (const auto& rule : rulesFor(operatorSlot))
        stateManager.randomizeParameter(rule);
}

void OpSidebar::paint(juce::Graphics& g)
{
    const float d = 4.0f * diceOffset;
    g.setColour(getBarColor());
    g.fillRoundedRectangle(2.0f, 6.0f + d, 22.0f, 22.0f, 2.0f);
    // The top moves down with the die while the height shrinks by the same amount, so the gap
    // stays 2 and the bottom stays at 92.
    g.fillRoundedRectangle(2.0f, 30.0f + d, 22.0f, 62.0f - d, 2.0f);

    g.setColour(TambColor::dark);
    // Adding d keeps the pips in place on the moving die.
    const auto pip = [&g, d](float x, float y) { g.fillEllipse(x, y + d, 5.0f, 5.0f); };
    switch (operatorSlot)
    {
    case 0:
        pip(7.0f, 11.0f);
        pip(14.0f, 18.0f);
        break;
    case 1:
        pip(10.5f, 14.5f);
        break;
    // Slots without rules show three pips.
    default:
        pip(5.0f, 10.0f);
        pip(10.5f, 14.5f);
        pip(16.0f, 19.0f);
        break;
    }
}
