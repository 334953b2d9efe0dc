/*
 * Checks how parameters are randomised by comparing the state manager with a separate replay of
 * the rule arithmetic. Both sides start from the same seed, so they agree only while they take the
 * same number of draws in the same order. Other tests pin the draw count itself, the internal
 * values that must stay put, the gestures the host hears, the limits on odd anchors and the
 * modified mark.
 */
#include "tests/support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The rule's documented arithmetic, replayed on a separate generator.
struct Replay
{
    juce::Random random;
    explicit Replay(juce::int64 seed) : random(seed) {}

    // The normalised value a rule should produce, or a negative number when it is skipped.
    float apply(const RandomizeRule& rule)
    {
        // A draw lies below 1, so a probability of 1 is not skipped, while 0 is skipped unless the
        // draw is exactly 0.
        if (random.nextFloat() > rule.probability)
            return -1.0f;
        // Two separate statements fix the order of the draws; inside one expression the compiler
        // could choose it.
        const float r2 = random.nextFloat();
        const float r3 = random.nextFloat();
        // The weight m moves the result between the anchor and the plain draw r2. Exponent 0 gives
        // m = 1 and drops the anchor; a large exponent pulls m towards 0 and the result towards
        // the anchor. With r3 0.5, exponent 1, anchor 0.2 and r2 0.6, m is 0.5 and the result is
        // 0.5 * 0.2 + 0.6 * 0.5 = 0.4.
        const float m = std::pow(1.0f - r3, rule.exponent);
        return juce::jlimit(0.0f, 1.0f, (1.0f - m) * rule.anchor + r2 * m);
    }
};

float plainFor(ParameterIndex index, float normalized)
{
    const auto& range = PARAMETER_SPECS[index].range;
    // Snapping matters for stepped parameters, where a value between two steps would not match
    // what the parameter reports.
    return range.snapToLegalValue(range.convertFrom0to1(normalized));
}

class GestureCounter : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0, values = 0;
};

TEST(Randomize, MatchesAnIndependentReplayOfTheRulesWithTheSameSeed)
{
    const RandomizeRule rules[] = {
        {ParamIndex::MOD_COARSE, 1.0f, 0.2f, 1.0f, false},  {ParamIndex::MOD_FINE, 0.5f, 0.0f, 0.0f, true},
        {ParamIndex::MOD_LEVEL, 0.7f, 0.4f, 3.0f, false},   {ParamIndex::MOD_FBK, 0.3f, 0.1f, 2.0f, true},
        {ParamIndex::MOD_RESET, 0.5f, 1.0f, 1.0f, false},   {ParamIndex::ATK_MOD, 0.9f, 0.05f, 8.0f, true},
        {ParamIndex::UI_SCALE, 1.0f, 0.5f, 1.0f, false},    {ParamIndex::SUS_MOD, 0.6f, 0.9f, 0.5f, false},
        {ParamIndex::VOICE_COUNT, 1.0f, 0.5f, 2.0f, false}, {ParamIndex::CUTOFF, 0.0f, 0.5f, 1.0f, true},
    };
    for (juce::int64 seed : {1, 77, 123456789})
    {
        StateRig rig;
        setAllHostParametersTo(*rig, 0.5f);
        rig->getRandom().setSeed(seed);
        Replay replay(seed);
        // The generators are not seeded again between rounds, so one draw too many or too few
        // would throw off the rules that follow.
        for (int round = 0; round < 20; ++round)
        {
            for (const auto& rule : rules)
            {
                const auto index = static_cast<ParameterIndex>(rule.parameterIndex);
                const float before = rig->getParameterValue(index);
                rig->randomizeParameter(rule);
                // Replayed for internal parameters as well: their value stays, but their draws
                // still count.
                const float t = replay.apply(rule);
                float expected = before;
                // The internal check comes first, since such a parameter ignores even a reset.
                if (!PARAMETER_SPECS[index].isHostParameter)
                    expected = before;
                else if (t >= 0.0f)
                    expected = plainFor(index, t);
                else if (rule.resetWhenSkipped)
                    expected = PARAMETER_SPECS[index].defaultValue;
                EXPECT_NEAR(rig->getParameterValue(index), expected, 1e-4f * (1.0f + std::abs(expected)))
                    << "seed " << seed << " round " << round << " " << PARAMETER_SPECS[index].name;
            }
        }
    }
}

