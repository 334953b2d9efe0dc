/*
 * Flips a two-state parameter on each press and fades the colour to match. The press writes only
 * the parameter; parameterChanged() then updates on and starts the short fade, so a change from
 * elsewhere looks the same. Both animators share stepColor(), which reads on, active and hovered
 * afresh.
 */
#include "ui/controls/Button.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"

Button::Button(StateManager& manager, unsigned char index, int w, int h)
    : color(TambColor::mid), width(w), height(h), stateManager(manager), binding(manager, index), spec(binding.spec()),
      colorAnimation_(
          ControlAnimation::buildWith(juce::Easings::createEaseInOut(), 200.0, [this](float p) { stepColor(p); })),
      colorAnimationFast_(
          ControlAnimation::buildWith(juce::Easings::createEaseOut(), 75.0, [this](float p) { stepColor(p); }))
{
    stateManager.addListener(this);
    updater.addAnimator(colorAnimation_);
    updater.addAnimator(colorAnimationFast_);

    // lastOn starts equal to on, so a first notification without a real change starts no fade.
    on = lastOn = binding.plain() >= 0.5f;
    color = on ? TambColor::bright : TambColor::mid;
}

Button::~Button()
{
    stateManager.removeListener(this);
}

void Button::setPosition(int x, int y)
{
    setBounds(x, y, width, height);
}

void Button::refreshColors()
{
    color = (on && active) ? TambColor::bright : TambColor::mid;
}

void Button::stepColor(float progress)
{
    // The target is worked out every frame, so a change during the fade redirects it.
    const auto target = (on && active) ? (hovered ? TambColor::hover : TambColor::bright) : TambColor::mid;
    // progress is applied to the distance still left, so the colour closes in faster than the
    // easing alone and reaches the target at 1.
    color = color.interpolatedWith(target, progress);
    repaint();
}

void Button::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    colorAnimation_.start();
}

void Button::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    colorAnimation_.start();
}

void Button::mouseDown(const juce::MouseEvent&)
{
    // Every press toggles, so a double click toggles twice and leaves the value where it was.
    binding.setNormalized(binding.normalized() > 0.0f ? 0.0f : 1.0f);
}

void Button::parameterChanged(const juce::String& parameterID)
{
    if (parameterID != spec.name)
        return;
    on = binding.plain() >= 0.5f;
    if (on != lastOn)
        colorAnimationFast_.start();
    lastOn = on;
    repaint();
}
