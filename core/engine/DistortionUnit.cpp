#include "core/engine/DistortionUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "core/engine/EngineTypes.h"
#include "core/engine/FloatToInt.h"

std::atomic<uint64_t> distortionSeedCounter{0};

namespace
{
// cosh stays finite in single precision up to about 89.4; capping its argument here keeps the factor finite
// (and exactly 1 at drive 0) for very negative inputs, where the shaped result is already -1.
constexpr float COSH_ARGUMENT_LIMIT = 88.0f;

bool isFinite(float x) noexcept
{
    return std::isfinite(x);
}

} // namespace

float LevelFollower::process(float x, float riseTime, float fallTime) noexcept
{
    // The arguments depend only on the rate and the times, which stay put: compared as bits (a zero's sign
    // decides the sign of the infinity a zero time gives), a repeat skips the divisions.
    if (!(sameBits(sampleRate, timesRate) && sameBits(riseTime, memoRiseTime)))
    {
        timesRate = sampleRate;
        memoRiseTime = riseTime;
        memoFallTime = std::numeric_limits<float>::quiet_NaN();
        const float riseArg = -0.5f / (sampleRate * riseTime);
        if (riseArg != riseArgument)
        {
            riseArgument = riseArg;
            riseCoefficient = std::exp(riseArg);
        }
    }
    float fall = 0.0f;
    if (fallTime > 0.0f)
    {
        if (!sameBits(fallTime, memoFallTime))
        {
            memoFallTime = fallTime;
            const float fallArg = -0.5f / (sampleRate * fallTime);
            if (fallArg != fallArgument)
            {
                fallArgument = fallArg;
                fallCoefficient = std::exp(fallArg);
            }
        }
        fall = fallCoefficient;
    }
    const float coefficient = state < x ? riseCoefficient : fall;
    state = (state - x) * coefficient + x;
    return state;
}

float shapeSample(float x, float drive) noexcept
{
    const float d = std::min(drive, 1.0f);
    // At full drive the factor is a cosh, at least 1, so the argument of tanh is at least m x in size: from
    // where tanh gives exactly +-1 on, the exponentials cannot change the result.
    if (d == 1.0f && std::fabs(std::max(drive, 1.0f) * x) >= TANH_IS_ONE_FROM)
        return x > 0.0f ? 1.0f : -1.0f;
    const float coshArgument = std::min(std::exp(-x), COSH_ARGUMENT_LIMIT);
    const float factor = d * std::cosh(coshArgument) + (1.0f - d);
    const float z = factor * std::max(drive, 1.0f) * x;
    if (std::fabs(z) >= TANH_IS_ONE_FROM)
        return z > 0.0f ? 1.0f : -1.0f;
    return std::tanh(z);
}

DistortionUnit::DistortionUnit() noexcept
{
    const uint64_t n = distortionSeedCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    const double seed = static_cast<double>(n) * 1000000.0;
    seedNoise(noiseState, static_cast<uint64_t>(seed));
}

void DistortionUnit::seedNoise(uint32_t (&state)[4], uint64_t seed) noexcept
{
    uint64_t a = seed;
    for (uint32_t& word : state)
    {
        a += 0x9E3779B97F4A7C15ull;
        uint64_t z = (a ^ (a >> 33)) * 0x62A9D9ED799705F5ull;
        z = (z ^ (z >> 28)) * 0xCB24D0A5C88C35B3ull;
        word = static_cast<uint32_t>(z >> 32);
        a = word;
    }
}

void DistortionUnit::prepare(float sampleRate) noexcept
{
    resting = false;
    lastCallQuiet = false;
    levelFollower.sampleRate = sampleRate;
    floorFollower.sampleRate = sampleRate;
    const float g = fastTan(1080.0f / sampleRate);
    const float k = 0.5f;
    highPass.a1 = 1.0f / ((g + k) * g + 1.0f);
    highPass.a2 = highPass.a1 * g;
    highPass.a3 = highPass.a2 * g;
}

float DistortionUnit::nextWhiteNoise() noexcept
{
    uint32_t* q = noiseState;
    const uint32_t r = q[0] + q[3];
    const uint32_t u = q[1] << 9;
    q[2] ^= q[0];
    q[3] ^= q[1];
    q[1] ^= q[2];
    q[0] ^= q[3];
    q[2] ^= u;
    q[3] = (q[3] << 11) | (q[3] >> 21);
    return static_cast<float>(r >> 8) * 1.1920928955078125e-07f - 1.0f;
}

// Paul Kellett's refined pink-noise filter, all but its output sum.
void DistortionUnit::advancePink(float w) noexcept
{
    float* b = pinkState;
    b[0] = 0.99886f * b[0] + w * 0.0555179f;
    b[1] = 0.99332f * b[1] + w * 0.0750759f;
    b[2] = 0.96900f * b[2] + w * 0.1538520f;
    b[3] = 0.86650f * b[3] + w * 0.3104856f;
    b[4] = 0.55000f * b[4] + w * 0.5329522f;
    b[5] = -0.7616f * b[5] - w * 0.0168980f;
}

