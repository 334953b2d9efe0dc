/*
 * Draws an operator's bar and die, and randomises a fixed list of parameters when the die is
 * pressed. The slot chooses both the rule list and the pips, while the accent chooses only the
 * colour. A press starts the bounce and then hands the rules one by one to the state manager. The
 * animation writes diceOffset, from which paint derives the position of the die, its pips and the
 * bar's top edge.
 */
#include "ui/controls/OpSidebar.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"

#include <algorithm>

namespace
{
// {parameter, probability, anchor, exponent, reset when skipped}
constexpr std::array<RandomizeRule, 10> modulatorRules{{
    {ParamIndex::MOD_COARSE, 1.0f, 0.0f, 0.8f, true},
    {ParamIndex::MOD_FINE, 0.5f, 0.0f, 0.95f, true},
    {ParamIndex::MOD_LEVEL, 1.0f, 0.0f, 0.8f, true},
    {ParamIndex::MOD_FBK, 0.7f, 0.0f, 0.9f, true},
    {ParamIndex::MOD_OFFSET, 0.2f, 0.0f, 0.0f, true},
    {ParamIndex::MOD_RESET, 0.2f, 1.0f, 0.95f, true},
    {ParamIndex::ATK_MOD, 0.5f, 0.0f, 0.7f, true},
    {ParamIndex::DEC_MOD, 1.0f, 0.2f, 0.5f, true},
    {ParamIndex::SUS_MOD, 1.0f, 0.7f, 0.5f, true},
    {ParamIndex::REL_MOD, 1.0f, 0.5f, 0.5f, true},
}};

// Slot 1 covers the filter and its envelope as well as the carrier. Keep the array size equal to
// the number of rows: a larger size would compile and append default-filled rules.
constexpr std::array<RandomizeRule, 15> carrierAndFilterRules{{
    {ParamIndex::CAR_OFFSET, 0.1f, 0.0f, 0.0f, true},
    {ParamIndex::CAR_RESET, 0.2f, 1.0f, 0.95f, true},
    {ParamIndex::ATK_CAR, 0.5f, 0.0f, 0.7f, true},
    {ParamIndex::DEC_CAR, 1.0f, 0.2f, 0.5f, true},
    {ParamIndex::SUS_CAR, 1.0f, 0.7f, 0.5f, true},
    {ParamIndex::REL_CAR, 1.0f, 0.5f, 0.5f, true},
    {ParamIndex::CUTOFF, 1.0f, 1.0f, 0.7f, true},
    {ParamIndex::RESONANCE, 0.5f, 0.0f, 0.8f, true},
    {ParamIndex::SVF_KEYTRACK, 0.5f, 1.0f, 0.8f, true},
    {ParamIndex::SVF_MIX, 1.0f, 0.0f, 0.8f, true},
    {ParamIndex::ENV_SVF_DEPTH, 1.0f, 1.0f, 0.7f, true},
    {ParamIndex::ATK_SVF, 0.5f, 0.0f, 0.7f, true},
    {ParamIndex::DEC_SVF, 1.0f, 0.2f, 0.5f, true},
    {ParamIndex::SUS_SVF, 1.0f, 0.7f, 0.5f, true},
    {ParamIndex::REL_SVF, 1.0f, 0.5f, 0.5f, true},
}};
} // namespace

OpSidebar::OpSidebar(StateManager& manager, TambColor::ACCENT_COLOR accent, unsigned char slot)
    : stateManager(manager), accentColor(accent), colors{TambColor::accentOne, TambColor::accentTwo, TambColor::bright},
      operatorSlot(slot),
      diceAnimation_(ControlAnimation::buildWith(juce::Easings::createSpring(), 400.0,
                                                 [this](float v)
                                                 {
                                                     // Folds the progress into a trip out and back: 0.25
                                                     // gives 0.5, 0.5 gives the full 1, and 1 returns to
                                                     // 0. A progress above 1 gives a negative offset,
                                                     // which lifts the die above its resting place.
                                                     diceOffset = v < 0.5f ? 2.0f * v : 2.0f * (1.0f - v);
                                                     repaint();
                                                 }))
{
    updater.addAnimator(diceAnimation_);
}

OpSidebar::~OpSidebar()
{
    // The animation's callback captures this, so it is taken off the updater before the members
    // go.
    updater.removeAnimator(diceAnimation_);
}

std::span<const RandomizeRule> OpSidebar::rulesFor(unsigned char slot)
{
    // The spans view constant arrays with static lifetime, so they stay valid after the return. An
    // empty span means a click only bounces the die.
    if (slot == 0)
        return modulatorRules;
    if (slot == 1)
        return carrierAndFilterRules;
    return {};
}

void OpSidebar::setPosition(int x, int y)
{
    setBounds(x, y - 4, 26, 94);
}

void OpSidebar::refreshColors()
{
    // These are copies, so a theme change shows only after this call and a repaint.
    colors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright};
}

juce::Colour OpSidebar::getBarColor() const
{
    // The table has three entries; a larger accent (Mid) would read past it.
    return colors[std::min<size_t>(accentColor, colors.size() - 1)];
}

void OpSidebar::mouseDown(const juce::MouseEvent& e)
{
    // Only the die reacts: at rest it is drawn from y = 6 to 28, and the bar below it ignores
    // clicks.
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
    // The top edge moves down by d and the height shrinks by d, so the bottom stays at 92 and the
    // gap to the die stays 2 pixels.
    g.fillRoundedRectangle(2.0f, 30.0f + d, 22.0f, 62.0f - d, 2.0f);

    g.setColour(TambColor::dark);
    const auto pip = [&g, d](float x, float y) { g.fillEllipse(x, y + d, 5.0f, 5.0f); };
    switch (operatorSlot)
    {
    case 0:
        pip(7.0f, 11.0f);
        pip(14.0f, 18.0f);
        break;
    case 1:
        // A 5 pixel pip here has its centre at (13, 17), the middle of the resting die.
        pip(10.5f, 14.5f);
        break;
    default:
        pip(5.0f, 10.0f);
        pip(10.5f, 14.5f);
        pip(16.0f, 19.0f);
        break;
    }
}
