/*
 * Draws the preset arrows and the menu icon, and reports a clicked arrow as 1 or -1. A click calls
 * the callback and then starts that arrow's animator. Each animated value updates the nudge and
 * requests a repaint, and paint shifts the arrow by it.
 */
#include "ui/PresetArrows.h"

#include "core/params/ThemeColours.h"

PresetArrows::PresetArrows()
    : updater(*this), leftAnimation_(makeNudge(leftNudge)), rightAnimation_(makeNudge(rightNudge))
{
    updater.addAnimator(leftAnimation_);
    updater.addAnimator(rightAnimation_);
}

PresetArrows::~PresetArrows()
{
    updater.removeAnimator(leftAnimation_);
    updater.removeAnimator(rightAnimation_);
}

juce::Animator PresetArrows::makeNudge(float& nudge)
{
    return juce::ValueAnimatorBuilder{}
        .withEasing(juce::Easings::createEaseInOut())
        .withDurationMs(static_cast<double>(nudgeMs))
        .withValueChangedCallback(
            [this, &nudge](float v)
            {
                // Progress 0.25 gives 0.5, 0.5 gives the full 1, and 1 gives 0, so the arrow ends
                // where it began.
                nudge = nudgeFor(v);
                repaint();
            })
        .build();
}

void PresetArrows::mouseDown(const juce::MouseEvent& event)
{
    // At rest the left arrow ends at x 17 and the right one begins at 25, so the split falls in
    // the gap.
    if (event.x >= 20)
    {
        if (onArrowClick)
            onArrowClick(1);
        rightAnimation_.start();
    }
    else
    {
        if (onArrowClick)
            onArrowClick(-1);
        leftAnimation_.start();
    }
}

void PresetArrows::paint(juce::Graphics& g)
{
    // A full nudge is 4 pixels: the left tip goes from x 6 to x 2.
    const float l = 4.0f * leftNudge;
    const float r = 4.0f * rightNudge;
    juce::Path arrows;
    arrows.startNewSubPath(17.0f - l, 6.0f);
    arrows.lineTo(15.0f - l, 6.0f);
    arrows.lineTo(6.0f - l, 14.0f);
    arrows.lineTo(6.0f - l, 16.0f);
    arrows.lineTo(15.0f - l, 24.0f);
    arrows.lineTo(17.0f - l, 24.0f);
    arrows.closeSubPath();

    arrows.startNewSubPath(25.0f + r, 6.0f);
    arrows.lineTo(25.0f + r, 24.0f);
    arrows.lineTo(27.0f + r, 24.0f);
    arrows.lineTo(36.0f + r, 16.0f);
    arrows.lineTo(36.0f + r, 14.0f);
    arrows.lineTo(27.0f + r, 6.0f);
    arrows.closeSubPath();

    g.setColour(TambColor::mid);
    g.fillPath(arrows);
}

void PresetMenu::paint(juce::Graphics& g)
{
    g.setColour(TambColor::mid);
    g.fillRect(3, 3, 18, 2);
    g.fillRect(3, 11, 18, 2);
    g.fillRect(3, 19, 18, 2);
}
