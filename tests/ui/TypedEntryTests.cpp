/*
 * Plays one scenario through four value labels: a dial's, both axes of the filter pad and an
 * envelope's sustain. Each pass clicks the label to open its editor, types a digit, turns the
 * wheel over it and presses Return, while a recorder collects what the host is told. A table pairs
 * a factory with a function that finds the label, so the loop needs no concrete type and asks only
 * that the control is also a juce::Timer.
 */
#include "tests/support/ControlTestSupport.h"
#include "tests/ui/PanelTestRig.h"
#include "ui/controls/ADSR.h"
#include "ui/controls/Dials.h"
#include "ui/controls/ParameterBinding.h"
#include "ui/controls/SvfPlot.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace
{
// Every control whose value label takes typed numbers, with the label typed into.
struct Typed
{
    const char* name;
    ParameterIndex index;
    std::function<std::unique_ptr<juce::Component>(StateManager&)> make;
    std::function<ParameterLabel&(juce::Component&)> label;
};

// A control of type T made with these arguments after the state manager, placed in its window.
template <typename T, typename... Args> auto placed(Args... args)
{
    // Captures by value: the returned function is stored in a static table and runs long after the
    // arguments of this call are gone.
    return [=](StateManager& s)
    {
        auto control = std::make_unique<T>(s, args...);
        control->setPosition(20, 20);
        return std::unique_ptr<juce::Component>(std::move(control));
    };
}

const std::vector<Typed>& typedControls()
{
    // In attack, decay, sustain, release order, so label 2 of the envelope below belongs to
    // SUS_CAR.
    static const std::array<unsigned char, 4> carrier{ParamIndex::ATK_CAR, ParamIndex::DEC_CAR, ParamIndex::SUS_CAR,
                                                      ParamIndex::REL_CAR};
    static const std::vector<Typed> all{
        {"dial", ParamIndex::MOD_LEVEL, placed<ModLevel>(ParamIndex::MOD_LEVEL),
         [](juce::Component& c) -> ParameterLabel& { return dynamic_cast<Dial&>(c).getLabel(); }},
        {"pad, cutoff", ParamIndex::CUTOFF, placed<SvfPlot>(),
         [](juce::Component& c) -> ParameterLabel& { return dynamic_cast<XYControl&>(c).getXLabel(); }},
        {"pad, resonance", ParamIndex::RESONANCE, placed<SvfPlot>(),
         [](juce::Component& c) -> ParameterLabel& { return dynamic_cast<XYControl&>(c).getYLabel(); }},
        {"envelope, sustain", ParamIndex::SUS_CAR, placed<ADSR>(carrier, TambColor::BRIGHT, false),
         [](juce::Component& c) -> ParameterLabel& { return dynamic_cast<ADSR&>(c).getLabel(2); }},
    };
    return all;
}
} // namespace

TEST(TypedEntry, AWheelStepWhileTypingNeitherAppliesNorHidesTheEntryAndReturnSendsOneGesture)
{
    for (const auto& t : typedControls())
    {
        SCOPED_TRACE(t.name);
        // The control is built on this state, so the rig is declared first and destroyed last.
        StateRig rig;
        ManualAnimationClock clock;
        rig->setParameterValue(t.index, 40.0f);
        auto control = t.make(*rig);
        ControlWindow window(*control, {20, 20}, 320);
        auto& label = t.label(*control);
        // Attached after the starting 40 is set, so that change is not among the events counted
        // below.
        HostParameterRecorder host(*rig, t.index);

        const auto band = label.getBounds().getCentre().toFloat();
        window.mouse.click(*control, band);
        pumpMessages(5);
        ASSERT_TRUE(label.isTyping());
        typeKeys(window.window, "7");

        window.mouse.wheel(*control, band, WheelNotches::notch);
        // The 500 ms hide timer, had the wheel started it, fires now.
        dynamic_cast<juce::Timer&>(*control).timerCallback();
        pumpMessages(5);
        EXPECT_FLOAT_EQ(rig->getParameterValue(t.index), 40.0f);
        EXPECT_TRUE(label.isTyping());
        EXPECT_TRUE(label.getEditor().isVisible());
        EXPECT_EQ(label.getEditor().getText(), "7");
        EXPECT_TRUE(host.events.empty());

        pressKey(window.window, juce::KeyPress::returnKey);
        pumpMessages(5);
        EXPECT_FLOAT_EQ(rig->getParameterValue(t.index), 7.0f);
        // A fatal check, since the lines below index three entries and a shorter list would be
        // read past its end.
        ASSERT_EQ(host.events.size(), 3u);
        EXPECT_EQ(host.events[0].kind, HostParameterRecorder::Event::begin);
        EXPECT_EQ(host.events[1].kind, HostParameterRecorder::Event::value);
        EXPECT_EQ(host.events[2].kind, HostParameterRecorder::Event::end);
    }
}
