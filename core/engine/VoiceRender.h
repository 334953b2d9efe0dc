/*
 * Renders one voice sample in two stages: a control part that turns parameters, gate, glide and
 * envelopes into the work values, and a core that runs oscillators and filter from them. One of
 * the beginSample variants comes first and decides how much of the control part must run again;
 * renderCore then reads work and leaves work.y, which finishSample scales by envelope, fade,
 * volume and velocity. The control part splits into runStatePart, which advances state that
 * carries over between samples, and runWorkPart, which derives work from that state. Memo fields
 * keep costly results until their inputs change. With a SharedControl, filter coefficients are
 * queued, so setFilterCoefficients has to deliver them between beginSample and renderCore.
 */
#pragma once

// The per-sample phases of Voice::renderSample, inline so that the engine's loops over its voices compile
// together with them.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// Gain of an operator's output for its unwrapped increment, in 2^24 units: the operator is silent when the
// increment would wrap (at or above the sample rate, or negative) or reaches half the sample rate, and fades
// linearly over the last 0.0117 x sampleRate below it. (v x 2^24) >> 24 gives v back, so one formula serves all.
inline int32_t operatorGain(int64_t unwrapped) noexcept
{
    if (unwrapped < 0 || unwrapped >= 0x80000000ll)
        return 0;
    const uint32_t inc = wrapPhaseIncrement(unwrapped);
    // 0x7D000000 of 2^32 is 0.48828 of the sample rate; below that the operator keeps its full
    // gain of 2^24.
    if (inc < 0x7D000000u)
        return 0x1000000;
    // The fade spans 0x3000000 increments, up to the 0x80000000 rejected above. Halfway, at
    // 0x7E800000, the quotient is 0x800000 and the gain is one half. The difference is widened to
    // 64 bits first because the shift by 24 would overflow 32.
    return static_cast<int32_t>(0x1000000ull - ((static_cast<uint64_t>(inc - 0x7D000000u) << 24) / 0x3000000ull));
}

// The interpolated integer read as (entry, difference to the next entry), the form the vector core gathers.
inline int32_t readSineQ24Split(uint32_t phase) noexcept
{
    // The top 10 bits pick one of 1024 entries and the low 22 bits are the fraction towards the
    // next. Phase 0x00600000 gives entry 1 and fraction 0x200000, so half of entry 1's difference
    // is added.
    const uint32_t i = phase >> 22;
    const int64_t frac = static_cast<int64_t>(phase & 0x3FFFFFu);
    return SINE_TABLE_Q24[i] + static_cast<int32_t>((static_cast<int64_t>(SINE_TABLE_Q24_DIFF[i]) * frac) >> 22);
}

// Recomputes all that depends on pitch, unison amount and ratio; runWorkPart calls it when one of
// the three differs from the memo. With u at 0 the slots of copies 1 and 2 keep their old values,
// which does no harm because renderCore then runs copy 0 alone.
inline void Voice::updateOscillatorMemo(float p, float u, float ratio) noexcept
{
    memoPitch = p;
    memoUnison = u;
    memoOscRatio = ratio;
    const float f = 440.0f * pitchExp2((p - 69.0f) * voice_constants::ONE_TWELFTH);
    const float fm = ratio * f;
    memoFrequency = f;
    // Clamped at 0 so the depth does not grow again above half the sample rate.
    const float t = std::max(0.0f, 0.5f - fm * inverseSampleRate);
    // The fourth power makes modulation depth drop quickly as the modulator rises: 0.0625 at 0 Hz,
    // about 0.0039 at a quarter of the sample rate, 0 from half of it upwards.
    memoTaper = (t * t) * (t * t);

    float offsets[3] = {0.0f, 0.0f, 0.0f};
    int copies = 1;
    if (u > 0.0f)
    {
        // Two detune styles are crossfaded by j, which is 0 up to u = 0.3 and 1 from u = 0.5.
        // Below that range both copies shift by the same 24 u^2 Hz (0.96 Hz at u = 0.2). Above it
        // they sit h semitones under and over the note: 3 at u = 0.5, 12 at u = 1.
        const float j = (std::min(std::max(u, 0.3f), 0.5f) - 0.3f) * 5.0f;
        const float h = (std::max(u, 0.5f) - 0.5f) * 18.0f + 3.0f;
        const float kHz = (1.0f - j) * 24.0f * (u * u);
        offsets[1] = (440.0f * unisonLowExp2((p - h - 69.0f) * voice_constants::ONE_TWELFTH) - f) * j + kHz;
        offsets[2] = (440.0f * unisonHighExp2((p + h - 69.0f) * voice_constants::ONE_TWELFTH) - f) * j + kHz;
        copies = 3;
    }
    for (int c = 0; c < copies; ++c)
    {
        // The offset is in Hz and is added alike to modulator and carrier, so a copy's modulator
        // is not at ratio times its carrier.
        const float modulatorFrequency = c == 0 ? fm : fm + offsets[c];
        const float carrierFrequency = c == 0 ? f : f + offsets[c];
        // The gain has to come from the unwrapped value: after wrapping, an increment past the
        // sample rate would look like a low, audible one.
        const int64_t unwrapped = unwrappedPhaseIncrement(modulatorFrequency, modulator.phaseScale);
        memoModulatorIncrement[c] = wrapPhaseIncrement(unwrapped);
        memoModulatorGain[c] = operatorGain(unwrapped);
        memoCarrierIncrement[c] = phaseIncrement(carrierFrequency, carrier.phaseScale);
    }
}

