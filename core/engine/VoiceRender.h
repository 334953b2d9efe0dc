#pragma once

// The per-sample phases of Voice::renderSample, inline so that the engine's loops over its voices compile
// together with them.

#include <algorithm>
#include <cmath>

#include "core/engine/FloatToInt.h"
#include "core/engine/Voice.h"

namespace voice_constants
{
constexpr float ONE_TWELFTH = 0.083333336f;
constexpr float VELOCITY_WEIGHT = 0.00024800049f;   // 4 / 127^2
constexpr float VELOCITY_GAIN = 3.100006e-05f;      // 0.5 / 127^2
constexpr float UNISON_COPY_SCALE = 2.2351742e-08f; // 0.375 x 2^-24
constexpr float GLIDE_LN_THOUSANDTH = 6.9077554f;   // -ln 0.001
} // namespace voice_constants

inline void Voice::beginSample() noexcept
{
    const float* b = params.blockValues;
    const float* s = params.smoothedValues;

    if (gate == 1.0f)
    {
        fade -= FADE_STEP;
        if (!(fade > 0.0f))
        {
            fade = 0.0f;
            gate = 0.0f;
        }
    }
    else
    {
        fade = 1.0f;
    }
    if (gate < previousGate)
        startNote();
    previousGate = gate;

    const NoteEvent& playing = noteStarted ? note : previousNote;
    const float velocity = static_cast<float>(playing.velocity);
    work.vel2 = velocity * velocity;

    // Glide: 0.1 % of the distance remains after glide^2 seconds; the pitch itself is tracked in double.
    const float glide = b[ParamIndex::GLIDE_TIME];
    const float glideArg = std::max(glide * glide * sampleRate, 1.0f);
    if (glideArg != glideArgument)
    {
        glideArgument = glideArg;
        glideCoefficient = std::exp(-voice_constants::GLIDE_LN_THOUSANDTH / glideArg);
    }
    const double n = static_cast<double>(playing.note);
    glidePitch = static_cast<double>(glideCoefficient) * (glidePitch - n) + n;

    work.pitch = b[ParamIndex::PITCH_OFFSET] * 144.0f + static_cast<float>(glidePitch) - 72.0f;
    work.frequency = 440.0f * pitchExp2((work.pitch - 69.0f) * voice_constants::ONE_TWELFTH);

    work.envC = carrierEnvelope.process(b[ParamIndex::ATK_CAR], b[ParamIndex::DEC_CAR], s[ParamIndex::SUS_CAR],
                                        b[ParamIndex::REL_CAR] * 0.9f + 0.1f);
    const float envM = modulatorEnvelope.process(b[ParamIndex::ATK_MOD], b[ParamIndex::DEC_MOD], s[ParamIndex::SUS_MOD],
                                                 b[ParamIndex::REL_MOD] * 0.9f + 0.1f);

    const float coarseValue = b[ParamIndex::MOD_COARSE];
    const float fineValue = b[ParamIndex::MOD_FINE];
    if (!(coarseValue == memoCoarse && fineValue == memoFine))
    {
        memoCoarse = coarseValue;
        memoFine = fineValue;
        memoRatio = std::max(std::round(coarseValue * 32.0f), 0.5f) + std::min(fineValue, 0.999f);
    }
    work.fm = memoRatio * work.frequency;
    // Clamped at 0 so the depth does not grow again above half the sample rate.
    const float t = std::max(0.0f, 0.5f - work.fm * inverseSampleRate);
    work.depth = (t * t) * (t * t) * (envM * 17.0f);
    const float fbk = s[ParamIndex::MOD_FBK];
    work.feedback = (2.0f * fbk) * work.depth * (fbk * fbk);
    const float level = s[ParamIndex::MOD_LEVEL];
    work.weight = level * level * (work.vel2 * voice_constants::VELOCITY_WEIGHT);
}

