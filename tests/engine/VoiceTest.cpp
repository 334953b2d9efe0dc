/*
 * Plays single voices sample by sample and compares their output and state with values worked out
 * by hand or taken from a second voice. The fixture tests share one voice and one parameter
 * snapshot: a test edits the snapshot, start() arms a note, and render() copies the snapshot into
 * the voice before running it. A voice must be prepared first, and a note begins only after a
 * 64-sample fade, so measurements skip that stretch. The last three tests use no fixture. Two of
 * them change one snapshot field at a time to test the input masks of voice_detail against what a
 * voice really reads, and the third checks those masks against the list of work inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "EngineTestHelpers.h"
#include "core/engine/Voice.h"
#include "core/engine/VoiceRender.h"

using namespace testing_helpers;

namespace
{
constexpr float RATE = 48000.0f;

// GoogleTest builds a new fixture for each test, so a changed patch or a sounding voice cannot
// leak into the next one. Within a test both persist, also from one row of a case table to the
// next.
class VoiceTest : public ::testing::Test
{
protected:
    Voice voice;
    ParameterSnapshot patch = defaultPatch();

    void SetUp() override
    {
        voice.prepare(RATE);
        setParam(patch, ParamIndex::MAIN_VOLUME, 1.0f);
        // Most tests here look at the bare oscillators, so the filter starts switched off; the
        // filter tests turn it on themselves.
        setParam(patch, ParamIndex::SVF_ACTIVE, 0.0f);
    }

    // Only arms the note: the voice first runs its 64-sample fade, even if it was silent, and then
    // takes the note up. The caller has to render past the fade before measuring anything.
    void start(uint8_t note, uint8_t velocity = 127)
    {
        voice.params = patch;
        voice.retrigger();
        voice.note = on(note, 0, velocity);
    }

    // Because the patch is copied in on each call, a setParam() between two calls takes effect at
    // the next one, and a value written straight into voice.params is overwritten. The voice
    // itself runs on from call to call.
    std::vector<float> render(int n)
    {
        voice.params = patch;
        std::vector<float> out(static_cast<size_t>(n));
        for (float& s : out)
            s = voice.renderSample();
        return out;
    }

    // p must belong to the fixture's voice, since that is what render() advances. The frequency is
    // the phase step of one sample as a fraction of a 2^32 cycle, times the rate: 440 Hz at 48 kHz
    // is a step of about 39,370,534. The unsigned subtraction stays right when the phase wraps
    // between the two readings. The default settle time skips the 64-sample fade and leaves room
    // for the pitch to arrive.
    double measuredFrequency(const Phasor& p, int settle = 300)
    {
        render(settle);
        const uint32_t before = p.phase;
        render(1);
        return static_cast<double>(p.phase - before) * RATE / 4294967296.0;
    }

    // Advances the voice by n samples as a side effect, so successive calls measure successive
    // stretches of the note. n must be above 0.
    double rms(int n)
    {
        double sum = 0.0;
        for (float s : render(n))
            sum += static_cast<double>(s) * s;
        return std::sqrt(sum / n);
    }
};

// Equal temperament with note 69 at 440 Hz; twelve notes double the frequency, so 81 gives 880 Hz.
// The argument is a double so that fractional notes work too.
double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The expected fade curve, with h running from 1 down to 0: 1 gives 1, 0.5 gives 0.5, 0.25 gives
// 0.1 and 0 gives 0. The denominator never drops below 0.5, so there is no division by zero.
float fadeGain(float h)
{
    return h * h / (h * h + (1.0f - h) * (1.0f - h));
}
} // namespace

TEST_F(VoiceTest, RetriggerOfASilentVoiceGivesSixtyFourSilentSamplesThenTheNote)
{
    start(69);
    const std::vector<float> out = render(80);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_TRUE(voice.noteStarted);
    // Any nonzero sample among the next sixteen will do, so the test does not depend on which of
    // them is the first to sound.
    bool sounded = false;
    for (int i = 64; i < 80; ++i)
        sounded = sounded || out[static_cast<size_t>(i)] != 0.0f;
    EXPECT_TRUE(sounded);
}

TEST_F(VoiceTest, RetriggerOfASoundingVoiceFadesTheOldNoteThenStartsOnThe65thSample)
{
    // With its reset off the carrier keeps its running phase into the new note, so the first
    // sample of that note does not start from phase zero.
    setParam(patch, ParamIndex::CAR_RESET, 0.0f);
    start(57);
    render(2000);
    Voice continuing = voice; // the old note without the retrigger
    start(69);
    const std::vector<float> out = render(70);
    for (int k = 1; k <= 63; ++k)
    {
        const float reference = continuing.renderSample();
        // h is 63/64 on the first faded sample, 0.5 on the 32nd and 1/64 on the 63rd, where the
        // gain is 1/3970. On the 64th it would be 0, which is why out[63] is compared with exactly
        // 0 below.
        const float h = static_cast<float>(64 - k) / 64.0f;
        EXPECT_NEAR(out[static_cast<size_t>(k - 1)], reference * fadeGain(h), 1e-6f) << k;
    }
    EXPECT_EQ(out[63], 0.0f);
    EXPECT_NE(out[64], 0.0f);
    EXPECT_TRUE(voice.noteStarted);
    EXPECT_EQ(voice.carrierEnvelope.stage, Envelope::Stage::SUSTAIN) << "restarted: attack 0, sustain 1";
}

TEST_F(VoiceTest, PitchFollowsTheNoteAndTheOffset)
{
    struct Case
    {
        uint8_t note;
        float offsetValue;
        double expectedNote;
    };
    // An offset of 0.5 is neutral and the full range spans 144 semitones: 0 moves note 100 down by
    // 72 to 28, 1 moves note 30 up by 72 to 102, and 0.75 moves note 69 up by 36 to 105.
    const Case cases[] = {{69, 0.5f, 69.0}, {60, 0.5f, 60.0}, {100, 0.0f, 28.0}, {30, 1.0f, 102.0}, {69, 0.75f, 105.0}};
    for (const Case& c : cases)
    {
        setParam(patch, ParamIndex::PITCH_OFFSET, c.offsetValue);
        // A new voice for each row keeps the previous row's pitch and phase out of the
        // measurement. The assignment also discards the prepared rate, so prepare() has to follow
        // it.
        voice = Voice{};
        voice.prepare(RATE);
        start(c.note);
        const double f = measuredFrequency(voice.carrier);
        EXPECT_NEAR(f / noteHz(c.expectedNote), 1.0, 1e-5) << int(c.note) << " " << c.offsetValue;
    }
}

TEST_F(VoiceTest, ModulatorRatioFromCoarseAndFine)
{
    struct Case
    {
        float coarse;
        float fine;
        double ratio;
    };
    // Coarse picks a whole ratio up to 32, with 0 standing for 0.5, and fine is added on top. Fine
    // 0.25 adds 0.25, but fine 1 adds only 0.999, which gives 1.499. The last row pins the
    // rounding: a coarse position of 3.5 gives 4, not 3.
    const Case cases[] = {{0.0f, 0.0f, 0.5},   {1.0f / 32.0f, 0.0f, 1.0}, {1.0f, 0.0f, 32.0},
                          {0.0f, 1.0f, 1.499}, {0.5f, 0.25f, 16.25},      {3.5f / 32.0f, 0.0f, 4.0}};
    for (const Case& c : cases)
    {
        setParam(patch, ParamIndex::MOD_COARSE, c.coarse);
        setParam(patch, ParamIndex::MOD_FINE, c.fine);
        voice = Voice{};
        voice.prepare(RATE);
        // Note 45 is 110 Hz, so even ratio 32 gives only 3520 Hz. The modulator then moves far
        // less than one cycle per sample, which the phase difference needs to be unambiguous.
        start(45);
        const double f = measuredFrequency(voice.carrier);
        render(1);
        const uint32_t before = voice.modulator.phase;
        render(1);
        const double fm = static_cast<double>(voice.modulator.phase - before) * RATE / 4294967296.0;
        EXPECT_NEAR(fm / (f * c.ratio), 1.0, 1e-5) << c.coarse << " " << c.fine;
    }
}

TEST_F(VoiceTest, GlideLeavesOneThousandthOfTheDistanceAfterTheGlideTime)
{
    struct Case
    {
        float glide;
        int samplesAfterStart;
    };
    // The glide time grows with the square of the parameter: 1 takes 48,000 samples, or one
    // second, and 0.5 takes a quarter of that. Setting 0 still takes one step, which leaves the
    // same thousandth.
    const Case cases[] = {{0.0f, 1}, {1.0f, 48000}, {0.5f, 12000}};
    for (const Case& c : cases)
    {
        setParam(patch, ParamIndex::GLIDE_TIME, c.glide);
        voice = Voice{};
        voice.prepare(RATE);
        voice.lastNoteOff = off(60); // poly: glides from the last released note
        start(72);
        // The first 63 samples belong to the fade and the glide takes its first step on the 64th,
        // so the row for glide 0 is checked right after that step. From note 60 to 72 the distance
        // is 12, and a thousandth of it is 0.012.
        render(63 + c.samplesAfterStart);
        EXPECT_NEAR(72.0 - voice.glidePitch, 0.012, 0.0002) << c.glide;
    }
    // Mono starts on its own note.
    setParam(patch, ParamIndex::VOICE_COUNT, 1.0f);
    setParam(patch, ParamIndex::GLIDE_TIME, 1.0f);
    // A released note 30 semitones away, together with the longest glide, would leave the pitch
    // far from 50 after 64 samples if the voice started from it.
    voice.lastNoteOff = off(20);
    start(50);
    render(64);
    EXPECT_EQ(voice.glidePitch, 50.0);
}

TEST_F(VoiceTest, UnisonCopiesDetuneByAmount)
{
    struct Case
    {
        float amount;
        double low;  // expected frequency of the lower copy, f = 440 Hz
        double high; // and of the upper copy
    };
    const double f = 440.0;
    // At amount 0.4 each copy is expected midway between 443.84 Hz and its note at amount 0.5. The
    // lower copy gives (443.84 + 369.99) / 2, about 406.92 Hz, and the upper one (443.84 + 523.25)
    // / 2, about 483.55 Hz. At 0.2 both copies sit the same 0.96 Hz above the note.
    const double halfway = 0.5 * 24.0 * 0.16;
    const Case cases[] = {
        {0.2f, f + 0.96, f + 0.96},
        {0.4f, (noteHz(66) - f) * 0.5 + f + halfway, (noteHz(72) - f) * 0.5 + f + halfway},
        {0.5f, noteHz(66), noteHz(72)},
        {1.0f, noteHz(57), noteHz(81)},
    };
    for (const Case& c : cases)
    {
        setParam(patch, ParamIndex::UNISON_AMOUNT, c.amount);
        voice = Voice{};
        voice.prepare(RATE);
        start(69);
        render(300);
        const uint32_t lowBefore = voice.unisonCarriers[0].phase;
        const uint32_t highBefore = voice.unisonCarriers[1].phase;
        render(1);
        const double low = static_cast<double>(voice.unisonCarriers[0].phase - lowBefore) * RATE / 4294967296.0;
        const double high = static_cast<double>(voice.unisonCarriers[1].phase - highBefore) * RATE / 4294967296.0;
        EXPECT_NEAR(low, c.low, 0.02) << c.amount;
        EXPECT_NEAR(high, c.high, 0.02) << c.amount;
    }
    setParam(patch, ParamIndex::UNISON_AMOUNT, 0.0f);
    // Needs a new voice: the copies of the last one have already moved, and the check expects a
    // phase of exactly 0.
    voice = Voice{};
    voice.prepare(RATE);
    start(69);
    render(300);
    EXPECT_EQ(voice.unisonCarriers[0].phase, 0u) << "unison off: the copies do not advance";
}

TEST_F(VoiceTest, FilterResponsesByMixCutoffAndResonance)
{
    struct Case
    {
        const char* name;
        float mix;
        float cutoffNote;
        float resonance;
        double minRatio;
        double maxRatio;
    };
    // Note 81 (880 Hz) against the unfiltered level.
    const Case cases[] = {
        {"low-pass far below", 0.0f, 40.0f, 0.0f, 0.0, 0.02},
        {"low-pass far above", 0.0f, 130.0f, 0.0f, 0.95, 1.05},
        {"high-pass far below", 1.0f, 40.0f, 0.0f, 0.95, 1.05},
        {"high-pass far above", 1.0f, 130.0f, 0.0f, 0.0, 0.02},
        {"band-pass at the note", 0.5f, 81.0f, 0.0f, 0.2, 0.35},
        {"band-pass far away", 0.5f, 130.0f, 0.0f, 0.0, 0.1},
        {"resonance 1 divides by 4", 0.0f, 144.0f, 1.0f, 0.2, 0.3},
    };
    // Without key tracking the cutoff parameter times 144 is the cutoff note itself, so 40 means
    // about 82 Hz and 130 about 14.9 kHz, whatever note is held.
    setParam(patch, ParamIndex::SVF_KEYTRACK, 0.0f);
    start(81);
    render(2000);
    // 4800 samples hold exactly 88 cycles of 880 Hz, so the level does not depend on where in a
    // cycle the measurement starts. The same held note serves all rows, which keeps this one
    // reference valid.
    const double dry = rms(4800);
    for (const Case& c : cases)
    {
        setParam(patch, ParamIndex::SVF_ACTIVE, 1.0f);
        setParam(patch, ParamIndex::SVF_MIX, c.mix);
        setParam(patch, ParamIndex::CUTOFF, c.cutoffNote / 144.0f);
        setParam(patch, ParamIndex::RESONANCE, c.resonance);
        // Lets the filter settle for 0.2 seconds after its parameters jump, so the previous row
        // does not colour the level.
        render(9600);
        const double ratio = rms(4800) / dry;
        EXPECT_GE(ratio, c.minRatio) << c.name;
        EXPECT_LE(ratio, c.maxRatio) << c.name;
    }
}

TEST_F(VoiceTest, CutoffClampsAtNyquistAndKeytrackingAddsTheNoteBeforeTheClamp)
{
    setParam(patch, ParamIndex::SVF_ACTIVE, 1.0f);
    setParam(patch, ParamIndex::SVF_KEYTRACK, 0.0f);
    setParam(patch, ParamIndex::RESONANCE, 0.5f);
    // Starts from a new voice each time, so two calls differ only in the two arguments and their
    // outputs can be compared for exact equality.
    auto renderWith = [this](float cutoff, float keytrack)
    {
        setParam(patch, ParamIndex::CUTOFF, cutoff);
        setParam(patch, ParamIndex::SVF_KEYTRACK, keytrack);
        voice = Voice{};
        voice.prepare(RATE);
        start(69);
        return render(500);
    };
    // Cutoff 1 is note 144, about 33.5 kHz, and 0.98 is note 141.12, about 28.4 kHz. Both lie
    // above 24 kHz and must end at the same clamped value.
    EXPECT_EQ(renderWith(1.0f, 0.0f), renderWith(0.98f, 0.0f)) << "both above Nyquist";
    // 24 kHz minus less than 440 Hz: keytracking pushes it to the clamp.
    const float belowNyquist = (69.0f + 12.0f * std::log2(23800.0f / 440.0f)) / 144.0f;
    // Shows first that 23.8 kHz sounds different from the clamped cutoff; otherwise the equality
    // on the next line would prove nothing.
    EXPECT_NE(renderWith(belowNyquist, 0.0f), renderWith(1.0f, 0.0f));
    EXPECT_EQ(renderWith(belowNyquist, 1.0f), renderWith(1.0f, 0.0f));
}

TEST_F(VoiceTest, ModulatorAboveHalfTheRateAddsNoFeedbackDepth)
{
    // fm = 0.75 x the rate: the clamped depth is 0, so the feedback term vanishes.
    setParam(patch, ParamIndex::MOD_FBK, 1.0f);
    setParam(patch, ParamIndex::MOD_LEVEL, 1.0f);
    setParam(patch, ParamIndex::MOD_COARSE, 0.0f); // ratio 0.5
    // About note 157.25. Taking off the played note 60 and adding the neutral 72 gives an offset
    // parameter of about 1.175, past the usual end at 1, which puts the carrier at 72 kHz and the
    // modulator at 36 kHz.
    const double noteFor72k = 69.0 + 12.0 * std::log2(72000.0 / 440.0);
    setParam(patch, ParamIndex::PITCH_OFFSET, static_cast<float>((noteFor72k - 60.0 + 72.0) / 144.0));
    start(60);
    render(300);
    Operator plain = voice.modulator;
    // Computed in float from the voice's own parameters and glide pitch, because the feedback
    // histories below are compared exactly and a slightly different frequency would split them.
    const float fm = 0.5f * 440.0f *
                     std::exp2((voice.params.blockValues[ParamIndex::PITCH_OFFSET] * 144.0f +
                                static_cast<float>(voice.glidePitch) - 72.0f - 69.0f) *
                               0.083333336f);
    // Secures the premise: at a frequency below half the rate the comparison in the loop would
    // test something else.
    ASSERT_GT(fm, 0.7f * RATE);
    for (int i = 0; i < 200; ++i)
    {
        plain.process(fm, 0.0f, 0.0f);
        render(1);
        ASSERT_EQ(voice.modulator.feedbackHistory, plain.feedbackHistory) << i;
    }
}

TEST_F(VoiceTest, PhaseResetsAndOffsetsAtNoteStart)
{
    setParam(patch, ParamIndex::MOD_RESET, 0.0f);
    setParam(patch, ParamIndex::CAR_RESET, 0.0f);
    voice.lastNoteOff = off(60); // no glide at the note start
    start(60);
    render(500);
    voice.retrigger();
    render(63);
    const uint32_t carrierBefore = voice.carrier.phase;
    const uint32_t modBefore = voice.modulator.phase;
    render(1);
    EXPECT_NE(voice.carrier.phase - carrierBefore, voice.carrier.phase) << "carrier ran on";
    EXPECT_NE(voice.modulator.phase - modBefore, voice.modulator.phase) << "modulator ran on";

    setParam(patch, ParamIndex::MOD_RESET, 1.0f);
    setParam(patch, ParamIndex::CAR_RESET, 1.0f);
    setParam(patch, ParamIndex::CAR_OFFSET, 0.5f);
    voice.retrigger();
    render(63);
    // The offset of half a cycle is already set, yet the stored phase is expected to be one plain
    // step. The offset therefore acts when the wave is read and is not part of the phase.
    const uint32_t inc = phaseIncrement(noteHz(60), voice.carrier.phaseScale);
    render(1);
    EXPECT_NEAR(static_cast<double>(voice.carrier.phase), static_cast<double>(inc), 8.0)
        << "reset at the note start, then one step";
    // Without modulation an offset of half a cycle inverts the carrier.
    Voice plain = voice;
    plain.params.blockValues[ParamIndex::CAR_OFFSET] = 0.0f;
    // Calls renderSample() directly on both voices, because render() would copy the patch in and
    // reach only the fixture's voice.
    const float inverted = voice.renderSample();
    const float upright = plain.renderSample();
    EXPECT_NEAR(inverted, -upright, 1e-6f);
    EXPECT_NE(upright, 0.0f);
}

// The engine decides whether the voices' parameters changed by comparing only the fields their control parts
// read. Every other field, block or smoothed, must leave a voice's output and state untouched.
TEST(VoiceControlInputs, NoOtherSnapshotFieldChangesAVoice)
{
    ScopedFlushDenormals ftz;
    ParameterSnapshot patch = defaultPatch();
    // Everything on that could read a parameter: filter with key tracking and envelope, unison, feedback.
    for (auto [index, value] : {std::pair{ParamIndex::UNISON_AMOUNT, 0.6f},
                                {ParamIndex::MOD_LEVEL, 0.5f},
                                {ParamIndex::MOD_FBK, 0.3f},
                                {ParamIndex::ENV_SVF_DEPTH, 0.4f},
                                {ParamIndex::SUS_SVF, 0.5f},
                                {ParamIndex::RESONANCE, 0.6f},
                                {ParamIndex::SVF_MIX, 0.7f},
                                {ParamIndex::GLIDE_TIME, 0.1f},
                                {ParamIndex::MOD_OFFSET, 0.25f},
                                {ParamIndex::CAR_OFFSET, 0.125f}})
        setParam(patch, index, value);

    // Plays three notes, each held for 700 samples and released for 300, gliding from note 40 at
    // the first. The modulator phase and a filter memory are appended so that a difference that
    // has not yet reached the output still shows.
    auto renderVoice = [](const ParameterSnapshot& p)
    {
        Voice v;
        v.prepare(RATE);
        v.params = p;
        std::vector<float> out;
        for (int note = 0; note < 3; ++note)
        {
            v.retrigger();
            v.note = on(static_cast<uint8_t>(48 + note * 7), 0, 90);
            v.lastNoteOff = off(40);
            for (int i = 0; i < 700; ++i)
                out.push_back(v.renderSample());
            v.release();
            for (int i = 0; i < 300; ++i)
                out.push_back(v.renderSample());
        }
        out.push_back(static_cast<float>(v.modulator.phase));
        out.push_back(v.filterStages[1].ic2eq);
        return out;
    };
    const std::vector<float> reference = renderVoice(patch);

    int others = 0;
    for (int array = 0; array < 2; ++array)
    {
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            ParameterSnapshot changed = patch;
            float& field = array == 0 ? changed.blockValues[i] : changed.smoothedValues[i];
            // Picks 0.2 if the field already holds 0.9, so the changed snapshot always differs
            // from the patch.
            field = field == 0.9f ? 0.2f : 0.9f;
            // Asks the comparison under test itself: if it sees the change, the field counts as an
            // input and is skipped. The render then has to prove that the remaining fields have no
            // effect.
            const bool read = !voice_detail::sameControlInputs(changed, patch);
            if (read)
                continue;
            ++others;
            const std::vector<float> out = renderVoice(changed);
            ASSERT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0)
                << (array == 0 ? "block value " : "smoothed value ") << i << " changes the voice";
        }
    }
    // Fails when the set of inputs grows or shrinks. The counts are tied together across the
    // tests: 31 inputs, 17 of them steering the state, leave the 14 work inputs counted further
    // down.
    EXPECT_EQ(others, 2 * NUM_PARAMETERS - 31) << "31 fields are the control part's inputs";
}

// The engine runs only the work part of a voice whose control state stands still while no field that the
// state's course depends on changes. Every other field the control part reads must leave that course untouched.
TEST(VoiceControlInputs, OnlyTheStateInputsSteerTheControlState)
{
    ScopedFlushDenormals ftz;
    ParameterSnapshot patch = defaultPatch();
    for (auto [index, value] : {std::pair{ParamIndex::UNISON_AMOUNT, 0.6f},
                                {ParamIndex::MOD_LEVEL, 0.5f},
                                {ParamIndex::ENV_SVF_DEPTH, 0.4f},
                                {ParamIndex::GLIDE_TIME, 0.1f},
                                {ParamIndex::ATK_CAR, 0.2f},
                                {ParamIndex::ATK_SVF, 0.3f},
                                {ParamIndex::SUS_CAR, 0.7f}})
        setParam(patch, index, value);

    // The state after every sample of a few notes with retriggers in the fade, released in the middle.
    auto stateCourse = [](const ParameterSnapshot& p)
    {
        Voice v;
        v.prepare(RATE);
        v.params = p;
        std::vector<double> course;
        for (int note = 0; note < 3; ++note)
        {
            v.retrigger();
            v.note = on(static_cast<uint8_t>(48 + note * 7), 0, static_cast<uint8_t>(60 + note * 30));
            v.lastNoteOff = off(40);
            for (int i = 0; i < 900; ++i)
            {
                // Sample 30 lies inside the 64-sample fade of the second note, so this covers a
                // retrigger that arrives before the previous one has finished.
                if (i == 30 && note == 1)
                    v.retrigger();
                if (i == 600)
                    v.release();
                v.renderSample();
                course.insert(course.end(),
                              {v.glidePitch, v.fade, v.gate, v.carrierEnvelope.level, v.modulatorEnvelope.level,
                               v.filterEnvelope.level, static_cast<double>(v.carrierEnvelope.stage),
                               static_cast<double>(v.modulatorEnvelope.stage),
                               static_cast<double>(v.filterEnvelope.stage), v.noteStarted ? 1.0 : 0.0});
            }
        }
        return course;
    };
    const std::vector<double> reference = stateCourse(patch);

    int workOnly = 0;
    for (int array = 0; array < 2; ++array)
    {
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            ParameterSnapshot changed = patch;
            float& field = array == 0 ? changed.blockValues[i] : changed.smoothedValues[i];
            field = field == 0.9f ? 0.2f : 0.9f;
            // Keeps only fields that the control part reads but the state mask leaves out: the
            // first comparison must see the change and the second must not.
            if (voice_detail::sameControlInputs(changed, patch) ||
                !voice_detail::sameInputs(changed, patch, voice_detail::STATE_INPUT_MASK))
                continue;
            ++workOnly;
            EXPECT_EQ(stateCourse(changed), reference)
                << (array == 0 ? "block value " : "smoothed value ") << i << " steers the control state";
        }
    }
    EXPECT_EQ(workOnly, 31 - 17) << "17 of the control part's 31 inputs steer its state";
}

// A change of the other inputs recomputes only the parts of the work they are listed with: every one of them
// must be listed, once.
TEST(VoiceControlInputs, EveryInputOutsideTheStateHasItsPartOfTheWork)
{
    int listed = 0;
    for (int array = 0; array < 2; ++array)
    {
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            // The masks hold the block values first and the smoothed values after them, so
            // smoothed field 3 is word NUM_PARAMETERS + 3.
            const bool control = voice_detail::CONTROL_INPUT_MASK.words[array * NUM_PARAMETERS + i] != 0;
            const bool state = voice_detail::STATE_INPUT_MASK.words[array * NUM_PARAMETERS + i] != 0;
            int entries = 0;
            for (const auto& in : voice_detail::WORK_INPUTS)
                entries += (in.smoothed == (array == 1) && in.index == i) ? 1 : 0;
            // Expects exactly one entry for a work input and none for any other field, so a
            // missing, a doubled and a stray entry all fail.
            EXPECT_EQ(entries, control && !state ? 1 : 0) << (array == 0 ? "block value " : "smoothed value ") << i;
            listed += entries;
        }
    }
    EXPECT_EQ(listed, 14);
}