// Captures the values that runStatePart carries from one sample to the next. controlStateIs
// compares the same fields in the same envelope order (carrier, modulator, filter), so a field
// added here must be added there too, or a change in it would pass as a settled state.
inline Voice::ControlState Voice::controlState() const noexcept
{
    ControlState c{};
    c.glidePitch = glidePitch;
    const Envelope* envs[3] = {&carrierEnvelope, &modulatorEnvelope, &filterEnvelope};
    for (int i = 0; i < 3; ++i)
    {
        c.envelopeLevel[i] = envs[i]->level;
        c.envelopeStage[i] = static_cast<uint8_t>(envs[i]->stage);
    }
    c.fade = fade;
    c.gate = gate;
    c.previousGate = previousGate;
    c.notes[0] = note.packed();
    c.notes[1] = previousNote.packed();
    c.noteStarted = noteStarted ? 1 : 0;
    return c;
}

namespace voice_detail
{

// Compares bits rather than float values: a NaN equals itself, while 0.0 and -0.0 count as
// different.
inline bool sameParameterBits(const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept
{
    static_assert(sizeof(ParameterSnapshot) % 16 == 8);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(&b);
    uint64_t x;
    uint64_t y;
    // The size is a multiple of 16 plus 8, so the last eight bytes are compared on their own here
    // and the loops below cover the rest.
    std::memcpy(&x, pa + sizeof(ParameterSnapshot) - 8, 8);
    std::memcpy(&y, pb + sizeof(ParameterSnapshot) - 8, 8);
    if (x != y)
        return false;
#if defined(__SSE2__) || defined(_M_X64)
    // Called for every voice and sample: sixteen bytes per step keeps it short.
    __m128i differ = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= sizeof(ParameterSnapshot); i += 16)
    {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
        differ = _mm_or_si128(differ, _mm_xor_si128(va, vb));
    }
    // Bytes without a difference compare equal to zero and set their mask bit, so 0xFFFF means
    // that all sixteen columns matched in each step.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t differ = 0;
    for (size_t i = 0; i + 8 < sizeof(ParameterSnapshot); i += 8)
    {
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        differ |= x ^ y;
    }
    return differ == 0;
#endif
}

// The snapshot fields the control part reads (Voice::runControl, prepareFilter, startNote).
constexpr unsigned char CONTROL_BLOCK_INPUTS[] = {
    ParamIndex::VOICE_COUNT,  ParamIndex::GLIDE_TIME, ParamIndex::PITCH_OFFSET, ParamIndex::MOD_COARSE,
    ParamIndex::MOD_FINE,     ParamIndex::MOD_RESET,  ParamIndex::MOD_OFFSET,   ParamIndex::CAR_RESET,
    ParamIndex::CAR_OFFSET,   ParamIndex::ATK_MOD,    ParamIndex::DEC_MOD,      ParamIndex::REL_MOD,
    ParamIndex::ATK_CAR,      ParamIndex::DEC_CAR,    ParamIndex::REL_CAR,      ParamIndex::ATK_SVF,
    ParamIndex::DEC_SVF,      ParamIndex::REL_SVF,    ParamIndex::SVF_ACTIVE,   ParamIndex::SVF_KEYTRACK,
    ParamIndex::UNISON_AMOUNT};
constexpr unsigned char CONTROL_SMOOTHED_INPUTS[] = {
    ParamIndex::MAIN_VOLUME, ParamIndex::MOD_LEVEL,    ParamIndex::MOD_FBK,   ParamIndex::SUS_MOD,
    ParamIndex::SUS_CAR,     ParamIndex::CUTOFF,       ParamIndex::RESONANCE, ParamIndex::SVF_MIX,
    ParamIndex::SUS_SVF,     ParamIndex::ENV_SVF_DEPTH};

// Of those, the ones the control state's course depends on (Voice::runStatePart, startNote); the others only
// shape what the control part hands to the core.
constexpr unsigned char STATE_BLOCK_INPUTS[] = {
    ParamIndex::VOICE_COUNT, ParamIndex::GLIDE_TIME, ParamIndex::MOD_RESET, ParamIndex::CAR_RESET, ParamIndex::ATK_MOD,
    ParamIndex::DEC_MOD,     ParamIndex::REL_MOD,    ParamIndex::ATK_CAR,   ParamIndex::DEC_CAR,   ParamIndex::REL_CAR,
    ParamIndex::ATK_SVF,     ParamIndex::DEC_SVF,    ParamIndex::REL_SVF,   ParamIndex::SVF_ACTIVE};
// Each control input belongs either to these two state lists or to WORK_INPUTS, and also to the
// CONTROL lists above. An input absent from the CONTROL lists is masked out of sameControlInputs,
// so its changes go unnoticed there.
constexpr unsigned char STATE_SMOOTHED_INPUTS[] = {ParamIndex::SUS_MOD, ParamIndex::SUS_CAR, ParamIndex::SUS_SVF};

// The other inputs, each with the part of the work it shapes (WORK_ALL: the oscillators, and all that follows).
struct WorkInput
{
    // Selects the array that index refers to: smoothedValues when true, blockValues when false.
    bool smoothed;
    unsigned char index;
    uint8_t part;
};
constexpr WorkInput WORK_INPUTS[] = {
    {false, ParamIndex::PITCH_OFFSET, Voice::WORK_ALL},    {false, ParamIndex::MOD_COARSE, Voice::WORK_ALL},
    {false, ParamIndex::MOD_FINE, Voice::WORK_ALL},        {false, ParamIndex::UNISON_AMOUNT, Voice::WORK_ALL},
    {false, ParamIndex::MOD_OFFSET, Voice::WORK_OFFSETS},  {false, ParamIndex::CAR_OFFSET, Voice::WORK_OFFSETS},
    {false, ParamIndex::SVF_KEYTRACK, Voice::WORK_FILTER}, {true, ParamIndex::CUTOFF, Voice::WORK_FILTER},
    {true, ParamIndex::RESONANCE, Voice::WORK_FILTER},     {true, ParamIndex::SVF_MIX, Voice::WORK_FILTER},
    {true, ParamIndex::ENV_SVF_DEPTH, Voice::WORK_FILTER}, {true, ParamIndex::MOD_LEVEL, Voice::WORK_LEVEL},
    {true, ParamIndex::MOD_FBK, Voice::WORK_FEEDBACK},     {true, ParamIndex::MAIN_VOLUME, Voice::WORK_VOLUME}};

// The parts of the work that a change from previous to current inputs touches (state inputs aside).
inline uint8_t changedWorkParts(const ParameterSnapshot& previous, const ParameterSnapshot& current) noexcept
{
    // Parts accumulate over all changed inputs: a new cutoff together with a new main volume gives
    // WORK_FILTER | WORK_VOLUME, and no change gives 0.
    uint8_t parts = 0;
    for (const WorkInput& in : WORK_INPUTS)
    {
        const float* a = in.smoothed ? previous.smoothedValues : previous.blockValues;
        const float* b = in.smoothed ? current.smoothedValues : current.blockValues;
        parts |= sameBits(a[in.index], b[in.index]) ? 0 : in.part;
    }
    return parts;
}

// Snapshot fields as all-ones 32-bit words.
struct InputMask
{
    // One mask word per snapshot float, the block values first and the smoothed values after them;
    // the snapshot has to keep that layout for the mask to select the right fields.
    static constexpr int WORDS = 2 * NUM_PARAMETERS;
    // Two spare words round the array up to a multiple of 16 bytes, and the alignment allows the
    // aligned mask load in sameInputs.
    alignas(16) uint32_t words[WORDS + 2] = {};

