/*
 * Checks the sine oscillator from the bottom up: float-to-integer truncation, the sine table and
 * its interpolated reads, the step from a frequency to a phase increment, and the operator built
 * on these. Phases are unsigned 32-bit numbers in which 2^32 is one cycle, so they wrap by
 * themselves, and Q24 values hold 1.0 as 2^24. Expected operator outputs are mostly worked out
 * again from the table and compared exactly, so even a change in rounding shows up as a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/engine/FloatToInt.h"
#include "core/engine/Operator.h"
#include "core/engine/SineTables.h"

TEST(FloatToInt, TruncatesTowardZeroAndGivesMostNegativeOutOfRange)
{
    struct Case
    {
        float x;
        int32_t i32;
        int64_t i64;
    };
    const int32_t min32 = std::numeric_limits<int32_t>::min();
    const int64_t min64 = std::numeric_limits<int64_t>::min();
    // Near 2^31 floats are far apart: 2147483520 is the last one below it, and -2147483904 the
    // first one below -2^31. These rows sit right at the edge, where the 32-bit result becomes the
    // minimum while the 64-bit one is still exact.
    const Case cases[] = {
        {1.9f, 1, 1},
        {-1.9f, -1, -1},
        {2147483520.0f, 2147483520, 2147483520},
        {2147483648.0f, min32, 2147483648ll},
        {-2147483648.0f, min32, -2147483648ll},
        {-2147483904.0f, min32, -2147483904ll},
        {1e30f, min32, min64},
        {std::numeric_limits<float>::infinity(), min32, min64},
        {-std::numeric_limits<float>::infinity(), min32, min64},
        {std::numeric_limits<float>::quiet_NaN(), min32, min64},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(truncToInt32(c.x), c.i32) << c.x;
        EXPECT_EQ(truncToInt64(c.x), c.i64) << c.x;
    }
}

TEST(SineTables, EntriesSpanOneCycleAtFullScale)
{
    EXPECT_EQ(SINE_TABLE_Q24[0], 0);
    EXPECT_EQ(SINE_TABLE_Q24[256], 16777216);
    EXPECT_EQ(SINE_TABLE_Q24[768], -16777216);
    EXPECT_FLOAT_EQ(SINE_TABLE[256], 1.0f);
    for (int i = 0; i < 1024; ++i)
    {
        // 0.0061359233 is 2 pi / 1024, one table step in radians. The comparison is exact, so the
        // table must match this float computation to the last bit.
        const float s = std::sin(static_cast<float>(i) * 0.0061359233f);
        ASSERT_EQ(SINE_TABLE[i], s) << i;
        ASSERT_EQ(SINE_TABLE_Q24[i], static_cast<int32_t>(s * 16777216.0f)) << i;
    }
}

TEST(SineTables, InterpolatedReadsHitTableValuesAndRoundHalfwayDown)
{
    struct Case
    {
        uint32_t phase;
        int32_t expected;
    };
    const int32_t a = SINE_TABLE_Q24[1];
    const int32_t b = SINE_TABLE_Q24[2];
    // Halfway between entries 1 and 2: the average, rounded toward minus infinity.
    const int32_t half = a + static_cast<int32_t>(std::floor((b - a) / 2.0));
    // The sine falls between these entries, so d - c is negative, where rounding down and
    // truncating toward zero differ for odd differences.
    const int32_t c = SINE_TABLE_Q24[600];
    const int32_t d = SINE_TABLE_Q24[601];
    // The top 10 bits of a phase pick the entry and the low 22 are the fraction: 1u << 30 is entry
    // 256 exactly, and adding 1u << 21 moves half an entry on.
    const Case cases[] = {
        {0u, 0},
        {1u << 30, 16777216},
        {3u << 30, -16777216},
        {(1u << 22) + (1u << 21), half},
        {(600u << 22) + (1u << 21), c + static_cast<int32_t>(std::floor((d - c) / 2.0))},
        {1023u << 22, SINE_TABLE_Q24[1023]},
    };
    for (const Case& k : cases)
        EXPECT_EQ(readSineQ24(k.phase), k.expected) << k.phase;

    EXPECT_EQ(readSine(1u << 30), 1.0f);
    EXPECT_EQ(readSine(3u << 30), SINE_TABLE[768]);
    // The last entry interpolates toward entry 0.
    const uint32_t wrapPhase = (1023u << 22) + (1u << 21);
    EXPECT_FLOAT_EQ(readSine(wrapPhase), SINE_TABLE[1023] * 0.5f);
}

TEST(PhaseIncrement, WrapsAboveTheSampleRateAndNegativeFrequenciesGiveHighIncrements)
{
    const float scale = makePhaseScale(48000.0f);
    EXPECT_EQ(phaseIncrement(1.25f * 48000.0f, scale), phaseIncrement(0.25f * 48000.0f, scale));
    // -100 Hz at 48000 is about -8.9 million phase units, which wraps to just under 2^32.
    EXPECT_GE(phaseIncrement(-100.0f, scale), 0x80000000u);
    EXPECT_EQ(phaseIncrement(12000.0f, scale), 1u << 30);
}

namespace
{
// Operator with phase scale 1, so the frequency is the increment itself.
float firstOutput(float increment, float offset = 0.0f, float feedback = 0.0f)
{
    Operator op;
    op.phaseScale = 1.0f;
    return op.process(increment, offset, feedback);
}
} // namespace

TEST(Operator, AdvancesBeforeReadingAndAppliesTheOffsetInCycles)
{
    const float inc = 4194304.0f * 10.0f; // ten table steps
    // Entry 10 and not entry 0, because the phase moves before the read. The factor 5.9604645e-08
    // is 2^-24 and turns Q24 into a float.
    EXPECT_EQ(firstOutput(inc), static_cast<float>(SINE_TABLE_Q24[10]) * 5.9604645e-08f);
    EXPECT_EQ(firstOutput(0.0f, 0.25f), 1.0f);
    EXPECT_EQ(firstOutput(inc, 1.0f), firstOutput(inc, 0.0f));
    EXPECT_EQ(firstOutput(0.0f, 0.75f), -1.0f);
}

TEST(Operator, FadesNearNyquistAndIsSilentAtOrAboveIt)
{
    struct Case
    {
        float increment; // exactly representable increments around the band
        uint64_t gain;   // 2^24 = full level
    };
    // The level falls linearly from 0x7D000000 to 0x80000000, half the sample rate. 0x7E800000 is
    // midway and gives 2^23; 0x7FFFFF80 is 128 short of the end and gives 128 / 3, rounded to 43.
    const Case cases[] = {
        {static_cast<float>(0x7CFFFF80u), 1ull << 24}, {static_cast<float>(0x7D000000u), 1ull << 24},
        {static_cast<float>(0x7E800000u), 1ull << 23}, {static_cast<float>(0x7FFFFF80u), 43ull},
        {static_cast<float>(0x80000000u), 0ull},       {-1000.0f, 0ull},
    };
    for (const Case& c : cases)
    {
        const int64_t inc = truncToInt64(c.increment);
        // From phase 0 the wrapped increment is also the read position. The product with the gain
        // needs 64 bits, as both factors reach 2^24.
        const int32_t v = readSineQ24(static_cast<uint32_t>(static_cast<uint64_t>(inc)));
        const float expected =
            static_cast<float>((static_cast<int64_t>(v) * static_cast<int64_t>(c.gain)) >> 24) * 5.9604645e-08f;
        EXPECT_EQ(firstOutput(c.increment), expected) << c.increment;
    }
}

TEST(Operator, SilentAndStillRunningWhenItsFrequencyWouldWrapPastTheSampleRate)
{
    // 1.25 x the rate used to wrap to a loud 0.25 x the rate.
    Operator wrapped;
    wrapped.phaseScale = makePhaseScale(48000.0f);
    Operator reference = wrapped;
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(wrapped.process(60000.0f, 0.0f, 0.5f), 0.0f);
        // A quarter cycle per sample, the same step as 1.25 cycles once wrapped. Equal histories
        // show that the fade acts on the output only, not on what is fed back.
        reference.process(12000.0f, 0.0f, 0.5f);
        ASSERT_EQ(wrapped.phase, reference.phase);
        ASSERT_EQ(wrapped.feedbackHistory, reference.feedbackHistory);
    }
}

TEST(Operator, FeedbackAveragesTheLastOutputsAndOverflowsToTheMostNegativeFactor)
{
    Operator op;
    op.phaseScale = 1.0f;
    op.process(static_cast<float>(1u << 28), 0.0f, 0.0f); // reads a value at 1/16 cycle
    const int32_t v1 = readSineQ24(1u << 28);
    // The history starts at 0, so its average with the first output is half of that output.
    EXPECT_EQ(op.feedbackHistory, v1 >> 1);

    // feedback x 2^24 beyond 32 bits: the factor is -2^31, not a saturated value.
    const int32_t history = op.feedbackHistory;
    const uint32_t phaseBefore = op.phase;
    const float out = op.process(0.0f, 0.0f, 1000.0f);
    const int32_t term =
        static_cast<int32_t>((static_cast<int64_t>(std::numeric_limits<int32_t>::min()) * history) >> 24);
    // The factor -2^31 shifted by 24 makes the term -128 times the history. Multiplying by 256
    // scales Q24 to phase units, so 1.0 becomes one whole cycle, and unsigned arithmetic lets it
    // wrap.
    const uint32_t readPhase = phaseBefore + static_cast<uint32_t>(term) * 256u;
    EXPECT_EQ(out, static_cast<float>(readSineQ24(readPhase)) * 5.9604645e-08f);
}
