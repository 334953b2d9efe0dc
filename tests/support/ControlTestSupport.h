#pragma once

#include "state/StateManager.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// What the host sees of its parameters: every gesture begin and end and every value sent, in
// order. It listens to one parameter, or to every parameter of a processor.
class HostParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    HostParameterRecorder(StateManager& state, ParameterIndex index)
    {
        if (auto* parameter = state.getParameter(index))
            watched.push_back({parameter, 0.0f});
        listen();
    }
    explicit HostParameterRecorder(juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            watched.push_back({parameter, 0.0f});
        listen();
    }
    ~HostParameterRecorder() override
    {
        for (const auto& w : watched)
            w.parameter->removeListener(this);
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
        int parameter = -1; // the host's index
    };

    int count(Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    // Values sent while no gesture of their parameter was open.
    int valuesOutsideGestures() const
    {
        std::map<int, int> open;
        int outside = 0;
        for (const auto& e : events)
        {
            auto& o = open[e.parameter];
            o += e.kind == Event::begin ? 1 : e.kind == Event::end ? -1 : 0;
            outside += (e.kind == Event::value && o <= 0) ? 1 : 0;
        }
        return outside;
    }
    // Forgets the events; the values now are where the next changes start from.
    void clear()
    {
        events.clear();
        for (auto& w : watched)
            w.startValue = w.parameter->getValue();
    }

    // The rules hosts rely on (VST3 edits only between beginEdit and endEdit, CLAP gestures
    // around user changes), over everything since the last clear, once the editor has closed:
    // every value inside an open gesture of its parameter; no gesture opened twice at once, ended
    // without a begin or left open; a stepped parameter sent only whole steps, each a new one.
    // One line per rule a parameter breaks, with the parameter's events and the first offending
    // one in brackets.
    std::vector<std::string> brokenGestureRules() const
    {
        std::vector<std::string> broken;
        for (const auto& w : watched)
        {
            const int index = w.parameter->getParameterIndex();
            std::vector<Event> own;
            for (const auto& e : events)
                if (e.parameter == index)
                    own.push_back(e);

            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(w.parameter);
            const bool stepped = ranged != nullptr && ranged->getNormalisableRange().interval > 0.0f;
            const auto stepOf = [ranged](float normalized)
            {
                const auto& range = ranged->getNormalisableRange();
                return range.snapToLegalValue(range.convertFrom0to1(normalized));
            };

            std::map<std::string, size_t> firstBreak; // rule -> event, in the order found
            std::vector<std::string> order;
            const auto breaks = [&](const std::string& rule, size_t at)
            {
                if (firstBreak.emplace(rule, at).second)
                    order.push_back(rule);
            };
            bool open = false;
            size_t lastBegin = 0;
            float previous = w.startValue;
            for (size_t i = 0; i < own.size(); ++i)
            {
                const auto& e = own[i];
                if (e.kind == Event::begin)
                {
                    if (open)
                        breaks("gesture opened while already open", i);
                    open = true;
                    lastBegin = i;
                }
                else if (e.kind == Event::end)
                {
                    if (!open)
                        breaks("gesture ended without a begin", i);
                    open = false;
                }
                else
                {
                    if (!open)
                        breaks("value sent outside a gesture", i);
                    if (stepped)
                    {
                        const auto& range = ranged->getNormalisableRange();
                        if (std::abs(range.convertTo0to1(stepOf(e.normalized)) - e.normalized) > 1.0e-5f)
                            breaks("stepped parameter sent a value between steps", i);
                        else if (juce::exactlyEqual(stepOf(e.normalized), stepOf(previous)))
                            breaks("stepped parameter sent its step again", i);
                    }
                    previous = e.normalized;
                }
            }
            if (open)
                breaks("gesture left open", lastBegin);

            for (const auto& rule : order)
                broken.push_back(w.parameter->getName(64).toStdString() + ": " + rule + ": " +
                                 describe(own, firstBreak[rule]));
        }
        return broken;
    }

    std::vector<Event> events;

private:
    struct Watched
    {
        juce::AudioProcessorParameter* parameter;
        float startValue;
    };

    void listen()
    {
        for (const auto& w : watched)
            w.parameter->addListener(this);
        clear();
    }

    // "+" a begin, "-" an end, a number a value sent.
    static std::string describe(const std::vector<Event>& own, size_t marked)
    {
        std::string text;
        for (size_t i = 0; i < own.size(); ++i)
        {
            const auto& e = own[i];
            const std::string token = e.kind == Event::begin ? "+"
                                      : e.kind == Event::end ? "-"
                                                             : juce::String(e.normalized, 4).toStdString();
            text += (i == 0 ? "" : " ") + (i == marked ? "[" + token + "]" : token);
        }
        return text;
    }

    void parameterValueChanged(int index, float newValue) override
    {
        events.push_back({Event::value, newValue, index});
    }
    void parameterGestureChanged(int index, bool starting) override
    {
        events.push_back({starting ? Event::begin : Event::end, 0.0f, index});
    }

    std::vector<Watched> watched;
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
