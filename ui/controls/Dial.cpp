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
    : color(TambColor::bright), stateManager(state), binding(state, index), spec(binding.spec()),
      hoverAnimation_(
          *this, color,
          [this]
          { return active ? (hoverAnimation_.isHovered() ? TambColor::hover : TambColor::bright) : TambColor::mid; },
          [this](juce::Colour c) { colorValue = ControlAnimation::colourText(c); }),
      label(hoverAnimation_.hoveredFlag(), state, index), valueAnimation_(ControlAnimation::build(
                                                              [this](float p)
                                                              {
                                                                  display += (target - display) * p;
                                                                  repaint();
                                                              },
                                                              [this] { animating = false; }))
{
    updater.addAnimator(valueAnimation_);
    updater.addAnimator(hoverAnimation_.animator());

    label.setColorValue(colorValue);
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
        if (!pointer.isHolding())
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
    if (!animating)
    {
        animating = true;
        valueAnimation_.start();
    }
}

//==============================================================================
void Dial::mouseEnter(const juce::MouseEvent&)
{
    hoverAnimation_.enter();
}

void Dial::mouseExit(const juce::MouseEvent&)
{
    hoverAnimation_.exit();
}

void Dial::mouseDown(const juce::MouseEvent& e)
{
    pointer.press(e);
    // A hide timer left from an earlier release must not take the value away while the button is held.
    stopTimer();
    label.endEdit();
    showValue();
    target = currentNormalized();
    lastMousePosition = e.getPosition();
    binding.beginGesture();
}

void Dial::mouseDrag(const juce::MouseEvent& e)
{
    if (!pointer.isHolding())
        return;
    showValue();
    valueAnimation_.complete();
    const int dy = e.getPosition().y - lastMousePosition.y;
    lastMousePosition = e.getPosition();
    const float perPixel = e.mods.isShiftDown() ? fineDragPerPixel : dragPerPixel;
    target = juce::jlimit(0.0f, 1.0f, target - static_cast<float>(dy) * perPixel);
    binding.setNormalized(target);
    display = target;
    label.refreshText();
}

void Dial::mouseUp(const juce::MouseEvent& e)
{
    if (!pointer.releaseAtPress(*this, e))
        return;
    startTimer(labelHideMs);
    binding.endGesture();
}

void Dial::mouseDoubleClick(const juce::MouseEvent&)
{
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
    float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        k = -k;
    target = juce::jlimit(0.0f, 1.0f, currentNormalized() + wheel.deltaY * k);
    binding.setNormalized(target);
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