void DistortionUnit::passRestingCalls(int samples) noexcept
{
    // An odd count of calls at rest ends in the other of the two states.
    if (resting && samples % 2 != 0)
    {
        const ShapingState now = shapingState();
        setShapingState(stateBeforeLastCall);
        stateBeforeLastCall = now;
    }
}

void DistortionUnit::advanceNoise(int samples) noexcept
{
    passRestingCalls(samples);
    for (int k = 0; k < samples; ++k)
    {
        const float w = nextWhiteNoise();
        advancePink(w);
        pinkState[6] = w * 0.115926f;
    }
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
namespace
{
// nextWhiteNoise and advancePink of two units side by side, with the same integer and single-precision
// operations: the noise words of the two units in lanes 0 and 1, each unit's six pink filters in the lanes of one
// register.
__attribute__((target("avx2"))) void advanceNoiseOfBothAvx2(uint32_t (&qa)[4], uint32_t (&qb)[4], float (&pa)[7],
                                                            float (&pb)[7], int samples) noexcept
{
    __m128i q0 = _mm_setr_epi32(static_cast<int>(qa[0]), static_cast<int>(qb[0]), 0, 0);
    __m128i q1 = _mm_setr_epi32(static_cast<int>(qa[1]), static_cast<int>(qb[1]), 0, 0);
    __m128i q2 = _mm_setr_epi32(static_cast<int>(qa[2]), static_cast<int>(qb[2]), 0, 0);
    __m128i q3 = _mm_setr_epi32(static_cast<int>(qa[3]), static_cast<int>(qb[3]), 0, 0);
    __m256 ba = _mm256_setr_ps(pa[0], pa[1], pa[2], pa[3], pa[4], pa[5], 0.0f, 0.0f);
    __m256 bb = _mm256_setr_ps(pb[0], pb[1], pb[2], pb[3], pb[4], pb[5], 0.0f, 0.0f);
    // b[5] = -0.7616 b[5] - w 0.0168980 is the same as adding w times the negated weight.
    const __m256 c = _mm256_setr_ps(0.99886f, 0.99332f, 0.96900f, 0.86650f, 0.55000f, -0.7616f, 0.0f, 0.0f);
    const __m256 g =
        _mm256_setr_ps(0.0555179f, 0.0750759f, 0.1538520f, 0.3104856f, 0.5329522f, -0.0168980f, 0.0f, 0.0f);
    const __m128 scale = _mm_set1_ps(1.1920928955078125e-07f);
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 w = _mm_setzero_ps();
    for (int k = 0; k < samples; ++k)
    {
        const __m128i r = _mm_add_epi32(q0, q3);
        const __m128i u = _mm_slli_epi32(q1, 9);
        q2 = _mm_xor_si128(q2, q0);
        q3 = _mm_xor_si128(q3, q1);
        q1 = _mm_xor_si128(q1, q2);
        q0 = _mm_xor_si128(q0, q3);
        q2 = _mm_xor_si128(q2, u);
        q3 = _mm_or_si128(_mm_slli_epi32(q3, 11), _mm_srli_epi32(q3, 21));
        // r >> 8 has 24 bits: the signed conversion is exact.
        w = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(r, 8)), scale), one);
        const __m256 wa = _mm256_broadcastss_ps(w);
        const __m256 wb = _mm256_broadcastss_ps(_mm_shuffle_ps(w, w, 1));
        ba = _mm256_add_ps(_mm256_mul_ps(c, ba), _mm256_mul_ps(wa, g));
        bb = _mm256_add_ps(_mm256_mul_ps(c, bb), _mm256_mul_ps(wb, g));
    }
    alignas(32) uint32_t words[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(words[0]), q0);
    _mm_store_si128(reinterpret_cast<__m128i*>(words[1]), q1);
    _mm_store_si128(reinterpret_cast<__m128i*>(words[2]), q2);
    _mm_store_si128(reinterpret_cast<__m128i*>(words[3]), q3);
    for (int i = 0; i < 4; ++i)
    {
        qa[i] = words[i][0];
        qb[i] = words[i][1];
    }
    alignas(32) float filters[2][8];
    _mm256_store_ps(filters[0], ba);
    _mm256_store_ps(filters[1], bb);
    alignas(16) float white[4];
    _mm_store_ps(white, w);
    for (int i = 0; i < 6; ++i)
    {
        pa[i] = filters[0][i];
        pb[i] = filters[1][i];
    }
    pa[6] = white[0] * 0.115926f;
    pb[6] = white[1] * 0.115926f;
}
} // namespace

void DistortionUnit::advanceNoiseOfBoth(DistortionUnit& a, DistortionUnit& b, int samples, bool avx2) noexcept
{
    if (!avx2 || samples <= 0)
    {
        a.advanceNoise(samples);
        b.advanceNoise(samples);
        return;
    }
    a.passRestingCalls(samples);
    b.passRestingCalls(samples);
    advanceNoiseOfBothAvx2(a.noiseState, b.noiseState, a.pinkState, b.pinkState, samples);
}
#else
void DistortionUnit::advanceNoiseOfBoth(DistortionUnit& a, DistortionUnit& b, int samples, bool) noexcept
{
    a.advanceNoise(samples);
    b.advanceNoise(samples);
}
#endif

