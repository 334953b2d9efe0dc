/*
 * Exercises StateManager through its setters and getters on fresh rigs, taking many of the
 * expected results from PARAMETER_SPECS. Host parameters are real JUCE parameters, so a value set
 * on them is snapped and clamped to their range. Internal ones, such as the interface scale, have
 * no JUCE parameter; setParameterValue stores them as given, and they appear as properties in the
 * state tree. The later tests follow the preset's modified mark, which edits through the manager
 * set and initPreset clears.
 */
#include "tests/support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(StateManager, HostSeesTheTableAsThirtyThreeFloatParametersInOrder)
{
    StateRig rig;
    const auto& parameters = rig.processor.getParameters();
    ASSERT_EQ(parameters.size(), 33);

    // Counts host parameters only, while i counts table rows; the two drift apart after each
    // internal row that is skipped.
    int position = 0;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        if (!spec.isHostParameter)
        {
            EXPECT_EQ(rig->getParameter(static_cast<ParameterIndex>(i)), nullptr) << spec.name;
            continue;
        }
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(parameters[position++]);
        // Fatal, because the checks below dereference the pointer.
        ASSERT_NE(parameter, nullptr) << spec.name;
        EXPECT_EQ(parameter, rig->getParameter(static_cast<ParameterIndex>(i)));
        EXPECT_EQ(parameter->paramID, spec.name);
        // The hint is the table row plus one, internal rows included, so the first row has 1 and
        // inserting a row shifts the hints of the rows after it.
        EXPECT_EQ(parameter->getVersionHint(), i + 1);
        EXPECT_EQ(parameter->getName(100), spec.name);
        EXPECT_TRUE(parameter->getLabel().isEmpty());
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(parameter->range.start, spec.range.start);
        EXPECT_EQ(parameter->range.end, spec.range.end);
        EXPECT_EQ(parameter->range.interval, spec.range.interval);
    }
}

TEST(StateManager, StartsWithEveryPlainDefault)
{
    StateRig rig;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        EXPECT_FLOAT_EQ(rig->getParameterValue(static_cast<ParameterIndex>(i)), PARAMETER_SPECS[i].defaultValue)
            << PARAMETER_SPECS[i].name;
    // On the range 1 to 16 the normalised form of 8 is (8 - 1) / (16 - 1) = 7/15, which the getter
    // has to convert back.
    EXPECT_EQ(rig->getParameterValue(ParamIndex::VOICE_COUNT), 8.0f); // plain, not 7/15
    EXPECT_EQ(rig->getPresetName(), "new sound");
    // NUM_PARAMETERS is the first index past the table, and the getter answers it with 0.
    EXPECT_EQ(rig->getParameterValue(NUM_PARAMETERS), 0.0f); // out of the table
}

TEST(StateManager, SetSnapsAndClampsHostValuesAndIgnoresNonFiniteOnes)
{
    struct Case
    {
        ParameterIndex index;
        float value;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The nan and inf rows expect 50 because that is the default, which stays in place when a set
    // is ignored.
    const Case cases[] = {
        {ParamIndex::VOICE_COUNT, 8.6f, 9.0f},       {ParamIndex::VOICE_COUNT, 40.0f, 16.0f},
        {ParamIndex::VOICE_COUNT, -3.0f, 1.0f},      {ParamIndex::MOD_COARSE, 2.4f, 2.0f},
        {ParamIndex::PITCH_OFFSET, -200.0f, -96.0f}, {ParamIndex::MAIN_VOLUME, 33.3f, 33.3f},
        {ParamIndex::MAIN_VOLUME, nan, 50.0f},       {ParamIndex::MAIN_VOLUME, inf, 50.0f},
    };
    for (const auto& c : cases)
    {
        // A new rig per case, so a value from an earlier row cannot pass for the result of this
        // one.
        StateRig rig;
        rig->setParameterValue(c.index, c.value);
        // Host values are held normalised, so 33.3 may come back a rounding step away.
        EXPECT_NEAR(rig->getParameterValue(c.index), c.expected, 1e-4f)
            << PARAMETER_SPECS[c.index].name << " set to " << c.value;
    }
}

TEST(StateManager, InternalValuesAreStoredUnclampedInValueAndState)
{
    StateRig rig;
    rig->setParameterValue(ParamIndex::UI_SCALE, 5.0f);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 5.0f);
    const auto properties = rig->getState().getChildWithName(StateTree::PROPERTIES);
    EXPECT_EQ(static_cast<float>(properties.getProperty("uiscale")), 5.0f);
    // Clamping to the range would turn this default of 0 into 1.
    EXPECT_EQ(static_cast<float>(properties.getProperty("plugin_version")), 0.0f); // default outside 1..200

    // Unlike the plain setter, the normalised one goes through the range, so 0 lands on its lower
    // end.
    rig->setParameterValueNormalized(ParamIndex::UI_SCALE, 0.0f);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 0.5f);
}

TEST(StateManager, NormalizedSetMapsThroughTheRangeAndClampsToUnit)
{
    StateRig rig;
    rig->setParameterValueNormalized(ParamIndex::VOICE_COUNT, 1.0f);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::VOICE_COUNT), 16.0f);
    // -3 is first clamped to 0, which maps to the lower end of the range.
    rig->setParameterValueNormalized(ParamIndex::PITCH_OFFSET, -3.0f);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::PITCH_OFFSET), -96.0f);
    // The range spans 192 from -96 to 96, so 0.75 gives -96 + 0.75 * 192 = 48.
    rig->setParameterValueNormalized(ParamIndex::PITCH_OFFSET, 0.75f);
    EXPECT_NEAR(rig->getParameterValue(ParamIndex::PITCH_OFFSET), 48.0f, 1e-3f);
}

