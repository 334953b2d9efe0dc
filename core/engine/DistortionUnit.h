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

// std::tanh gives exactly +1 for every float from here on, and -1 for their negatives (the engine's tests check
// every float from here to 22, past which glibc's tanhf returns 1 without computing).
constexpr float TANH_IS_ONE_FROM = 9.25f;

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

    // True when the last two calls took +0 with this amount and returned the same zero, the noise could not have
    // changed them, and the second ended in the state that the first began in (tiny values that the flushing of
    // denormals keeps from decaying can alternate in sign): every further call with +0 and this amount would do
    // the same again, so advanceNoise can stand in for it.
    bool restsAt(float amount) const noexcept;
    // The zero that those calls return.
    float restingResult() const noexcept;
    // What that many calls at rest change: the noise generator, the pink-noise filter and, for an odd count, the
    // alternating state.
    void advanceNoise(int samples) noexcept;
    // advanceNoise for both units of the engine, with AVX2 if allowed (the caller knows that the processor has it).
    static void advanceNoiseOfBoth(DistortionUnit& a, DistortionUnit& b, int samples, bool avx2) noexcept;

private:
    // Everything process reads and writes apart from the noise and the coefficients' memos.
    struct ShapingState
    {
        DcBlocker shaperBlockers[3];
        float highPass[2];
        float level;
        float floorLevel;
        DcBlocker floorBlocker;
    };
    ShapingState shapingState() const noexcept;
    static_assert(sizeof(ShapingState) == 12 * sizeof(float), "compared as bytes: no padding");

    void setShapingState(const ShapingState& state) noexcept;
    void passRestingCalls(int samples) noexcept;

    float blendAmount = std::numeric_limits<float>::quiet_NaN();
    float blend = 0.0f;
    float outputDivisor = 1.0f;

    bool resting = false;
    bool lastCallQuiet = false;
    float lastAmount = 0.0f;
    float lastResult = 0.0f;
    ShapingState stateBeforeLastCall{};

    void advancePink(float white) noexcept;
    void resetState() noexcept;
};
