/*
 * Turns mouse input into parameter changes for icon-sized dials and animates the reset and the
 * hover colour. Drag and wheel compute a normalised target and write it to the StateManager;
 * parameterChanged() asks for a repaint when the parameter's name comes back. While a reset runs,
 * drawnValue() returns the animated display value, otherwise the live parameter. Drag and wheel
 * complete a running reset before they set a value.
 */
#include "ui/controls/MiniDial.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"
#include "ui/controls/PointerHold.h"

#include <cmath>

namespace
{
// One notch of a Linux mouse wheel, as JUCE reports it (50 / 256); smooth scrolling devices
// step once per this much travel.
constexpr float wheelNotch = 50.0f / 256.0f;
} // namespace

MiniDial::MiniDial(StateManager& state, ParameterIndex index, int w, int h, bool coarse)
    : width(w), height(h), color(TambColor::bright), parameterIndex(index), spec(PARAMETER_SPECS[index]),
      coarseDrag(coarse), stateManager(state), valueAnimation_(ControlAnimation::build(
                                                   [this](float p)
                                                   {
                                                       // p is applied to the distance that is left, not to
                                                       // the original one: from 0.8 towards 0.2, two frames
                                                       // at p 0.5 give 0.5 and then 0.35. At p 1 display
                                                       // lands on target.
                                                       display += (target - display) * p;
                                                       repaint();
                                                   },
                                                   [this] { animating = false; })),
      hoverAnimation_(ControlAnimation::build(
          [this](float p)
          {
              // Starts from the current colour and reads hovered in each frame, so leaving halfway
              // through a fade turns it round without a jump.
              color = color.interpolatedWith(hovered ? TambColor::hover : TambColor::bright, p);
              repaint();
          }))
{
    updater.addAnimator(valueAnimation_);
    updater.addAnimator(hoverAnimation_);
    stateManager.addListener(this);
}

MiniDial::~MiniDial()
{
    // Without this the StateManager would keep a pointer to a destroyed listener.
    stateManager.removeListener(this);
}

float MiniDial::currentNormalized() const
{
    return spec.range.convertTo0to1(stateManager.getParameterValue(parameterIndex));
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
    // Gives subclasses the chance to copy their theme colours again.
    colorsChanged();
}

//==============================================================================
void MiniDial::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    hoverAnimation_.start();
}

void MiniDial::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    hoverAnimation_.start();
}

void MiniDial::mouseDown(const juce::MouseEvent& e)
{
    mouseHeld = true;
    PointerHold::begin(e);
    // The drag continues from the live value, which may have changed since the last one. The
    // gesture opened here is closed in mouseUp().
    target = currentNormalized();
    lastMousePosition = e.getPosition();
    stateManager.beginParameterGesture(parameterIndex);
}

void MiniDial::mouseDrag(const juce::MouseEvent& e)
{
    valueAnimation_.complete();
    const int dy = e.getPosition().y - lastMousePosition.y;
    lastMousePosition = e.getPosition();
    const float pixelsPerRange = coarseDrag ? 100.0f : (e.mods.isShiftDown() ? 5000.0f : 200.0f);
    // Moving up lowers y, hence the minus: 20 pixels up from 0.5 gives 0.6, with shift 0.504, and
    // 0.7 on a coarse dial, which ignores shift. Clamping at each event means that turning back
    // after an overshoot acts at once.
    target = juce::jlimit(0.0f, 1.0f, target - static_cast<float>(dy) / pixelsPerRange);
    stateManager.setParameterValueNormalized(parameterIndex, target);
    display = target;
}

void MiniDial::mouseUp(const juce::MouseEvent& e)
{
    mouseHeld = false;
    PointerHold::endAtPress(*this, e);
    stateManager.endParameterGesture(parameterIndex);
}

void MiniDial::mouseDoubleClick(const juce::MouseEvent&)
{
    // The old value has to be saved before the reset and the target read after it. If an animation
    // is already running it isn't restarted; its callback picks up the new target.
    display = currentNormalized();
    resetInOwnGesture(stateManager, parameterIndex, spec.defaultValue);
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
    // A range without steps follows the wheel directly; the caller clamps the result.
    if (range.interval <= 0.0f)
        return current + wheel.deltaY * k;

    // A stepped value moves one step per notch in the wheel's direction: the raw delta of a
    // notch is a fraction of a step here or several steps there, depending on the platform.
    float direction = 0.0f;
    if (wheel.isSmooth)
    {
        // Only the sign of k counts here, so shift doesn't slow down a stepped value.
        smoothWheelRemainder += wheel.deltaY * (k < 0.0f ? -1.0f : 1.0f);
        if (std::abs(smoothWheelRemainder) >= wheelNotch)
        {
            direction = smoothWheelRemainder > 0.0f ? 1.0f : -1.0f;
            // The surplus is dropped: two moves of 0.1 pass the notch of about 0.195, give one
            // step and start again from zero.
            smoothWheelRemainder = 0.0f;
        }
    }
    else if (wheel.deltaY != 0.0f)
    {
        direction = (wheel.deltaY * k) > 0.0f ? 1.0f : -1.0f;
    }
    // One step as a fraction of the range: an interval of 1 on a range from 1 to 16 gives 1/15.
    const float step = range.interval / (range.end - range.start);
    return range.convertTo0to1(
        range.snapToLegalValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, current + direction * step))));
}

void MiniDial::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    valueAnimation_.complete();
    float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    // Undoes the system's reversed scrolling, so the value follows the physical wheel.
    if (wheel.isReversed)
        k = -k;
    target = juce::jlimit(0.0f, 1.0f, wheelTarget(wheel, k));
    stateManager.setParameterValueNormalized(parameterIndex, target);
    display = target;
}

void MiniDial::parameterChanged(const juce::String& parameterName)
{
    if (parameterName == spec.name)
        repaint();
}
