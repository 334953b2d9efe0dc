#pragma once

#include "state/StateManager.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the host sees of one parameter: every gesture begin and end and every value sent, in order.
class HostParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    HostParameterRecorder(StateManager& state, ParameterIndex index) : parameter(state.getParameter(index))
    {
        if (parameter != nullptr)
            parameter->addListener(this);
    }
    ~HostParameterRecorder() override
    {
        if (parameter != nullptr)
            parameter->removeListener(this);
    }

    struct Event
    {
        enum Kind
        {
            begin,
            end,
            value
        } kind;
        float normalized;
    };

    int count(Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    // Values sent while no gesture was open.
    int valuesOutsideGestures() const
    {
        int open = 0, outside = 0;
        for (const auto& e : events)
        {
            open += e.kind == Event::begin ? 1 : e.kind == Event::end ? -1 : 0;
            outside += (e.kind == Event::value && open <= 0) ? 1 : 0;
        }
        return outside;
    }
    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    void parameterValueChanged(int, float newValue) override { events.push_back({Event::value, newValue}); }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back({starting ? Event::begin : Event::end, 0.0f});
    }

    juce::RangedAudioParameter* parameter;
};

// Sends key presses through the window's peer to the component that has the keyboard focus.
inline void typeKeys(juce::Component& top, const juce::String& keys)
{
    auto* peer = top.getPeer();
    if (peer == nullptr)
        throw std::runtime_error("no window peer: UI tests need a display (run under xvfb-run)");
    for (auto c : keys)
        peer->handleKeyPress(juce::KeyPress(static_cast<int>(c), {}, c));
}

inline void pressKey(juce::Component& top, int keyCode)
{
    if (auto* peer = top.getPeer())
        peer->handleKeyPress(juce::KeyPress(keyCode));
}

// A plain dark surface that hosts controls on the desktop.
class ControlHost : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff0d0d10)); }
};
