#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

// Counts the units created in the process; each unit's noise seed comes from it.
extern std::atomic<uint64_t> distortionSeedCounter;

struct DcBlocker
{
    float lastInput = 0.0f;
    float lastOutput = 0.0f;

    float process(float x) noexcept
    {
        const float y = x - lastInput + 0.9997f * lastOutput;
        lastInput = x;
        lastOutput = y;
        return y;
    }
};

struct LevelFollower
{
    float sampleRate = 44100.0f;
    float state = 0.0f;

    float process(float x, float riseTime, float fallTime) noexcept;

    // The exponentials depend only on their arguments, which rarely change between samples.
    float riseArgument = std::numeric_limits<float>::quiet_NaN();
    float riseCoefficient = 0.0f;
    float fallArgument = std::numeric_limits<float>::quiet_NaN();
    float fallCoefficient = 0.0f;
    // The rate and the times behind riseArgument and fallArgument; the fall time's memo holds only with the
    // rate's (NaN: none).
    float timesRate = std::numeric_limits<float>::quiet_NaN();
    float memoRiseTime = std::numeric_limits<float>::quiet_NaN();
    float memoFallTime = std::numeric_limits<float>::quiet_NaN();
};

// Saturation that drives negative half-waves harder; drive 0 leaves the factor at exactly 1.
float shapeSample(float x, float drive) noexcept;

struct DistortionHighPass
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
};

struct DistortionUnit
{
    DcBlocker shaperBlockers[3];
    DistortionHighPass highPass;
    LevelFollower levelFollower;
    uint32_t noiseState[4] = {};
    float pinkState[7] = {};
    LevelFollower floorFollower;
    DcBlocker floorBlocker;

    DistortionUnit() noexcept;

    void prepare(float sampleRate) noexcept;
    float process(float input, float amount) noexcept;

    // Derives the four noise words from a seed (chained 32-bit SplitMix outputs).
    static void seedNoise(uint32_t (&state)[4], uint64_t seed) noexcept;
    float nextWhiteNoise() noexcept;

private:
    void resetState() noexcept;
};