    template <size_t B, size_t S>
    constexpr InputMask(const unsigned char (&block)[B], const unsigned char (&smoothed)[S])
    {
        for (unsigned char i : block)
            words[i] = 0xFFFFFFFFu;
        for (unsigned char i : smoothed)
            words[NUM_PARAMETERS + i] = 0xFFFFFFFFu;
    }
};
inline constexpr InputMask CONTROL_INPUT_MASK{CONTROL_BLOCK_INPUTS, CONTROL_SMOOTHED_INPUTS};
inline constexpr InputMask STATE_INPUT_MASK{STATE_BLOCK_INPUTS, STATE_SMOOTHED_INPUTS};
static_assert(sizeof(ParameterSnapshot) == InputMask::WORDS * 4);

// Bitwise equality of the fields of a mask.
inline bool sameInputs(const ParameterSnapshot& a, const ParameterSnapshot& b, const InputMask& inputs) noexcept
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(&b);
    const uint32_t* mask = inputs.words;
    constexpr size_t BYTES = sizeof(ParameterSnapshot);
#if defined(__SSE2__) || defined(_M_X64)
    // Once per sample: sixteen masked bytes per step, the last eight on their own.
    __m128i differ = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= BYTES; i += 16)
    {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
        const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(mask + i / 4));
        // The XOR marks differing bits and the mask drops those of fields outside the set, so such
        // fields may change freely without affecting the answer.
        differ = _mm_or_si128(differ, _mm_and_si128(m, _mm_xor_si128(va, vb)));
    }
    uint32_t rest = 0;
    // The remaining two words are read one at a time because a 16-byte load here would run past
    // the end of the snapshots.
    for (; i < BYTES; i += 4)
    {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, pa + i, 4);
        std::memcpy(&y, pb + i, 4);
        rest |= (x ^ y) & mask[i / 4];
    }
    return rest == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#else
    uint32_t differ = 0;
    for (size_t i = 0; i < BYTES; i += 4)
    {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, pa + i, 4);
        std::memcpy(&y, pb + i, 4);
        differ |= (x ^ y) & mask[i / 4];
    }
    return differ == 0;
