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

// What the voices of one engine share in their control parts: memos keyed on their exact inputs, which give
// every voice the result it would compute itself, and the filter coefficients that the engine computes for all
// its voices at once.
struct SharedControl
{
    // Counts the changes of the snapshot fields the control state's course depends on (never 0).
    uint64_t stateInputsEpoch = 1;
    // The parts of the voices' work that this sample's changes of the other fields touch.
    uint8_t changedWork = 0;
    // Counts what the engine does to its voices outside their control runs (note events, preparations), which
    // may change their control state.
    uint64_t outsideChanges = 0;
    Exp2Memo cutoffExp2;
    // The index of the voice whose control part runs.
    int runningVoice = 0;
    // Voices whose new filter coefficients are still to be computed, with the inputs.
    int numPending = 0;
    int pendingVoice[16] = {};
    alignas(32) float pendingTanArgument[16] = {};
    alignas(32) float pendingK[16] = {};
};

// The filter coefficients a1, a2, a3 of the voice's state-variable filter for g = fastTan(tanArgument).
inline void filterCoefficients(float tanArgument, float k, float& a1, float& a2, float& a3) noexcept
{
    const float g = fastTan(tanArgument);
    a1 = 1.0f / ((g + k) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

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

    // What the last note start reset of the core state (the bits below), for a copy of that state kept
    // elsewhere (the engine's vector lanes); cleared by whoever applies it, and by renderCore.
    enum : uint8_t
    {
        RESET_FILTER = 1,
        RESET_MODULATORS = 2,
        RESET_CARRIERS = 4
    };
    uint8_t coreResets = 0;

    void prepare(float sampleRate) noexcept;
    void retrigger() noexcept;
    void release() noexcept;
    float renderSample() noexcept;

    // renderSample in two parts: the control part (envelopes, pitch, every coefficient) and the core (operators,
    // carriers, filter stages), which the engine may run for several voices at once. Only for a voice whose
    // carrier envelope is active.
    void beginSample() noexcept;
    // The same for a voice whose snapshot equals the engine's in every field the control part reads (the
    // processor writes the same values into all of them). The engine counts the changes of those fields in
    // controlInputsEpoch (never 0), so a voice compares one number instead of its whole snapshot. True when the
    // control part was skipped: until the state or those fields change, it would be skipped again. New filter
    // coefficients are left to the engine (see SharedControl), which sets them before the core runs.
    bool beginSample(uint64_t controlInputsEpoch, SharedControl& shared) noexcept;
    // The same for a sample in which those fields changed: runs the control part without looking for a fixed
    // point, which is then unlikely (a smoothed parameter moves for many samples); the next sample with
    // unchanged fields looks again.
    void beginSampleChanged(SharedControl& shared) noexcept;
    // The coefficients that a control part left to the engine.
    void setFilterCoefficients(float a1, float a2, float a3) noexcept;
    void renderCore() noexcept;
    float finishSample() noexcept;

    // What the control part hands to the core; index 0 is the main operator pair, 1 and 2 the unison copies.
    struct SampleWork
    {
        float frequency = 0.0f;
        float envC = 0.0f;
        float depth = 0.0f;
        float weight = 0.0f;
        float carrierOffset = 0.0f;
        int32_t feedbackScaled = 0;
        int32_t modulatorOffsetTerm = 0;
        uint32_t modulatorIncrement[3] = {};
        uint32_t carrierIncrement[3] = {};
        // 2^24 below the fade band, 0 where the operator is silent, the linear fade in between.
        int32_t modulatorGain[3] = {};
        bool unisonOn = false;
        bool filterOn = false;
        float k = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float a3 = 0.0f;
        float outputDivisor = 1.0f;
        float bandWeight = 1.0f;
        float highWeight = 0.0f;
        float fadeGain = 1.0f;
        float volume2 = 0.0f;
        float velocityGain = 0.0f;
        float y = 0.0f;
    };
    SampleWork work;
    // Counts the control runs that may have changed work (all but the skipped ones).
    uint32_t workVersion = 0;
    // The parts of work changed since the vector core last took it (see changedWorkParts); whoever takes it
    // clears them.
    enum : uint8_t
    {
        WORK_LEVEL = 1,
        WORK_FEEDBACK = 2,
        WORK_OFFSETS = 4,
        WORK_FILTER = 8,
        WORK_VOLUME = 16,
        WORK_ALL = 0xFF
    };
    uint8_t workChanges = WORK_ALL;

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

    // Everything the oscillators need that depends only on the pitch, the unison amount and the ratio (and the
    // sample rate): frequencies, increments, the operators' gains and the depth's Nyquist taper.
    float memoPitch = std::numeric_limits<float>::quiet_NaN();
    float memoUnison = std::numeric_limits<float>::quiet_NaN();
    float memoOscRatio = std::numeric_limits<float>::quiet_NaN();
    float memoFrequency = 0.0f;
    float memoTaper = 0.0f;
    uint32_t memoModulatorIncrement[3] = {};
    uint32_t memoCarrierIncrement[3] = {};
    int32_t memoModulatorGain[3] = {};

    // Filter coefficients depend only on the cutoff frequency, the resonance and the mix, which stay put
    // for long stretches; the memo holds the last result for exactly those inputs (k and the divisor for the
    // resonance alone).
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

    // The state that the control part reads on every sample, compared bit for bit. (The envelope tables and
    // the rate-dependent members change only in prepare, which ends the fixed point below; what only a note start
    // reads cannot matter at a fixed point, where the gate does not move.)
    struct ControlState
    {
        double glidePitch;
        float fade;
        float gate;
        float previousGate;
        float envelopeLevel[3];
        uint32_t notes[2];
        uint8_t envelopeStage[3];
        uint8_t noteStarted;
    };
    ControlState controlState() const noexcept;
    bool controlStateIs(const ControlState& state) const noexcept;

    // A control run that changed neither the state nor anything else leaves a fixed point: with the same
    // parameter bits and the same state the next run computes the same work and the same state again, so it is
    // skipped. controlParams (or, from the engine, controlEpoch) and controlStateAfter are the inputs of the last
    // run that left one; controlEpoch 0 means controlParams holds them.
    bool atFixedPoint = false;
    ControlState controlStateAfter{};
    uint64_t controlEpoch = 0;
    ParameterSnapshot controlParams;

    template <typename Same, typename Record>
    bool beginSampleWith(Same same, Record record, SharedControl* shared) noexcept;

    // A control run in two parts: the state part moves the fade, the glide and the envelopes, the work part
    // computes from them and the other inputs what the core needs. Without shared control, the voice's own
    // memos and coefficients computed at once.
    void runControl(SharedControl* shared) noexcept;
    void runStatePart() noexcept;
    void runWorkPart(SharedControl* shared) noexcept;
    void updateFeedback() noexcept;
    void updateWeight() noexcept;
    void updateOffsets() noexcept;
    void updateVolume() noexcept;

    // What the state part hands to the work part.
    struct StateResults
    {
        float vel2 = 0.0f;
        float envC = 0.0f;
        float envM = 0.0f;
        float envF = 0.0f;
    };
    StateResults stateResults;

    // A full run (with the engine) that left the control state as it found it: while the state is still that
    // one (the engine has not touched the voice since) and the state inputs have not changed (stateEpoch), the
    // state part would do the same again and only the work part needs running.
    bool stateSettled = false;
    uint64_t stateEpoch = 0;
    uint64_t settledOutsideChanges = 0;
    ControlState settledState{};
    void recordState(bool settled, const ControlState& before, const SharedControl* shared) noexcept;
    void updateOscillatorMemo(float pitch, float unison, float ratio) noexcept;
    void prepareFilter(SharedControl* shared) noexcept;
    void startNote() noexcept;
};
