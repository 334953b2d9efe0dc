#pragma once

#include <array>
#include <cstdint>

#include "core/engine/FloatToInt.h"

// One sine period each, filled during static initialisation and read-only afterwards.
alignas(32) extern const std::array<float, 1024> SINE_TABLE;
alignas(32) extern const std::array<int32_t, 1024> SINE_TABLE_Q24;
// SINE_TABLE_Q24[(i + 1) & 1023] - SINE_TABLE_Q24[i]: the interpolated read then needs one load per table.
alignas(32) extern const std::array<int32_t, 1024> SINE_TABLE_Q24_DIFF;
// Both side by side (entry, difference), for one 64-bit load per read.
alignas(32) extern const std::array<int32_t, 2048> SINE_TABLE_Q24_PAIRS;

constexpr float TWO_POW_32 = 4294967296.0f;
constexpr float TWO_POW_24 = 16777216.0f;
constexpr float TWO_POW_MINUS_22 = 2.384185791015625e-07f;
constexpr float TWO_POW_MINUS_24 = 5.9604644775390625e-08f;

// A wrapping 32-bit phase: top 10 bits index the table, low 22 bits interpolate.
struct Phasor
{
    uint32_t phase = 0;
    float phaseScale = 0.0f;
};

inline float makePhaseScale(float sampleRate) noexcept
{
    return (1.0f / sampleRate) * TWO_POW_32;
}

// The increment before it is wrapped to 32 bits; the operator needs it to silence frequencies that wrap.
inline int64_t unwrappedPhaseIncrement(float frequency, float phaseScale) noexcept
{
    return truncToInt64(frequency * phaseScale);
}

inline uint32_t wrapPhaseIncrement(int64_t unwrapped) noexcept
{
    return static_cast<uint32_t>(static_cast<uint64_t>(unwrapped));
}

inline uint32_t phaseIncrement(float frequency, float phaseScale) noexcept
{
    return wrapPhaseIncrement(unwrappedPhaseIncrement(frequency, phaseScale));
}

// Interpolated read in table units (2^24 = 1.0); the shift of the signed product rounds toward minus infinity.
inline int32_t readSineQ24(uint32_t phase) noexcept
{
    const uint32_t i = phase >> 22;
    const int64_t frac = static_cast<int64_t>(phase & 0x3FFFFFu);
    const int32_t a = SINE_TABLE_Q24[i];
    const int32_t diff = SINE_TABLE_Q24[(i + 1) & 1023u] - a;
    return a + static_cast<int32_t>((static_cast<int64_t>(diff) * frac) >> 22);
}

inline float readSine(uint32_t phase) noexcept
{
    const uint32_t i = phase >> 22;
    const float frac = static_cast<float>(phase & 0x3FFFFFu);
    const float a = SINE_TABLE[i];
    return a + (SINE_TABLE[(i + 1) & 1023u] - a) * frac * TWO_POW_MINUS_22;
}
