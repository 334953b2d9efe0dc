/*
 * Shows and edits one normalised parameter as a three-digit fraction. Mouse handlers change the
 * cached `value` and send() limits it and passes it to the StateManager; parameterChanged() then
 * reads the stored value back and repaints, so the handlers do not repaint for value changes
 * themselves.
 */
#include "ui/controls/RatioFine.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/ControlAnimation.h"
#include "ui/controls/PointerHold.h"

namespace
{
// Forty drag events cover the whole range, or a thousand with Shift.
constexpr float stepPerEvent = 0.025f;
constexpr float fineStepPerEvent = 0.001f;
} // namespace

RatioFine::RatioFine(StateManager& manager, unsigned char index)
    : color(TambColor::bright), parameterIndex(index), spec(PARAMETER_SPECS[index]), stateManager(manager),
      hoverAnimation_(ControlAnimation::buildWith(juce::Easings::createEaseInOut(), 200.0,
                                                  [this](float p)
                                                  {
                                                      // Starts from the colour now shown, so leaving
                                                      // midway through the fade does not jump.
                                                      color = color.interpolatedWith(
                                                          hovered ? TambColor::hover : TambColor::bright, p);
                                                      repaint();
                                                  }))
{
    stateManager.addListener(this);
    updater.addAnimator(hoverAnimation_);
    readValue();
}

RatioFine::~RatioFine()
{
    stateManager.removeListener(this);
}

void RatioFine::readValue()
{
    value = spec.range.convertTo0to1(stateManager.getParameterValue(parameterIndex));
}

// Limits the cache as well as the value sent, so movement past either end is not stored up and
// turning back responds at once.
void RatioFine::send()
{
    value = juce::jlimit(0.0f, 1.0f, value);
    stateManager.setParameterValueNormalized(parameterIndex, value);
}

void RatioFine::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    hoverAnimation_.start();
}

void RatioFine::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    hoverAnimation_.start();
}

// The value is re-read so the drag starts from what is stored, and the gesture stays open until
// mouseUp().
void RatioFine::mouseDown(const juce::MouseEvent& e)
{
    PointerHold::begin(e);
    readValue();
    lastMousePosition = e.getPosition();
    stateManager.beginParameterGesture(parameterIndex);
}

void RatioFine::mouseDrag(const juce::MouseEvent& e)
{
    // At most one step per event, however far the pointer moved.
    const int dy = juce::jlimit(-1, 1, e.getPosition().y - lastMousePosition.y);
    lastMousePosition = e.getPosition();
    // Moving 12 pixels up in one event still gives dy = -1, so .500 becomes .525, or .501 with
    // Shift.
    value -= static_cast<float>(dy) * (e.mods.isShiftDown() ? fineStepPerEvent : stepPerEvent);
    send();
}

void RatioFine::mouseUp(const juce::MouseEvent& e)
{
    PointerHold::endAtPress(*this, e);
    stateManager.endParameterGesture(parameterIndex);
}

void RatioFine::mouseDoubleClick(const juce::MouseEvent&)
{
    // JUCE calls this after the second release: the reset brings its own gesture.
    stateManager.beginParameterGesture(parameterIndex);
    stateManager.setParameterValue(parameterIndex, spec.defaultValue);
    stateManager.endParameterGesture(parameterIndex);
    readValue();
}

void RatioFine::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float direction = wheel.isReversed ? -1.0f : 1.0f;
    value += wheel.deltaY * (e.mods.isShiftDown() ? 0.5f : 1.0f) * direction;
    send();
}

// The stored value replaces the cache outright, including after the control's own edits.
void RatioFine::parameterChanged(const juce::String& parameterID)
{
    if (parameterID != spec.name)
        return;
    readValue();
    repaint();
}

juce::String RatioFine::textFor(float normalized)
{
    // Without the upper limit 0.9996 would round to 1000 and print four digits; with it the text
    // stops at .999. Lower values are padded, so 0.05 gives .050.
    const float shown = juce::jlimit(0.0f, 0.999f, normalized);
    return juce::String::formatted(".%03d", juce::roundToInt(shown * 1000.0f));
}

void RatioFine::paint(juce::Graphics& g)
{
    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(28.0f)));
    g.drawText(textFor(value), juce::Rectangle<float>(0.0f, 0.0f, 76.0f, 20.0f), juce::Justification::centred, true);
}
