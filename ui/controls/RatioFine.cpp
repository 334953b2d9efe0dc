#include "ui/controls/RatioFine.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

namespace
{
// Forty drag events cover the whole range, or a thousand with Shift.
constexpr float stepPerEvent = 0.025f;
constexpr float fineStepPerEvent = 0.001f;
} // namespace

RatioFine::RatioFine(StateManager& manager, unsigned char index)
    : BoundControl(color, [this] { return isHovered() ? TambColor::hover : TambColor::bright; }),
      color(TambColor::bright), stateManager(manager), binding(manager, index), spec(binding.spec())
{
    stateManager.addListener(this);
    readValue();
}

RatioFine::~RatioFine()
{
    stateManager.removeListener(this);
}

void RatioFine::readValue()
{
    value = binding.normalized();
}

void RatioFine::send()
{
    value = juce::jlimit(0.0f, 1.0f, value);
    binding.setNormalized(value);
}

void RatioFine::pressed(const juce::MouseEvent&)
{
    readValue();
    binding.beginGesture();
}

void RatioFine::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    // At most one step per event, however far the pointer moved.
    const int dy = juce::jlimit(-1, 1, delta.y);
    value -= static_cast<float>(dy) * (e.mods.isShiftDown() ? fineStepPerEvent : stepPerEvent);
    send();
}

void RatioFine::mouseDoubleClick(const juce::MouseEvent&)
{
    binding.reset();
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
