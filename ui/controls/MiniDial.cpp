/*
 * Turns drags, wheel travel and double clicks into normalised values for one parameter, sent
 * through the binding. Drag and wheel show their result at once, while a double click resets the
 * parameter and lets the picture ease after it. Painting goes through drawnValue(), which yields
 * the eased value during that animation and the stored parameter otherwise.
 */
#include "ui/controls/MiniDial.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"

MiniDial::MiniDial(StateManager& state, ParameterIndex index, int w, int h, bool coarse)
    : BoundControl(color, [this] { return isHovered() ? TambColor::hover : TambColor::bright; }), width(w), height(h),
      color(TambColor::bright), stateManager(state), binding(state, index), spec(binding.spec()), coarseDrag(coarse),
      valueAnimation_(ControlAnimation::build(
          [this](float p)
          {
              // A frame covers the share p of the distance left: from 0.8 towards a target of 0.2,
              // p = 0.5 draws 0.5, and p = 1 then lands on 0.2.
              display += (target - display) * p;
              repaint();
          },
          [this] { animating = false; }))
{
    updater.addAnimator(valueAnimation_);
    stateManager.addListener(this);
}

MiniDial::~MiniDial()
{
    stateManager.removeListener(this);
}

float MiniDial::drawnValue() const
{
    return animating ? display : currentNormalized();
}

void MiniDial::setPosition(int x, int y)
{
    setBounds(x, y, width, height);
}

void MiniDial::refreshColors()
{
    color = TambColor::bright;
    colorsChanged();
}

//==============================================================================
void MiniDial::pressed(const juce::MouseEvent&)
{
    target = currentNormalized();
    binding.beginGesture();
}

void MiniDial::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    valueAnimation_.complete();
    const float pixelsPerRange = coarseDrag ? 100.0f : (e.mods.isShiftDown() ? 5000.0f : 200.0f);
    // The target keeps the unsnapped sum of the drag, so small moves on a stepped parameter add
    // up. Upward movement has a negative delta.y: 20 pixels up on a coarse dial add 0.2.
    target = juce::jlimit(0.0f, 1.0f, target - static_cast<float>(delta.y) / pixelsPerRange);
    binding.setNormalized(target);
    display = target;
}

void MiniDial::mouseDoubleClick(const juce::MouseEvent&)
{
    // Read before the reset, so the easing starts at the old value; the target is read after it.
    // An animation already running picks up the new target by itself.
    display = currentNormalized();
    binding.reset();
    target = currentNormalized();
    if (!animating)
    {
        animating = true;
        valueAnimation_.start();
    }
}

float MiniDial::wheelTarget(const juce::MouseWheelDetails& wheel, float k)
{
    const float current = currentNormalized();
    const auto& range = spec.range;
    if (!binding.isStepped())
        return current + wheel.deltaY * k;

    // A stepped value moves one step per notch of travel in the wheel's direction, however the
    // device divides the travel into events.
    const int notches = wheelNotches.add(wheel.deltaY * (k < 0.0f ? -1.0f : 1.0f));
    // One step as a share of the range: interval 1 over 0 to 4 gives 0.25. Only the sign of k
    // counts here, so shift does not slow a stepped value.
    const float step = range.interval / (range.end - range.start);
    return binding.legalNormalized(current + static_cast<float>(notches) * step);
}

void MiniDial::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    valueAnimation_.complete();
    float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        k = -k;
    target = juce::jlimit(0.0f, 1.0f, wheelTarget(wheel, k));
    binding.setNormalized(target);
    display = target;
}

void MiniDial::parameterChanged(const juce::String& parameterName)
{
    if (parameterName == spec.name)
        repaint();
}
