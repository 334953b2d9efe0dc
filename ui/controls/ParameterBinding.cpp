/*
 * Carries a control's edits to its parameter and holds the pointer, hover and wheel state that
 * controls need along the way. Values given to setPlain or reset end up in setNormalized, which
 * drops those that change nothing and sends the rest through send(), so a gesture surrounds them.
 * PointerHold works as a press and release pair, with the release recording what the next press
 * needs to recognise a second click. HoverFade and WheelNotches stand apart from the parameter:
 * one animates a colour, the other adds up wheel travel.
 */
#include "ui/controls/ParameterBinding.h"

#include "ui/controls/ControlAnimation.h"

#include <cmath>

ParameterBinding::ParameterBinding(StateManager& state, ParameterIndex index)
    : stateManager(state), parameterIndex(index), parameterSpec(PARAMETER_SPECS[index])
{
}

ParameterBinding::~ParameterBinding()
{
    endGesture();
}

float ParameterBinding::plain() const
{
    return stateManager.getParameterValue(parameterIndex);
}

float ParameterBinding::normalized() const
{
    return parameterSpec.range.convertTo0to1(plain());
}

float ParameterBinding::legalNormalized(float value) const
{
    // The leading :: reaches the free function, which this member's own name would otherwise hide.
    return ::legalNormalized(parameterSpec, value);
}

void ParameterBinding::beginGesture()
{
    if (gestureOpen)
        return;
    // Set before the manager is called, so a nested call finds the gesture already open.
    gestureOpen = true;
    stateManager.beginParameterGesture(parameterIndex);
}

void ParameterBinding::endGesture()
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    stateManager.endParameterGesture(parameterIndex);
}

template <typename Send> void ParameterBinding::send(Send&& sendValue)
{
    if (gestureOpen)
    {
        sendValue();
        return;
    }
    beginGesture();
    sendValue();
    endGesture();
}

void ParameterBinding::setNormalized(float value)
{
    if (!std::isfinite(value))
        return;
    const float legal = legalNormalized(value);
    // A value that stays where it is (a stepped one on its step) sends nothing, not even a gesture.
    const auto* hostParameter = stateManager.getParameter(parameterIndex);
    const float current = hostParameter != nullptr ? hostParameter->getValue() : normalized();
    // A stepped parameter is compared on its grid. With steps of 0.25 and a current value of 0.5,
    // a request for 0.55 becomes 0.5 and is dropped, while 0.75 is sent.
    if (juce::exactlyEqual(legal, isStepped() ? legalNormalized(current) : current))
        return;
    send([&] { stateManager.setParameterValueNormalized(parameterIndex, legal); });
}

void ParameterBinding::setPlain(float value)
{
    if (!std::isfinite(value))
        return;
    // Snapping in plain units also clamps: 5 in a range of 0 to 4 becomes 4, then 1.0 normalised.
    setNormalized(parameterSpec.range.convertTo0to1(parameterSpec.range.snapToLegalValue(value)));
}

void ParameterBinding::reset()
{
    // A parameter already at its default sends nothing, since setNormalized drops unchanged
    // values.
    setPlain(parameterSpec.defaultValue);
}

//==============================================================================
namespace
{
// JUCE pairs two presses as a double click within this distance of each other.
constexpr float doubleClickDistance = 8.0f;
} // namespace

PointerHold::~PointerHold()
{
    if (source.has_value())
        source->enableUnboundedMouseMovement(false);
}

void PointerHold::press(const juce::MouseEvent& e)
{
    source = e.source;
    source->enableUnboundedMouseMovement(true);
    const auto sinceRelease = (e.eventTime - releaseTime).inMilliseconds();
    // A click count of 1 means the platform did not pair this press itself. It must also follow
    // the release within the double click time and land within 8 units of the return point; a
    // negative interval is refused.
    secondClick = movedAway && e.getNumberOfClicks() == 1 && sinceRelease >= 0 &&
                  sinceRelease <= juce::MouseEvent::getDoubleClickTimeout() &&
                  e.getScreenPosition().toFloat().getDistanceFrom(returnedTo) <= doubleClickDistance;
    movedAway = false;
}

bool PointerHold::release(const juce::Component& control, const juce::MouseEvent& e, const ReturnPoint& returnPoint)
{
    if (!source.has_value())
        return false;
    source.reset();
    auto releasing = e.source;
    // Bounded movement comes back first, because the return point is worked out from the pointer's
    // position after that.
    releasing.enableUnboundedMouseMovement(false);
    returnedTo = control.localPointToGlobal(returnPoint(control.getLocalPoint(nullptr, releasing.getScreenPosition())));
    releasing.setScreenPosition(returnedTo);
    releaseTime = e.eventTime;
    // mouseDownPosition is relative to the event's component, so the event must be in the
    // control's coordinates. A return point 40 units from the press sets movedAway; one 5 units
    // away leaves the pairing to the platform.
    const auto pressedAt = control.localPointToGlobal(e.mouseDownPosition);
    // After a second click the pair is complete: a third press starts a new one.
    movedAway = !secondClick && pressedAt.getDistanceFrom(returnedTo) > doubleClickDistance;
    return true;
}

//==============================================================================
HoverFade::HoverFade(juce::Component& owner, juce::Colour& colour, std::function<juce::Colour()> goal,
                     std::function<void(juce::Colour)> onColour)
    : fade(ControlAnimation::build(
          [&owner, &colour, goal = std::move(goal), onColour = std::move(onColour)](float progress)
          {
              // Starts from the colour as it stands, so a fade reversed halfway does not jump. The
              // owner and the colour are captured by reference and must outlive the animation.
              colour = colour.interpolatedWith(goal(), progress);
              if (onColour)
                  onColour(colour);
              owner.repaint();
          }))
{
}

void HoverFade::enter()
{
    // Set before the fade starts, so a goal that depends on the hover state sees the new one.
    hovered = true;
    fade.start();
}

void HoverFade::exit()
{
    hovered = false;
    fade.start();
}

//==============================================================================
int WheelNotches::add(float delta)
{
    if (!std::isfinite(delta) || delta == 0.0f)
        return 0;
    // A turn the other way starts counting afresh.
    if ((delta > 0.0f) != (travel > 0.0f) && travel != 0.0f)
        travel = 0.0f;
    travel += delta;
    // A little slack so that a notch split into small deltas adds up to a whole notch in floats.
    const float notches = std::floor(std::abs(travel) / notch + 1.0e-3f);
    if (notches < 1.0f)
        return 0;
    const float sign = travel > 0.0f ? 1.0f : -1.0f;
    // Keeps the remainder for the next event: with a notch of 50/256, a delta of 125/256 returns 2
    // and leaves 25/256.
    travel -= sign * notches * notch;
    // The slack can count a notch slightly early and leave a tiny travel of the opposite sign;
    // clearing it stops that from looking like a change of direction.
    if (std::abs(travel) < notch * 1.0e-3f)
        travel = 0.0f;
    return static_cast<int>(sign * notches);
}