#endif
}

// Bitwise equality of the fields the control part reads.
inline bool sameControlInputs(const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept
{
    return sameInputs(a, b, CONTROL_INPUT_MASK);
}
} // namespace voice_detail

// Compared field by field where it is read, so that no freshly written copy is read back in wide loads.
inline bool Voice::controlStateIs(const ControlState& c) const noexcept
{
    // Bitwise & rather than &&: the answer is nearly always yes, and this way it takes no branches.
    return sameBits(glidePitch, c.glidePitch) & sameBits(fade, c.fade) & sameBits(gate, c.gate) &
           sameBits(previousGate, c.previousGate) & (note.packed() == c.notes[0]) &
           (previousNote.packed() == c.notes[1]) & ((noteStarted ? 1 : 0) == c.noteStarted) &
           sameBits(carrierEnvelope.level, c.envelopeLevel[0]) & sameBits(modulatorEnvelope.level, c.envelopeLevel[1]) &
           sameBits(filterEnvelope.level, c.envelopeLevel[2]) &
           (static_cast<uint8_t>(carrierEnvelope.stage) == c.envelopeStage[0]) &
           (static_cast<uint8_t>(modulatorEnvelope.stage) == c.envelopeStage[1]) &
           (static_cast<uint8_t>(filterEnvelope.stage) == c.envelopeStage[2]);
}

// Returns true when the last work values still hold and nothing was run. That needs three things:
// the last control run left the state as it found it, nothing has altered that state since, and
// same() confirms equal inputs. Otherwise the control part runs, and record() notes its inputs if
// the state came out unchanged, since repeating the run would then give the same result.
template <typename Same, typename Record>
inline bool Voice::beginSampleWith(Same same, Record record, SharedControl* shared) noexcept
{
    if (atFixedPoint && controlStateIs(controlStateAfter) && same())
        return true;
    // Must be taken before runControl, which advances the state in place; the comparison
    // afterwards tells whether anything still moves, such as a glide, a fade or an envelope.
    const ControlState before = controlState();
    runControl(shared);
    ++workVersion;
    atFixedPoint = controlStateIs(before);
    if (atFixedPoint)
    {
        controlStateAfter = before;
        record();
    }
    recordState(atFixedPoint, before, shared);
    return false;
}

// Called after a full control run, hence WORK_ALL. Settling can be recorded only with a
// SharedControl, because beginSampleChanged later checks it against that object's epoch and
// outside-change count.
inline void Voice::recordState(bool settled, const ControlState& before, const SharedControl* shared) noexcept
{
    workChanges = WORK_ALL;
    stateSettled = settled && shared != nullptr;
    if (stateSettled)
    {
        settledState = before;
        stateEpoch = shared->stateInputsEpoch;
        settledOutsideChanges = shared->outsideChanges;
    }
}

