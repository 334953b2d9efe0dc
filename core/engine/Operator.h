#pragma once

#include <cstdint>

#include "core/engine/SineTables.h"

// FM oscillator with phase offset and self-feedback: the modulator of every voice and unison copy.
struct Operator
{
    uint32_t phase = 0;
    float phaseScale = 0.0f;
    int32_t feedbackHistory = 0; // running average of the last outputs, 2^24 = 1.0

    float process(float frequency, float phaseOffset, float feedback) noexcept
    {
        const int64_t unwrapped = unwrappedPhaseIncrement(frequency, phaseScale);
        const uint32_t inc = wrapPhaseIncrement(unwrapped);
        phase += inc;

        const int64_t fbScaled = static_cast<int64_t>(truncToInt32(feedback * TWO_POW_24));
        const int32_t feedbackTerm = static_cast<int32_t>((fbScaled * static_cast<int64_t>(feedbackHistory)) >> 24);
        const int32_t offsetTerm = truncToInt32(phaseOffset * TWO_POW_24);
        const uint32_t readPhase = phase + (toPhaseBits(feedbackTerm) + toPhaseBits(offsetTerm)) * 256u;
        const int32_t v = readSineQ24(readPhase);

        feedbackHistory = static_cast<int32_t>(toPhaseBits(v) + toPhaseBits(feedbackHistory)) >> 1;

        // A frequency that would wrap (at or above the sample rate, or negative) must not alias back in loudly,
        // so the unwrapped increment decides silence.
        if (unwrapped < 0 || unwrapped >= 0x80000000ll)
            return 0.0f;
        if (inc < 0x7D000000u)
            return static_cast<float>(v) * TWO_POW_MINUS_24;
        // Linear fade over the last 0.0117 x sampleRate below Nyquist.
        const uint64_t gain = 0x1000000ull - ((static_cast<uint64_t>(inc - 0x7D000000u) << 24) / 0x3000000ull);
        const int64_t faded = (static_cast<int64_t>(v) * static_cast<int64_t>(gain)) >> 24;
        return static_cast<float>(static_cast<int32_t>(faded)) * TWO_POW_MINUS_24;
    }
};