DistortionUnit::ShapingState DistortionUnit::shapingState() const noexcept
{
    return ShapingState{{shaperBlockers[0], shaperBlockers[1], shaperBlockers[2]},
                        {highPass.ic1eq, highPass.ic2eq},
                        levelFollower.state,
                        floorFollower.state,
                        floorBlocker};
}

void DistortionUnit::setShapingState(const ShapingState& state) noexcept
{
    for (int i = 0; i < 3; ++i)
        shaperBlockers[i] = state.shaperBlockers[i];
    highPass.ic1eq = state.highPass[0];
    highPass.ic2eq = state.highPass[1];
    levelFollower.state = state.level;
    floorFollower.state = state.floorLevel;
    floorBlocker = state.floorBlocker;
}

bool DistortionUnit::restsAt(float amount) const noexcept
{
    return resting && sameBits(amount, lastAmount);
}

float DistortionUnit::restingResult() const noexcept
{
    return lastResult;
}

void DistortionUnit::resetState() noexcept
{
    for (DcBlocker& b : shaperBlockers)
        b = DcBlocker{};
    highPass.ic1eq = 0.0f;
    highPass.ic2eq = 0.0f;
    levelFollower.state = 0.0f;
    for (float& p : pinkState)
        p = 0.0f;
    floorFollower.state = 0.0f;
    floorBlocker = DcBlocker{};
}

float DistortionUnit::process(float x, float amount) noexcept
{
    // The state before, for telling whether a call with +0 left everything as it was.
    const bool silentInput = sameBits(x, 0.0f);
    ShapingState before{};
    if (silentInput)
        before = shapingState();

    const float drive = amount * 8.0f;

    const float s1 = shaperBlockers[0].process(shapeSample(x, drive + 1.0f));

    DistortionHighPass& hpf = highPass;
    const float e = s1 - hpf.ic2eq;
    const float bp = hpf.a1 * hpf.ic1eq + hpf.a2 * e;
    const float lp = hpf.ic2eq + hpf.a2 * hpf.ic1eq + hpf.a3 * e;
    hpf.ic1eq = 2.0f * bp - hpf.ic1eq;
    hpf.ic2eq = 2.0f * lp - hpf.ic2eq;
    const float hp = s1 - 0.5f * bp - lp;

    const float s2 = shaperBlockers[1].process(shapeSample(hp + 0.25f * s1, drive));

    const float level = levelFollower.process(std::fabs(s2), 0.25f, amount * amount * amount * 0.001f + 0.000001f);

    const float w = nextWhiteNoise();
    advancePink(w);
    const float* b = pinkState;
    const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f;
    pinkState[6] = w * 0.115926f;

    // The noise enters only through its product with the level.
    const float dry = x + amount * 0.5f * s2;
    const float s3 = shaperBlockers[2].process(shapeSample(dry + pink * level * 0.3f * amount, drive));

    const float floorLevel = floorFollower.process(s3, 0.01f, 0.000001f);
    const float t = floorBlocker.process(floorLevel);

    // The blend and the divisor depend on the amount alone, which stays put for long stretches.
    if (!sameBits(amount, blendAmount))
    {
        blendAmount = amount;
        blend = 1.95f * amount / (0.050000012f + 1.9f * std::fabs(amount));
        outputDivisor = 3.0f * amount + 1.0f;
    }
    const float out = (blend * std::tanh(s3 + amount * t) + (1.0f - blend) * x) / outputDivisor;

    // A non-finite value would stay in the filters for good; start over from silence instead.
    if (!isFinite(out) || !isFinite(hpf.ic1eq) || !isFinite(hpf.ic2eq) || !isFinite(level) || !isFinite(floorLevel) ||
        !isFinite(t) || !isFinite(s3) || !isFinite(pink) || !isFinite(shaperBlockers[0].lastOutput) ||
        !isFinite(shaperBlockers[1].lastOutput) || !isFinite(shaperBlockers[0].lastInput) ||
        !isFinite(shaperBlockers[1].lastInput) || !isFinite(shaperBlockers[2].lastInput))
    {
        resetState();
        resting = false;
        lastCallQuiet = false;
        return 0.0f;
    }

    // A quiet call: the noise's product with the level is a zero, and adding a zero of either sign to dry gives
    // the same result unless dry is -0, so the noise changed nothing in it.
    // (A zero is whatever compares equal to 0: with denormals read as zero that includes them.)
    const bool quiet = silentInput && out == 0.0f && level == 0.0f && !(dry == 0.0f && std::signbit(dry));
    const ShapingState after = quiet ? shapingState() : ShapingState{};
    // At rest when this call and the one before were quiet alike and this one ended in the state the one before
    // began in: the state then alternates between two (or stays at one), and so would every further call.
    resting = quiet && lastCallQuiet && sameBits(amount, lastAmount) && sameBits(out, lastResult) &&
              std::memcmp(&after, &stateBeforeLastCall, sizeof after) == 0;
    lastCallQuiet = quiet;
    lastAmount = amount;
    lastResult = out;
    stateBeforeLastCall = before;
    return out;
}