// For a voice run without shared control data: it compares the whole snapshot with its own copy
// and computes filter coefficients at once. Epoch 0 marks a record made here, so the epochs given
// to the other overload must be nonzero for the two kinds of record to stay apart.
inline void Voice::beginSample() noexcept
{
    beginSampleWith([this]() noexcept
                    { return controlEpoch == 0 && voice_detail::sameParameterBits(params, controlParams); },
                    [this]() noexcept
                    {
                        controlParams = params;
                        controlEpoch = 0;
                    },
                    nullptr);
}

// Replaces the snapshot comparison with one integer comparison, so the caller must pass a new
// epoch whenever an input of the control part changes.
inline bool Voice::beginSample(uint64_t controlInputsEpoch, SharedControl& shared) noexcept
{
    return beginSampleWith([this, controlInputsEpoch]() noexcept { return controlEpoch == controlInputsEpoch; },
                           [this, controlInputsEpoch]() noexcept { controlEpoch = controlInputsEpoch; }, &shared);
}

// For a sample on which control inputs changed, so it skips the fixed-point test. It also clears
// atFixedPoint, which makes the next beginSample run the control part in full and establish the
// fixed point anew.
inline void Voice::beginSampleChanged(SharedControl& shared) noexcept
{
    ++workVersion;
    atFixedPoint = false;
    // The state left as it was with these inputs stays so while they do: only the parts of the work that the
    // changed inputs shape are new.
    if (stateSettled && stateEpoch == shared.stateInputsEpoch && settledOutsideChanges == shared.outsideChanges)
    {
        assert(controlStateIs(settledState) && "only the engine's own calls change a voice's control state");
        const uint8_t parts = shared.changedWork;
        workChanges |= parts;
        // stateResults still holds the settled envelope and velocity values, so the work part can
        // run without advancing the state.
        if (parts == WORK_ALL)
        {
            runWorkPart(&shared);
            return;
        }
        // These parts write separate fields of work, so their order is free. They build on depth
        // and frequency from the last runWorkPart, which only inputs marked WORK_ALL would alter
        // here.
        if ((parts & WORK_LEVEL) != 0)
            updateWeight();
        if ((parts & WORK_FEEDBACK) != 0)
            updateFeedback();
        if ((parts & WORK_OFFSETS) != 0)
            updateOffsets();
        // work.filterOn is still current: SVF_ACTIVE is a state input, so switching the filter
        // does not reach this branch but takes the full run below.
        if ((parts & WORK_FILTER) != 0 && work.filterOn)
            prepareFilter(&shared);
        if ((parts & WORK_VOLUME) != 0)
            updateVolume();
        return;
    }
    const ControlState before = controlState();
    runControl(&shared);
    recordState(controlStateIs(before), before, &shared);
}

// Delivers the coefficients for a request that prepareFilter queued. Both copies are needed: the
// core reads work, while the memo supplies later prepareFilter calls whose cutoff and resonance
// are unchanged.
inline void Voice::setFilterCoefficients(float a1, float a2, float a3) noexcept
{
    memoA1 = a1;
    memoA2 = a2;
    memoA3 = a3;
    work.a1 = a1;
    work.a2 = a2;
    work.a3 = a3;
}

inline void Voice::runControl(SharedControl* shared) noexcept
{
    runStatePart();
    runWorkPart(shared);
}

