/*
 * Runs a dial's vertical drag, wheel, double-click reset and text entry, all of which write one
 * parameter. target is the value last asked for and display the eased copy that drawnValue()
 * returns during a glide; otherwise the parameter itself is drawn. Name and value share one spot:
 * input shows the value, and a timer brings the name back.
 */
#include "ui/controls/Dial.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/ControlAnimation.h"

namespace
{
constexpr int labelHideMs = 500;
constexpr float dragPerPixel = 0.005f;      // 200 pixels for the whole range
constexpr float fineDragPerPixel = 0.0002f; // 5000 pixels with Shift
} // namespace

Dial::Dial(StateManager& state, ParameterIndex index)
    : BoundControl(
          color, [this] { return active ? (isHovered() ? TambColor::hover : TambColor::bright) : TambColor::mid; },
          [this](juce::Colour c) { colorValue = ControlAnimation::colourText(c); }),
      color(TambColor::bright), stateManager(state), binding(state, index), spec(binding.spec()),
      label(hoverAnimation_.hoveredFlag(), state, index), valueAnimation_(ControlAnimation::build(
                                                              [this](float p)
                                                              {
                                                                  display += (target - display) * p;
                                                                  repaint();
                                                              },
                                                              [this] { animating = false; }))
{
    updater.addAnimator(valueAnimation_);

    label.setColorValue(colorValue);
    // Holds the old value for the glide to start from once the entry has been applied.
    label.onBeforeValueEntered = [this] { display = currentNormalized(); };
    label.onValueEntered = [this]
    {
        target = currentNormalized();
        startValueAnimation();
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
        // While the button is down, released() will start the timer instead.
        if (!isHeld())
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

float Dial::drawnValue() const
{
    return animating ? display : currentNormalized();
}

void Dial::setColor(juce::Colour newColor)
{
    color = newColor;
    // The label takes its colour from colorValue, so the two must change together.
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

void Dial::startValueAnimation()
{
    // A glide already under way is left running; it eases to the new target from where it is.
    if (!animating)
    {
        animating = true;
        valueAnimation_.start();
    }
}

//==============================================================================
void Dial::pressed(const juce::MouseEvent&)
{
    // A hide timer left from an earlier release must not take the value away while the button is held.
    stopTimer();
    label.endEdit();
    showValue();
    // Drag steps add to this, so automation since the last drag is taken in.
    target = currentNormalized();
    binding.beginGesture();
}

void Dial::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    showValue();
    valueAnimation_.complete();
    const float perPixel = e.mods.isShiftDown() ? fineDragPerPixel : dragPerPixel;
    // Up raises the value: 40 pixels up are delta.y -40 and add 0.2. Clamping target drops any
    // overshoot, so turning back takes effect at once.
    target = juce::jlimit(0.0f, 1.0f, target - static_cast<float>(delta.y) * perPixel);
    binding.setNormalized(target);
    display = target;
    label.refreshText();
}

void Dial::released()
{
    startTimer(labelHideMs);
    binding.endGesture();
}

void Dial::mouseDoubleClick(const juce::MouseEvent&)
{
    // Read before the reset, or the glide would have no distance to cover.
    display = currentNormalized();
    binding.reset();
    target = currentNormalized();
    startValueAnimation();
    label.refreshText();
}

void Dial::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel leaves a half-typed value alone: neither sent nor hidden.
    if (label.isTyping())
        return;
    showValue();
    valueAnimation_.complete();
    // Shift quarters the step: deltaY 0.2 then moves the value by 0.05. A reversed wheel has its
    // sign turned back.
    float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        k = -k;
    target = juce::jlimit(0.0f, 1.0f, currentNormalized() + wheel.deltaY * k);
    binding.setNormalized(target);
    display = target;
    // Restarted by each wheel event, so the value hides 500 ms after the last one.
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
    // Fires once per start; if an entry is open, onEditEnd starts the timer again.
    stopTimer();
    // Hiding the entry would take its focus and apply what is typed so far.
    if (label.isTyping())
        return;
    labelShown = false;
    label.getEditor().setVisible(false);
    repaint();
}

void Dial::drawName(juce::Graphics& g)
{
    if (labelShown)
        return;
    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));
    g.drawText(spec.shortName, juce::Rectangle<int>(0, height - labelOffset, width, 32), juce::Justification::centred,
               true);
}
