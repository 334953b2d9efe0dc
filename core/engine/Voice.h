#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/engine/EngineTypes.h"
#include "core/engine/Envelope.h"
#include "core/engine/Operator.h"
#include "core/engine/SineTables.h"

// 2^x memoised on its exact argument: many pitches stay constant for long stretches, and a repeated
// argument gives the same result anyway.
struct Exp2Memo
{
    float argument = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;

    float operator()(float x) noexcept
    {
        if (x != argument)
        {
            argument = x;
            value = std::exp2(x); // the engine's 2^x everywhere
        }
        return value;
    }
};

struct FilterStage
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
};

// One note: modulator into carrier, two optional unison pairs, a two-stage filter and the 64-sample fade
// that precedes every retriggered note start.
class Voice
{
public:
    static constexpr float FADE_STEP = 1.0f / 64.0f;

    float sampleRate = 44100.0f;
    float inverseSampleRate = 0.0f;
    float nyquist = 22050.0f;
    Operator modulator;
    Phasor carrier;
    Operator unisonModulators[2];
    Phasor unisonCarriers[2];
    Envelope carrierEnvelope;
    Envelope modulatorEnvelope;
    Envelope filterEnvelope;
    float piOverSampleRate = 0.0f;
    FilterStage filterStages[2];
    float fade = 0.0f;
    float gate = 0.0f;
    float previousGate = 0.0f;
    bool noteStarted = false;
    NoteEvent previousNote;
    double glidePitch = 0.0;
    ParameterSnapshot params;
    NoteEvent note;
    NoteEvent lastNoteOff;
    bool active = false;
    bool held = false;

    // A note-off that arrives while the fade is still running; applied when the new note starts,
    // otherwise the restarted envelopes would let a very short note sound forever.
    bool releasePending = false;

    void prepare(float sampleRate) noexcept;
    void retrigger() noexcept;
    void release() noexcept;
    float renderSample() noexcept;

    // renderSample in phases, so the engine can run each phase across all sounding voices and their
    // independent dependency chains overlap. Only for a voice whose carrier envelope is active.
    void beginSample() noexcept;
    void renderOscillators() noexcept;
    bool filterOn() const noexcept { return work.filterOn; }
    void prepareFilter() noexcept;
    void runFilterStage(int index) noexcept;
    float finishSample() noexcept;

private:
    float glideArgument = std::numeric_limits<float>::quiet_NaN();
    float glideCoefficient = 0.0f;
    float memoCoarse = std::numeric_limits<float>::quiet_NaN();
    float memoFine = std::numeric_limits<float>::quiet_NaN();
    float memoRatio = 0.0f;
    Exp2Memo pitchExp2;
    Exp2Memo unisonLowExp2;
    Exp2Memo unisonHighExp2;
    Exp2Memo cutoffExp2;

    // Filter coefficients depend only on the cutoff frequency, the resonance and the mix, which stay put
    // for long stretches; the memo holds the last result for exactly those inputs.
    float memoCutoff = std::numeric_limits<float>::quiet_NaN();
    float memoResonance = std::numeric_limits<float>::quiet_NaN();
    float memoK = 0.0f;
    float memoA1 = 0.0f;
    float memoA2 = 0.0f;
    float memoA3 = 0.0f;
    float memoOutputDivisor = 1.0f;
    float memoMix = std::numeric_limits<float>::quiet_NaN();
    float memoBandWeight = 1.0f;
    float memoHighWeight = 0.0f;

    // Values handed from one phase of the sample to the next.
    struct SampleWork
    {
        float vel2 = 0.0f;
        float pitch = 0.0f;
        float frequency = 0.0f;
        float envC = 0.0f;
        float fm = 0.0f;
        float depth = 0.0f;
        float feedback = 0.0f;
        float weight = 0.0f;
        float y = 0.0f;
        bool filterOn = false;
    };
    SampleWork work;

    void startNote() noexcept;
};