inline void Voice::runStatePart() noexcept
{
    const float* b = params.blockValues;
    const float* s = params.smoothedValues;

    // A gate of 1 fades the sounding note by FADE_STEP per sample. When the fade reaches 0 the
    // gate drops in the same call, so the test below starts the note on a sample whose fade gain
    // is 0; the next call sets fade back to 1.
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
    // Updated after the comparison, so one falling gate starts one note.
    previousGate = gate;

    const NoteEvent& playing = noteStarted ? note : previousNote;
    const float velocity = static_cast<float>(playing.velocity);
    stateResults.vel2 = velocity * velocity;

    // Glide: 0.1 % of the distance remains after glide^2 seconds; the pitch itself is tracked in double.
    const float glide = b[ParamIndex::GLIDE_TIME];
    // The lower bound of 1 avoids dividing by zero: with no glide the coefficient is 0.001, so
    // 99.9 % of the distance is covered in one sample. A glide value of 0.5 at 48000 Hz gives
    // 12000 samples.
    const float glideArg = std::max(glide * glide * sampleRate, 1.0f);
    if (glideArg != glideArgument)
    {
        glideArgument = glideArg;
        glideCoefficient = std::exp(-voice_constants::GLIDE_LN_THOUSANDTH / glideArg);
    }
    const double n = static_cast<double>(playing.note);
    // In this form a pitch that has reached n stays exactly n, which the bitwise fixed-point test
    // relies on.
    glidePitch = static_cast<double>(glideCoefficient) * (glidePitch - n) + n;

    // The carrier and modulator release values are mapped from 0..1 to 0.1..1, whereas the filter
    // envelope takes its release value as it is.
    stateResults.envC = carrierEnvelope.process(b[ParamIndex::ATK_CAR], b[ParamIndex::DEC_CAR], s[ParamIndex::SUS_CAR],
                                                b[ParamIndex::REL_CAR] * 0.9f + 0.1f);
    stateResults.envM = modulatorEnvelope.process(b[ParamIndex::ATK_MOD], b[ParamIndex::DEC_MOD],
                                                  s[ParamIndex::SUS_MOD], b[ParamIndex::REL_MOD] * 0.9f + 0.1f);
    // The filter and its envelope run only while the filter is on.
    if (b[ParamIndex::SVF_ACTIVE] >= 0.5f)
        stateResults.envF = filterEnvelope.process(b[ParamIndex::ATK_SVF], b[ParamIndex::DEC_SVF],
                                                   s[ParamIndex::SUS_SVF], b[ParamIndex::REL_SVF]);
}

// Derives work from params, stateResults, glidePitch and fade without changing any field of
// ControlState, so it can be repeated for new inputs while the state stands still.
inline void Voice::runWorkPart(SharedControl* shared) noexcept
{
    const float* b = params.blockValues;
    const float vel2 = stateResults.vel2;

    // The offset is centred on 0.5: 0.5 adds 72 - 72 = 0 semitones, 0 and 1 shift by 72 down and
    // up.
    const float p = b[ParamIndex::PITCH_OFFSET] * 144.0f + static_cast<float>(glidePitch) - 72.0f;
    work.envC = stateResults.envC;

    const float coarseValue = b[ParamIndex::MOD_COARSE];
    const float fineValue = b[ParamIndex::MOD_FINE];
    // Written as a negated equality so that a NaN on either side counts as changed.
    if (!(coarseValue == memoCoarse && fineValue == memoFine))
    {
        memoCoarse = coarseValue;
        memoFine = fineValue;
        // Coarse 0.25 and fine 0.5 give 8 + 0.5 = 8.5. Coarse 0 gives 0.5 instead of 0, and the
        // cap of 0.999 keeps fine from reaching the next whole ratio.
        memoRatio = std::max(std::round(coarseValue * 32.0f), 0.5f) + std::min(fineValue, 0.999f);
    }
    const float u = b[ParamIndex::UNISON_AMOUNT];
    if (!(p == memoPitch && u == memoUnison && memoRatio == memoOscRatio))
        updateOscillatorMemo(p, u, memoRatio);
    work.frequency = memoFrequency;
    for (int c = 0; c < 3; ++c)
    {
        work.modulatorIncrement[c] = memoModulatorIncrement[c];
        work.carrierIncrement[c] = memoCarrierIncrement[c];
        work.modulatorGain[c] = memoModulatorGain[c];
    }

    // Depth comes before updateFeedback, which multiplies by it, just as frequency is set above
    // before prepareFilter may add it to the cutoff.
    work.depth = memoTaper * (stateResults.envM * 17.0f);
    updateFeedback();
    updateWeight();
    updateOffsets();
    work.unisonOn = u > 0.0f;

    work.filterOn = b[ParamIndex::SVF_ACTIVE] >= 0.5f;
    if (work.filterOn)
        prepareFilter(shared);

    // S-curve H^2 / (H^2 + (1 - H)^2) in its division form; at H = 1 that form gives exactly 1.
    const float hFade = fade;
    // The two ends are handled apart because 1 / hFade has no finite value at 0. At hFade = 0.25
    // the divisor is (1 - 4) x (-0.75) + 0.25 = 2.5, so the gain is 0.1.
    float gain = 1.0f;
    if (hFade != 1.0f)
        gain = hFade == 0.0f ? 0.0f : hFade / ((1.0f - 1.0f / hFade) * (hFade - 1.0f) + hFade);
    work.fadeGain = gain;
    updateVolume();
    work.velocityGain = vel2 * voice_constants::VELOCITY_GAIN + 0.5f;
}

