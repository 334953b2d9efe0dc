/*
 * Tests DistortionUnit through process() and through its noise, filter and follower state, and
 * compares shapeSample on its own with a written-out formula. Tests that call process() take their
 * unit from preparedUnit(), so state from one amount or test does not reach the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/engine/DistortionUnit.h"

namespace
{
DistortionUnit preparedUnit()
{
    DistortionUnit u;
    u.prepare(48000.0f);
    return u;
}

// Share of the shaped signal in the output: 0 at amount 0, about 0.91 at 0.2 and 1 at amount 1.
float blend(float amount)
{
    return 1.95f * amount / (0.050000012f + 1.9f * std::fabs(amount));
}
} // namespace

TEST(DistortionUnit, EachUnitIsSeededFromTheProcessWideCount)
{
    DistortionUnit a;
    // Read between the two constructions, so it is the count that seeded a, while b got the next
    // one.
    const uint64_t n = distortionSeedCounter.load();
    DistortionUnit b;
    uint32_t expectedA[4];
    uint32_t expectedB[4];
    DistortionUnit::seedNoise(expectedA, n * 1000000ull);
    DistortionUnit::seedNoise(expectedB, (n + 1) * 1000000ull);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a.noiseState[i], expectedA[i]);
        EXPECT_EQ(b.noiseState[i], expectedB[i]);
    }
    EXPECT_NE(a.noiseState[0], b.noiseState[0]);

    // Each word is the 32-bit SplitMix output of the previous word, not of the running 64-bit sum.
    uint32_t chained[4];
    DistortionUnit::seedNoise(chained, 1000000ull);
    uint32_t second[4];
    DistortionUnit::seedNoise(second, chained[0]);
    EXPECT_EQ(chained[1], second[0]);

    // The first white sample comes from q0 + q3 of the seeded state.
    const uint32_t r = a.noiseState[0] + a.noiseState[3];
    // The top 24 bits times 2^-23 give 0 to just under 2, and the subtraction centres that on 0: r
    // = 0x80000000 gives exactly 0.
    EXPECT_EQ(a.nextWhiteNoise(), static_cast<float>(r >> 8) * 1.1920929e-07f - 1.0f);
}

TEST(DistortionUnit, SilenceInGivesExactSilenceOut)
{
    for (float amount : {0.0f, 0.001f, 0.3f, 1.0f})
    {
        DistortionUnit u = preparedUnit();
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(u.process(0.0f, amount), 0.0f) << amount;
    }
}

TEST(DistortionUnit, AmountZeroPassesTheInputAndOutputStaysBounded)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> input(-3.0f, 3.0f);
    for (float amount : {0.0f, 0.01f, 0.2f, 0.7f, 1.0f})
    {
        DistortionUnit u = preparedUnit();
        const float b = blend(amount);
        for (int i = 0; i < 20000; ++i)
        {
            const float x = input(rng);
            const float y = u.process(x, amount);
            if (amount == 0.0f)
                ASSERT_EQ(y, x);
            // The shaped part stays within 1 and carries weight b, the dry part carries the rest,
            // and the sum is divided by 3 x amount + 1. At amount 1 the limit is thus about 0.25
            // whatever the input.
            ASSERT_LE(std::fabs(y), (b + (1.0f - b) * std::fabs(x)) / (3.0f * amount + 1.0f) + 1e-6f) << amount;
        }
    }
}

TEST(DistortionUnit, ShapingAtDriveZeroIsPlainTanhEvenForVeryNegativeInputs)
{
    for (float x : {1.0f, 0.0f, -1.0f, -4.0f, -5.0f, -10.0f, -88.0f, -100.0f, -1e30f})
        EXPECT_EQ(shapeSample(x, 0.0f), std::tanh(x)) << x;
    for (float drive : {0.5f, 1.0f, 9.0f})
        for (float x : {-5.0f, -100.0f})
            EXPECT_EQ(shapeSample(x, drive), -1.0f) << drive << " " << x;
}

TEST(DistortionUnit, TanhIsExactlyOneWhereTheShaperStopsComputingIt)
{
    // The shaper returns +-1 without the exponentials from this point on; tanh must agree for every float.
    int wrong = 0;
    for (float z = TANH_IS_ONE_FROM; z <= 22.0f; z = std::nextafter(z, 100.0f))
        wrong += std::tanh(z) != 1.0f || std::tanh(-z) != -1.0f ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    // Above 22 the values are only sampled, each 1.5 times the last, until the product overflows
    // to infinity and ends the loop.
    for (float z = 22.0f; std::isfinite(z); z *= 1.5f)
        ASSERT_TRUE(std::tanh(z) == 1.0f && std::tanh(-z) == -1.0f) << z;
    EXPECT_EQ(std::tanh(INFINITY), 1.0f);
    EXPECT_EQ(std::tanh(-INFINITY), -1.0f);
}

TEST(DistortionUnit, ShapingEqualsItsFormulaAroundTheSaturationPoint)
{
    // The formula in full: tanh(factor x max(drive, 1) x x), factor = d cosh(min(exp(-x), 88)) + 1 - d.
    auto formula = [](float x, float drive)
    {
        const float d = std::min(drive, 1.0f);
        // Without the cap at 88, x = -10 gives cosh(22026), which is infinite, and at d = 0 the
        // product 0 x infinity would be NaN.
        const float factor = d * std::cosh(std::min(std::exp(-x), 88.0f)) + (1.0f - d);
        return std::tanh(factor * std::max(drive, 1.0f) * x);
    };
    for (float drive : {0.0f, 0.5f, 0.999f, 1.0f, 1.5f, 8.0f, 9.0f})
    {
        // The step is 1/256, which a float holds exactly, so x gathers no rounding error; y adds
        // the neighbouring float.
        for (float x = -12.0f; x <= 12.0f; x += 0.00390625f)
        {
            const float y = std::nextafter(x, 100.0f);
            ASSERT_EQ(shapeSample(x, drive), formula(x, drive)) << drive << " " << x;
            ASSERT_EQ(shapeSample(y, drive), formula(y, drive)) << drive << " " << y;
        }
        for (float x : {INFINITY, -INFINITY, 1e30f, -1e30f})
            EXPECT_EQ(shapeSample(x, drive), formula(x, drive)) << drive << " " << x;
        EXPECT_TRUE(std::isnan(shapeSample(NAN, drive)));
    }
}

TEST(DistortionUnit, VeryNegativeInputAtAmountZeroDoesNotPoisonTheState)
{
    // Stages 2 and 3 run at drive 0; cosh(e^10) overflows in single precision.
    DistortionUnit u = preparedUnit();
    EXPECT_EQ(u.process(-10.0f, 0.0f), -10.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(u.process(0.25f, 0.0f), 0.25f);
    float y = 0.0f;
    // At amount 0 the output is the input, so a NaN in the state could stay hidden; raising the
    // amount brings it out.
    for (int i = 0; i < 100; ++i)
        y = u.process(0.25f, 0.5f);
    EXPECT_TRUE(std::isfinite(y));
}

TEST(DistortionUnit, NonFiniteStateResetsToSilence)
{
    DistortionUnit u = preparedUnit();
    for (int i = 0; i < 100; ++i)
        u.process(0.5f, 0.8f);
    EXPECT_EQ(u.process(std::numeric_limits<float>::quiet_NaN(), 0.8f), 0.0f);
    EXPECT_EQ(u.process(std::numeric_limits<float>::infinity(), 0.8f), 0.0f);
    EXPECT_EQ(u.highPass.ic1eq, 0.0f);
    EXPECT_EQ(u.levelFollower.state, 0.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(std::isfinite(u.process(0.5f, 0.8f)));
    // A finite value times 0 is 0, while NaN or infinity times 0 is NaN, which equals nothing.
    EXPECT_EQ(u.process(0.0f, 0.8f) * 0.0f, 0.0f);
}
