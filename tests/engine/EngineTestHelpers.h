#pragma once

#include <cmath>
#include <cstdint>

#include "core/engine/EngineTypes.h"
#include "core/engine/SynthEngine.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace testing_helpers
{
// Engine values of the parameter table defaults: (plain - start) / (end - start), voice_count plain.
inline ParameterSnapshot defaultPatch()
{
    float v[NUM_PARAMETERS] = {};
    v[ParamIndex::VOICE_COUNT] = 8.0f;
    v[ParamIndex::PITCH_OFFSET] = 0.5f;
    v[ParamIndex::MAIN_VOLUME] = 0.5f;
    v[ParamIndex::MOD_COARSE] = 1.0f / 32.0f;
    v[ParamIndex::MOD_RESET] = 1.0f;
    v[ParamIndex::CAR_RESET] = 1.0f;
    for (int base : {ParamIndex::ATK_MOD, ParamIndex::ATK_CAR, ParamIndex::ATK_SVF})
    {
        v[base + 1] = 0.25f;
        v[base + 2] = 1.0f;
        v[base + 3] = 0.5f;
    }
    v[ParamIndex::CUTOFF] = 1.0f;
    v[ParamIndex::SVF_ACTIVE] = 1.0f;
    v[ParamIndex::SVF_KEYTRACK] = 1.0f;
    ParameterSnapshot p;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        p.blockValues[i] = v[i];
        p.smoothedValues[i] = v[i];
    }
    return p;
}

inline void setParam(ParameterSnapshot& p, int index, float value)
{
    p.blockValues[index] = value;
    p.smoothedValues[index] = value;
}

// The patch's block values and smoothed values into the engine and every voice, with the smoothing settled
// there, so that renderBlock holds them too.
inline void applyParams(SynthEngine& e, const ParameterSnapshot& p)
{
    e.setBlockValues(p.blockValues);
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        e.setSmoothedValue(i, p.smoothedValues[i]);
        e.smoothing.current[i] = p.smoothedValues[i];
    }
}

inline NoteEvent on(uint8_t note, uint8_t channel = 0, uint8_t velocity = 100)
{
    return NoteEvent{note, channel, velocity, 1};
}

inline NoteEvent off(uint8_t note, uint8_t channel = 0)
{
    return NoteEvent{note, channel, 0, 0};
}

inline int countActiveVoices(const SynthEngine& e)
{
    int n = 0;
    for (const Voice& v : e.voices)
        n += v.active ? 1 : 0;
    return n;
}

// The processor flushes denormals for every block; tests of the engine's output run the same way.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(_M_X64)
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040u);
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(_M_X64)
        _mm_setcsr(saved);
#endif
    }

private:
    unsigned saved = 0;
};
} // namespace testing_helpers