inline void Voice::updateFeedback() noexcept
{
    const float fbk = params.smoothedValues[ParamIndex::MOD_FBK];
    // Cubic in the parameter: at 0.5 with depth 1 it is 1 x 1 x 0.25 = 0.25, stored as 4194304 in
    // 2^24 units.
    const float feedback = (2.0f * fbk) * work.depth * (fbk * fbk);
    work.feedbackScaled = truncToInt32(feedback * TWO_POW_24);
}

inline void Voice::updateWeight() noexcept
{
    const float level = params.smoothedValues[ParamIndex::MOD_LEVEL];
    // At velocity 127 the velocity factor is about 4, so weight runs up to about 4 x level^2.
    work.weight = level * level * (stateResults.vel2 * voice_constants::VELOCITY_WEIGHT);
}

inline void Voice::updateOffsets() noexcept
{
    // The modulator's offset is kept as an integer because renderCore adds it to the integer
    // feedback term; the carrier's stays a float since it is summed with the modulation before
    // conversion.
    work.modulatorOffsetTerm = truncToInt32(params.blockValues[ParamIndex::MOD_OFFSET] * TWO_POW_24);
    work.carrierOffset = params.blockValues[ParamIndex::CAR_OFFSET];
}

inline void Voice::updateVolume() noexcept
{
    const float vol = params.smoothedValues[ParamIndex::MAIN_VOLUME];
    work.volume2 = vol * vol;
}

inline void Voice::prepareFilter(SharedControl* shared) noexcept
{
    const float* b = params.blockValues;
    const float* s = params.smoothedValues;

    const float envF = stateResults.envF;
    const float cut = s[ParamIndex::CUTOFF];
    const float depth = s[ParamIndex::ENV_SVF_DEPTH];
    // The envelope moves the cutoff note from cut x 144 towards 144: cut 0.5, depth 0.5 and a full
    // envelope give 72 + 0.5 x 72 = 108.
    const float nc = envF * depth * (144.0f - cut * 144.0f) + cut * 144.0f;
    // Voices at the same envelope level share the cutoff note, and the exponential with it.
    Exp2Memo& cutoffMemo = shared != nullptr ? shared->cutoffExp2 : cutoffExp2;
    float fc = 440.0f * cutoffMemo((nc - 69.0f) * voice_constants::ONE_TWELFTH);
    if (b[ParamIndex::SVF_KEYTRACK] > 0.5f)
        fc += work.frequency;
    fc = std::min(fc, nyquist);

    // Coefficients depend only on fc and the resonance, which stay put for long stretches.
    const float r = s[ParamIndex::RESONANCE];
    if (r != memoResonance)
    {
        memoResonance = r;
        // Damping falls from 1.9 at r = 0 to 0.2 at r = 1, while the output divisor grows from 1
        // to 4 to offset the louder resonance.
        memoK = 1.9f - 1.7f * (1.7f * r / (0.3f + 1.4f * std::fabs(r)));
        memoOutputDivisor = 3.0f * (r * r) + 1.0f;
        memoCutoff = std::numeric_limits<float>::quiet_NaN(); // a1 depends on k
    }
    const bool newCoefficients = fc != memoCutoff;
    if (newCoefficients)
    {
        memoCutoff = fc;
        const float tanArgument = fc * piOverSampleRate;
        // With shared data the memo coefficients, and the copies put into work below, stay those
        // of the old cutoff until setFilterCoefficients is called, so the queue must be worked off
        // before the core runs. runningVoice must already name this voice, as it tells where the
        // results go.
        if (shared != nullptr)
        {
            // Computed by the engine for all such voices at once, before the core runs.
            const int n = shared->numPending++;
            shared->pendingVoice[n] = shared->runningVoice;
            shared->pendingTanArgument[n] = tanArgument;
            shared->pendingK[n] = memoK;
        }
        else
        {
            filterCoefficients(tanArgument, memoK, memoA1, memoA2, memoA3);
        }
    }

    // 0 low-pass, 0.5 band-pass, 1 high-pass.
    const float mix = s[ParamIndex::SVF_MIX];
    if (!(mix == memoMix))
    {
        memoMix = mix;
        // Defaults are pure band-pass, right for a mix of exactly 0.5. A mix of 0.25 gives a band
        // weight of 0.5, half low-pass and half band-pass; 0.75 gives a high weight of 0.5.
        memoBandWeight = 1.0f;
        memoHighWeight = 0.0f;
        if (mix < 0.5f)
            memoBandWeight = 2.0f * mix;
        else if (mix > 0.5f)
            memoHighWeight = (mix - 0.5f) + mix - 0.5f;
    }
    work.k = memoK;
    work.a1 = memoA1;
    work.a2 = memoA2;
    work.a3 = memoA3;
    work.outputDivisor = memoOutputDivisor;
    work.bandWeight = memoBandWeight;
    work.highWeight = memoHighWeight;
}