TEST(Randomize, TakesOneDrawWhenSkippedAndThreeOtherwiseAlsoForInternalValues)
{
    struct Case
    {
        const char* what;
        RandomizeRule rule;
        int draws;
    };
    // A probability of -1 can never be met; 1 always is (a draw lies below 1).
    const Case cases[] = {
        {"skipped", {ParamIndex::CUTOFF, -1.0f, 0.5f, 1.0f, false}, 1},
        {"skipped with reset", {ParamIndex::CUTOFF, -1.0f, 0.5f, 1.0f, true}, 1},
        {"randomised", {ParamIndex::CUTOFF, 1.0f, 0.5f, 1.0f, false}, 3},
        {"interface scale randomised", {ParamIndex::UI_SCALE, 1.0f, 0.5f, 1.0f, false}, 3},
        {"version skipped", {ParamIndex::PLUGIN_VERSION, -1.0f, 0.5f, 1.0f, true}, 1},
        {"version randomised", {ParamIndex::PLUGIN_VERSION, 1.0f, 0.5f, 1.0f, false}, 3},
    };
    for (const auto& c : cases)
    {
        StateRig rig;
        // Seeded after the rig is built, so draws taken during construction cannot matter.
        rig->getRandom().setSeed(99);
        juce::Random replay(99);
        rig->randomizeParameter(c.rule);
        for (int i = 0; i < c.draws; ++i)
            replay.nextFloat();
        // The next numbers match only if both generators have advanced equally far, so this checks
        // the count without looking inside the rule code.
        EXPECT_EQ(rig->getRandom().nextInt(), replay.nextInt()) << c.what;
    }
}

TEST(Randomize, InternalValuesNeverChange)
{
    StateRig rig;
    // Exponent 0 makes the rule produce the plain draw, so 50 rounds would almost surely move a
    // value that was not protected.
    for (auto index : {ParamIndex::UI_SCALE, ParamIndex::PLUGIN_VERSION})
        for (int i = 0; i < 50; ++i)
            rig->randomizeParameter({index, 1.0f, 0.9f, 0.0f, true});
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 1.0f);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::PLUGIN_VERSION), 0.0f);
}

TEST(Randomize, EachRandomisedValueAndEachResetOfASkippedRuleIsOneGesture)
{
    StateRig rig;
    auto* parameter = rig->getParameter(ParamIndex::MOD_LEVEL);
    GestureCounter counter;
    parameter->addListener(&counter);

    rig->randomizeParameter({ParamIndex::MOD_LEVEL, 1.0f, 0.5f, 1.0f, false});
    EXPECT_EQ(counter.begins, 1);
    EXPECT_EQ(counter.values, 1);
    EXPECT_EQ(counter.ends, 1);

    // Moves the value off its default of 0, so the reset below has something to change.
    rig->setParameterValue(ParamIndex::MOD_LEVEL, 70.0f);
    // Drops the counts caused by the line above. The listener stays registered, because the object
    // keeps its address.
    counter = {};
    rig->randomizeParameter({ParamIndex::MOD_LEVEL, -1.0f, 0.5f, 1.0f, true});
    // The reset to the default comes from a press on the side bar: the host hears it in a gesture.
    EXPECT_EQ(counter.begins, 1);
    EXPECT_EQ(counter.values, 1);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::MOD_LEVEL), 0.0f);
    // The counter is destroyed before the rig, so it has to be taken off the parameter first.
    parameter->removeListener(&counter);
}

TEST(Randomize, ValuesReachTheHostInsideTheUnitRangeAndNeverAsNaN)
{
    struct Case
    {
        const char* what;
        float anchor;
        float exponent;
        float expectedNormalized; // negative: unchanged
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Exponent 1000 brings m close to 0: with r3 at 0.01 it is about 0.00004. The result is then
    // nearly 5 or -5 and is limited to 1 or 0. A NaN anchor passes through such a limit, so that
    // value must be dropped and the 40 kept.
    const Case cases[] = {
        {"anchor above range", 5.0f, 1000.0f, 1.0f},
        {"anchor below range", -5.0f, 1000.0f, 0.0f},
        {"anchor not a number", nan, 1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        StateRig rig;
        rig->setParameterValue(ParamIndex::CUTOFF, 40.0f);
        auto* parameter = rig->getParameter(ParamIndex::CUTOFF);
        rig->randomizeParameter({ParamIndex::CUTOFF, 1.0f, c.anchor, c.exponent, false});
        const float value = parameter->getValue();
        // Comparisons with NaN are false, so this line fails on NaN too.
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << c.what;
        if (c.expectedNormalized < 0.0f)
            EXPECT_FLOAT_EQ(rig->getParameterValue(ParamIndex::CUTOFF), 40.0f) << c.what;
        else
            EXPECT_NEAR(value, c.expectedNormalized, 1e-3f) << c.what;
    }
}

TEST(Randomize, RandomisingMarksThePresetModified)
{
    StateRig rig;
    rig->randomizeParameter({ParamIndex::CUTOFF, 1.0f, 0.5f, 0.0f, false});
    EXPECT_TRUE(rig->isPresetModified());
}
} // namespace