TEST(StateManager, ValueTextsGoThroughTheTableFunctions)
{
    StateRig rig;
    // The expected answers come from the table's own functions, so a text need not make sense for
    // a parameter; what counts is that both routes agree on it.
    const juce::String texts[] = {"50.00 %", "On ", "on", "12.5 %", "0.5 ", "abc", "nan", "-7.25 "};
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        const auto index = static_cast<ParameterIndex>(i);
        if (auto* parameter = rig->getParameter(index))
        {
            for (float normalized : {0.0f, 0.37f, 1.0f})
            {
                // getText takes a normalised value but the table function a plain one, so the
                // value is converted first.
                const float plain = parameter->convertFrom0to1(normalized);
                for (int length : {0, 3, 100})
                    EXPECT_EQ(parameter->getText(normalized, length), parameterValueToText(spec, plain, length))
                        << spec.name;
            }
            // Here the conversion runs the other way: the table function returns a plain value and
            // getValueForText a normalised one.
            for (const auto& text : texts)
                EXPECT_FLOAT_EQ(parameter->getValueForText(text),
                                parameter->convertTo0to1(parameterTextToValue(spec, text)))
                    << spec.name << " '" << text << "'";
        }
        // Placed after the branch so that internal parameters, which have no JUCE object, are
        // covered too. The expected text uses the value read back, since snapping may have moved
        // it.
        rig->setParameterValueNormalized(index, 0.37f);
        EXPECT_EQ(rig->getParameterText(index, 100), parameterValueToText(spec, rig->getParameterValue(index), 100))
            << spec.name;
    }
}

TEST(StateManager, GesturesReachOnlyHostParameters)
{
    StateRig rig;
    int begins = 0, ends = 0;
    // Watches the processor, to which JUCE reports the gestures of its parameters. The two change
    // callbacks are pure virtual in JUCE, so they need bodies even though they do nothing here.
    struct Watch : juce::AudioProcessorListener
    {
        int& begins;
        int& ends;
        Watch(int& b, int& e) : begins(b), ends(e) {}
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    } watch{begins, ends};
    rig.processor.addListener(&watch);

    // The internal parameter goes first, while both counters are still 0, so a single sum shows
    // that nothing reached the host.
    rig->beginParameterGesture(ParamIndex::UI_SCALE);
    rig->endParameterGesture(ParamIndex::UI_SCALE);
    EXPECT_EQ(begins + ends, 0);
    rig->beginParameterGesture(ParamIndex::CUTOFF);
    rig->endParameterGesture(ParamIndex::CUTOFF);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // The watch is destroyed before the rig, so the processor must let go of it first.
    rig.processor.removeListener(&watch);
}

TEST(StateManager, EditsOfTheSoundMarkThePresetModified)
{
    StateRig rig;
    EXPECT_FALSE(rig->isPresetModified());

    rig->setParameterValue(ParamIndex::UI_SCALE, 1.5f); // window size, not sound
    rig->setParameterValue(ParamIndex::PLUGIN_VERSION, 3.0f);
    // Only a real change counts as an edit; this set leaves the default of 100 where it was.
    rig->setParameterValue(ParamIndex::CUTOFF, 100.0f); // already the value
    EXPECT_FALSE(rig->isPresetModified());
    EXPECT_EQ(rig->getPresetName(), "new sound");

    rig->setParameterValue(ParamIndex::CUTOFF, 20.0f);
    EXPECT_TRUE(rig->isPresetModified());
    EXPECT_EQ(rig->getPresetName(), "new sound*");

    // Clears the mark, so the reset below starts from an unmodified preset and would show if it
    // set the mark by itself.
    rig->initPreset();
    EXPECT_EQ(rig->getPresetName(), "new sound");
    rig->resetParameter(ParamIndex::CUTOFF); // default already
    EXPECT_FALSE(rig->isPresetModified());
    // The normalised setter counts as an edit just like the plain one.
    rig->setParameterValueNormalized(ParamIndex::RESONANCE, 0.5f);
    EXPECT_TRUE(rig->isPresetModified());

    // Host automation arrives directly on the parameter and is not an edit of the preset.
    rig->initPreset();
    // Going straight to the JUCE parameter bypasses the manager's setters, which is what separates
    // automation from an edit here.
    rig->getParameter(ParamIndex::RESONANCE)->setValueNotifyingHost(0.9f);
    EXPECT_FALSE(rig->isPresetModified());
}

TEST(StateManager, InitPresetRestoresEveryDefaultButKeepsTheInterfaceScale)
{
    StateRig rig;
    setAllHostParametersTo(*rig, 0.61f);
    rig->setParameterValue(ParamIndex::UI_SCALE, 2.0f);
    // Also internal, yet it goes back to its default of 0 like the host parameters; the scale is
    // the one value the loop below exempts.
    rig->setParameterValue(ParamIndex::PLUGIN_VERSION, 7.0f);
    rig->setPresetName("pad");

    rig->initPreset();
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (i != ParamIndex::UI_SCALE)
            EXPECT_FLOAT_EQ(rig->getParameterValue(static_cast<ParameterIndex>(i)), PARAMETER_SPECS[i].defaultValue)
                << PARAMETER_SPECS[i].name;
    // The open window keeps its size, so the stored scale must keep matching it.
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 2.0f);
    // The state tree is checked as well as the running value, because a save writes what the tree
    // holds.
    EXPECT_EQ(static_cast<float>(rig->getState().getChildWithName(StateTree::PROPERTIES).getProperty("uiscale")), 2.0f);
    EXPECT_EQ(rig->getPresetName(), "new sound");
}
} // namespace