// Advances phases, feedback and filter state by one sample from work alone. The vector core must
// give the same bits, so a change to an operation or its order here has to be made there too.
inline void Voice::renderCore() noexcept
{
    coreResets = 0; // this state is the one in use
    int32_t x[3] = {0, 0, 0};
    const int copies = work.unisonOn ? 3 : 1;
    for (int c = 0; c < copies; ++c)
    {
        Operator& op = c == 0 ? modulator : unisonModulators[c - 1];
        Phasor& car = c == 0 ? carrier : unisonCarriers[c - 1];

        // The modulator advances first and then reads.
        op.phase += work.modulatorIncrement[c];
        const int32_t feedbackTerm = static_cast<int32_t>(
            (static_cast<int64_t>(work.feedbackScaled) * static_cast<int64_t>(op.feedbackHistory)) >> 24);
        // Offsets count 2^24 per cycle and phases 2^32, hence the factor 256. The arithmetic is
        // unsigned, so going past a full cycle simply wraps.
        const uint32_t readPhase =
            op.phase + (toPhaseBits(feedbackTerm) + toPhaseBits(work.modulatorOffsetTerm)) * 256u;
        const int32_t v = readSineQ24Split(readPhase);
        // Stores the mean of the new output and the previous history, which smooths the feedback.
        // It takes v before the gain, so the fade near half the sample rate does not act on the
        // feedback path.
        op.feedbackHistory = static_cast<int32_t>(toPhaseBits(v) + toPhaseBits(op.feedbackHistory)) >> 1;
        const int32_t gained =
            static_cast<int32_t>((static_cast<int64_t>(v) * static_cast<int64_t>(work.modulatorGain[c])) >> 24);
        const float m = static_cast<float>(gained) * TWO_POW_MINUS_24;

        // Carriers read before they advance.
        const uint32_t oldPhase = car.phase;
        car.phase += work.carrierIncrement[c];
        // The modulation is measured in cycles: a sum of 0.25 becomes 2^22, and times 256 it is
        // 2^30, a quarter turn of the phase.
        x[c] = readSineQ24Split(
            oldPhase +
            toPhaseBits(truncToInt32((m * work.depth * work.weight + work.carrierOffset) * TWO_POW_24)) * 256u);
    }
    const float sMain = static_cast<float>(x[0]) * TWO_POW_MINUS_24;
    float y = sMain;
    if (work.unisonOn)
        y = (static_cast<float>(x[1]) + static_cast<float>(x[2])) * voice_constants::UNISON_COPY_SCALE + sMain * 0.5f;

    if (work.filterOn)
    {
        // The two stages run in series with the same coefficients, each with its own pair of
        // stored values, and the second takes the first one's mixed output as input.
        for (FilterStage& st : filterStages)
        {
            const float e = y - st.ic2eq;
            const float bp = work.a1 * st.ic1eq + work.a2 * e;
            const float lp = work.a2 * st.ic1eq + st.ic2eq + work.a3 * e;
            // The stored values are replaced only after bp and lp have been computed from the old
            // ones.
            st.ic1eq = 2.0f * bp - st.ic1eq;
            st.ic2eq = 2.0f * lp - st.ic2eq;
            const float hp = y - work.k * bp - lp;
            // Band weight 0 yields lp alone; at band weight 1 the high weight moves the output
            // from bp to hp.
            y = (hp * work.highWeight + bp * (1.0f - work.highWeight)) * work.bandWeight +
                lp * (1.0f - work.bandWeight);
        }
        y = y / work.outputDivisor;
    }
    work.y = y;
}

// Applies the gains after the filter, so they do not disturb its stored values. The product runs
// left to right, and regrouping it could change the rounding and break equality with the vector
// core.
inline float Voice::finishSample() noexcept
{
    return work.y * work.envC * work.fadeGain * work.volume2 * work.velocityGain;
}