inline void Voice::renderOscillators() noexcept
{
    const float* b = params.blockValues;
    const float modOffset = b[ParamIndex::MOD_OFFSET];
    const float carOffset = b[ParamIndex::CAR_OFFSET];
    const float f = work.frequency;

    const float m = modulator.process(work.fm, modOffset, work.feedback);

    // Carriers read before they advance.
    const uint32_t oldPhase = carrier.phase;
    carrier.phase += phaseIncrement(f, carrier.phaseScale);
    const uint32_t readPhase =
        oldPhase + toPhaseBits(truncToInt32((m * work.depth * work.weight + carOffset) * TWO_POW_24)) * 256u;
    const float sMain = static_cast<float>(readSineQ24(readPhase)) * TWO_POW_MINUS_24;

    float y = sMain;
    const float u = b[ParamIndex::UNISON_AMOUNT];
    if (u > 0.0f)
    {
        const float p = work.pitch;
        const float j = (std::min(std::max(u, 0.3f), 0.5f) - 0.3f) * 5.0f;
        const float h = (std::max(u, 0.5f) - 0.5f) * 18.0f + 3.0f;
        const float kHz = (1.0f - j) * 24.0f * (u * u);
        const float lOffset = (440.0f * unisonLowExp2((p - h - 69.0f) * voice_constants::ONE_TWELFTH) - f) * j + kHz;
        const float mOffset = (440.0f * unisonHighExp2((p + h - 69.0f) * voice_constants::ONE_TWELFTH) - f) * j + kHz;
        const float offsets[2] = {lOffset, mOffset};
        int32_t x[2];
        for (int c = 0; c < 2; ++c)
        {
            const float mc = unisonModulators[c].process(work.fm + offsets[c], modOffset, work.feedback);
            const uint32_t old = unisonCarriers[c].phase;
            unisonCarriers[c].phase += phaseIncrement(f + offsets[c], unisonCarriers[c].phaseScale);
            x[c] = readSineQ24(
                old + toPhaseBits(truncToInt32((mc * work.depth * work.weight + carOffset) * TWO_POW_24)) * 256u);
        }
        y = (static_cast<float>(x[0]) + static_cast<float>(x[1])) * voice_constants::UNISON_COPY_SCALE + sMain * 0.5f;
    }
    work.y = y;
    work.filterOn = b[ParamIndex::SVF_ACTIVE] >= 0.5f;
}

inline void Voice::prepareFilter() noexcept
{
    const float* b = params.blockValues;
    const float* s = params.smoothedValues;

    const float envF = filterEnvelope.process(b[ParamIndex::ATK_SVF], b[ParamIndex::DEC_SVF], s[ParamIndex::SUS_SVF],
                                              b[ParamIndex::REL_SVF]);
    const float cut = s[ParamIndex::CUTOFF];
    const float depth = s[ParamIndex::ENV_SVF_DEPTH];
    const float nc = envF * depth * (144.0f - cut * 144.0f) + cut * 144.0f;
    float fc = 440.0f * cutoffExp2((nc - 69.0f) * voice_constants::ONE_TWELFTH);
    if (b[ParamIndex::SVF_KEYTRACK] > 0.5f)
        fc += work.frequency;
    fc = std::min(fc, nyquist);

    // Coefficients depend only on fc and the resonance, which stay put for long stretches.
    const float r = s[ParamIndex::RESONANCE];
    if (fc != memoCutoff || r != memoResonance)
    {
        memoCutoff = fc;
        memoResonance = r;
        const float g = fastTan(fc * piOverSampleRate);
        memoK = 1.9f - 1.7f * (1.7f * r / (0.3f + 1.4f * std::fabs(r)));
        memoA1 = 1.0f / ((g + memoK) * g + 1.0f);
        memoA2 = memoA1 * g;
        memoA3 = memoA2 * g;
        memoOutputDivisor = 3.0f * (r * r) + 1.0f;
    }

    // 0 low-pass, 0.5 band-pass, 1 high-pass.
    const float mix = s[ParamIndex::SVF_MIX];
    if (!(mix == memoMix))
    {
        memoMix = mix;
        memoBandWeight = 1.0f;
        memoHighWeight = 0.0f;
        if (mix < 0.5f)
            memoBandWeight = 2.0f * mix;
        else if (mix > 0.5f)
            memoHighWeight = (mix - 0.5f) + mix - 0.5f;
    }
}

inline void Voice::runFilterStage(int index) noexcept
{
    FilterStage& st = filterStages[index];
    const float y = work.y;
    const float e = y - st.ic2eq;
    const float bp = memoA1 * st.ic1eq + memoA2 * e;
    const float lp = memoA2 * st.ic1eq + st.ic2eq + memoA3 * e;
    st.ic1eq = 2.0f * bp - st.ic1eq;
    st.ic2eq = 2.0f * lp - st.ic2eq;
    const float hp = y - memoK * bp - lp;
    work.y = (hp * memoHighWeight + bp * (1.0f - memoHighWeight)) * memoBandWeight + lp * (1.0f - memoBandWeight);
}

inline float Voice::finishSample() noexcept
{
    float y = work.y;
    if (work.filterOn)
        y = y / memoOutputDivisor;

    // S-curve H^2 / (H^2 + (1 - H)^2) in its division form; at H = 1 that form gives exactly 1.
    const float hFade = fade;
    float gain = 1.0f;
    if (hFade != 1.0f)
        gain = hFade == 0.0f ? 0.0f : hFade / ((1.0f - 1.0f / hFade) * (hFade - 1.0f) + hFade);
    const float vol = params.smoothedValues[ParamIndex::MAIN_VOLUME];
    return y * work.envC * gain * (vol * vol) * (work.vel2 * voice_constants::VELOCITY_GAIN + 0.5f);
}
