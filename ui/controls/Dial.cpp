/*
 * Edits one parameter by drag, wheel, double click or typed text and keeps the drawing in step
 * with it. The value in the StateManager is the reference: drawnValue reads it directly, except
 * while an animation moves `display` toward `target`. Drag and wheel cut that animation short and
 * follow the hand, while a typed value or a reset glides there over 200 ms. Name and value share
 * one band, switched by labelShown, and a 500 ms timer brings the name back.
 */
#include "ui/controls/Dial.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/ControlAnimation.h"
#include "ui/controls/PointerHold.h"

namespace
{
constexpr int labelHideMs = 500;
constexpr float dragPerPixel = 0.005f;      // 200 pixels for the whole range
constexpr float fineDragPerPixel = 0.0002f; // 5000 pixels with Shift
} // namespace

Dial::Dial(StateManager& state, ParameterIndex index)
    : color(TambColor::bright), parameterIndex(index), spec(PARAMETER_SPECS[index]), stateManager(state),
      label(hovered, state, index), valueAnimation_(ControlAnimation::build(
                                        [this](float p)
                                        {
                                            // Moves by a share of the remaining distance, so a
                                            // target changed midway is still reached: from 0.2 to
                                            // 0.8, p = 0.5 gives 0.5 and p = 1 gives 0.8.
                                            display += (target - display) * p;
                                            repaint();
                                        },
                                        [this] { animating = false; })),
      hoverAnimation_(ControlAnimation::build(
          [this](float p)
          {
              const auto goal = active ? (hovered ? TambColor::hover : TambColor::bright) : TambColor::mid;
              setColor(color.interpolatedWith(goal, p));
              repaint();
          }))
{
    updater.addAnimator(valueAnimation_);
    updater.addAnimator(hoverAnimation_);

    label.setColorValue(colorValue);
    // Keeps the old value as the start of the glide; onValueEntered then reads the new one as its
    // end.
    label.onBeforeValueEntered = [this] { display = currentNormalized(); };
    label.onValueEntered = [this]
    {
        target = currentNormalized();
        if (!animating)
        {
            animating = true;
            valueAnimation_.start();
        }
    };
    label.onEditStart = [this]
    {
        label.getEditor().setVisible(true);
        labelShown = true;
        repaint();
        stopTimer();
    };
    label.onEditEnd = [this]
    {
        // While the button is held, mouseUp starts the timer instead.
        if (!mouseHeld)
            startTimer(labelHideMs);
    };
    addAndMakeVisible(label);

    stateManager.addListener(this);
}

Dial::~Dial()
{
    stopTimer();
    stateManager.removeListener(this);
}

float Dial::currentNormalized() const
{
    return spec.range.convertTo0to1(stateManager.getParameterValue(parameterIndex));
}

float Dial::drawnValue() const
{
    return animating ? display : currentNormalized();
}

void Dial::setColor(juce::Colour newColor)
{
    color = newColor;
    colorValue = ControlAnimation::colourText(color);
}

void Dial::setPosition(int x, int y)
{
    setBounds(x, y, width, height);
    label.setBounds(0, height - labelOffset, width, 32);
}

void Dial::refreshColors()
{
    setColor(active ? TambColor::bright : TambColor::mid);
    colorsChanged();
}

void Dial::showValue()
{
    labelShown = true;
    label.getEditor().setVisible(true);
}

//==============================================================================
void Dial::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    hoverAnimation_.start();
}

void Dial::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    hoverAnimation_.start();
}

void Dial::mouseDown(const juce::MouseEvent& e)
{
    // Set before endEdit, so that an edit ending here finds it true and starts no hide timer.
    mouseHeld = true;
    // A hide timer left from an earlier release must not take the value away while the button is held.
    stopTimer();
    label.endEdit();
    showValue();
    PointerHold::begin(e);
    target = currentNormalized();
    lastMousePosition = e.getPosition();
    stateManager.beginParameterGesture(parameterIndex);
}

void Dial::mouseDrag(const juce::MouseEvent& e)
{
    showValue();
    valueAnimation_.complete();
    const int dy = e.getPosition().y - lastMousePosition.y;
    lastMousePosition = e.getPosition();
    const float perPixel = e.mods.isShiftDown() ? fineDragPerPixel : dragPerPixel;
    // Upward movement has a negative dy and raises the value: 20 pixels up add 0.1, or 0.004 with
    // Shift. The clamp on each event discards travel past an end, so turning back takes effect at
    // once.
    target = juce::jlimit(0.0f, 1.0f, target - static_cast<float>(dy) * perPixel);
    stateManager.setParameterValueNormalized(parameterIndex, target);
    // drawnValue returns display while the animating flag is set, so display has to match the
    // dragged value too.
    display = target;
    label.refreshText();
}

void Dial::mouseUp(const juce::MouseEvent& e)
{
    mouseHeld = false;
    startTimer(labelHideMs);
    PointerHold::endAtPress(*this, e);
    stateManager.endParameterGesture(parameterIndex);
}

void Dial::mouseDoubleClick(const juce::MouseEvent&)
{
    // Read before the reset, which replaces the value the glide starts from.
    display = currentNormalized();
    resetInOwnGesture(stateManager, parameterIndex, spec.defaultValue);
    target = currentNormalized();
    if (!animating)
    {
        animating = true;
        valueAnimation_.start();
    }
    label.refreshText();
}

void Dial::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    showValue();
    valueAnimation_.complete();
    float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        k = -k;
    // Starts from the parameter, not from the last target, so changes made elsewhere are kept.
    target = juce::jlimit(0.0f, 1.0f, currentNormalized() + wheel.deltaY * k);
    stateManager.setParameterValueNormalized(parameterIndex, target);
    display = target;
    startTimer(labelHideMs);
    label.refreshText();
}

void Dial::parameterChanged(const juce::String& parameterName)
{
    if (parameterName == spec.name)
    {
        repaint();
        label.refreshText();
    }
}

void Dial::timerCallback()
{
    labelShown = false;
    label.getEditor().setVisible(false);
    // JUCE timers repeat, so stopping here makes the hide a single shot.
    stopTimer();
    repaint();
}

void Dial::drawName(juce::Graphics& g)
{
    // The label occupies this same rectangle, so the name gives way while the value shows.
    if (labelShown)
        return;
    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));
    g.drawText(spec.shortName, juce::Rectangle<int>(0, height - labelOffset, width, 32), juce::Justification::centred,
               true);
}
