/*
 * Plays notes into a whole engine and checks which voice takes a key, what the stack of held keys
 * keeps, how notes end, and how effects, new sample rates and copies behave. Most tests share a
 * fixture whose engine is prepared and given a patch before each test. Note events change the
 * voices at once, while fades and releases advance only as samples are rendered, so the number of
 * samples between two events is part of a test's meaning. The last test compares the vector core
 * with the voice-by-voice core, bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "EngineTestHelpers.h"
#include "core/engine/SynthEngine.h"

using namespace testing_helpers;

namespace
{
class EngineTest : public ::testing::Test
{
protected:
    SynthEngine engine;
    // The test's own copy of the parameters: changes made here add up, and reach the engine only
    // with the next applyParams.
    ParameterSnapshot patch = defaultPatch();

    void SetUp() override
    {
        engine.prepare(48000.0f);
        applyParams(engine, patch);
    }

    void setVoiceCount(int n)
    {
        setParam(patch, ParamIndex::VOICE_COUNT, static_cast<float>(n));
        applyParams(engine, patch);
    }

    // Moves the engine on by n samples and drops the output, for tests that look at its state
    // afterwards.
    void render(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.renderSample();
    }

    // Index of the voice whose note-on came last.
    int newestVoice() const
    {
        // A larger stamp means a later note-on. The strict comparison keeps the lowest index when
        // stamps are equal, so the result is 0 if no voice stands out.
        int best = 0;
        for (int k = 1; k < SynthEngine::NUM_VOICES; ++k)
            if (engine.voiceAge[k] > engine.voiceAge[best])
                best = k;
        return best;
    }

    // Lists the held keys from the oldest to the newest. Only the first numHeldNotes entries
    // count, and channels are left out, so the same note on two channels would appear twice.
    std::vector<uint8_t> stackNotes() const
    {
        std::vector<uint8_t> notes;
        for (int i = 0; i < engine.numHeldNotes; ++i)
            notes.push_back(engine.heldNotes[i].note);
        return notes;
    }
};
} // namespace

TEST_F(EngineTest, PolyAllocatesTheOldestFreeVoiceAndStealsVoiceZeroWhenAllAreHeld)
{
    struct Case
    {
        const char* name;
        bool releaseEach;
        std::vector<int> expected;
    };
    // Nine keys on eight voices. In the second case each key is up again before the next one, yet
    // the voices still go round: the choice follows the oldest stamp, not the lowest free index.
    const Case cases[] = {
        {"held in turn", false, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
        {"released in turn", true, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const Case& c : cases)
    {
        SynthEngine e;
        applyParams(e, patch);
        for (int i = 0; i < 9; ++i)
        {
            const uint8_t note = static_cast<uint8_t>(60 + i);
            e.handleNoteEvent(on(note));
            // Stays -1 if no voice holds the key, which fails against any expected index. No
            // samples are rendered in this test, so a voice counts as free once its key is up,
            // even before its release has run.
            int chosen = -1;
            for (int k = 0; k < 16; ++k)
                if (e.voices[k].note.note == note && e.voices[k].held)
                    chosen = k;
            EXPECT_EQ(chosen, c.expected[static_cast<size_t>(i)]) << c.name << " key " << i;
            if (c.releaseEach)
                e.handleNoteEvent(off(note));
        }
    }
}

TEST_F(EngineTest, NoteOffReleasesOnlyTheMatchingChannelAndNote)
{
    engine.handleNoteEvent(on(60, 0));
    // The same note on another channel is a key of its own and takes voice 1.
    engine.handleNoteEvent(on(60, 1));
    engine.handleNoteEvent(off(60, 0));
    EXPECT_FALSE(engine.voices[0].held);
    EXPECT_TRUE(engine.voices[1].held);
    EXPECT_EQ(engine.voices[0].carrierEnvelope.stage, Envelope::Stage::RELEASE);
    EXPECT_EQ(engine.voices[2].lastNoteOff.note, 60) << "every voice sees the last note-off";
}

TEST_F(EngineTest, HeldNoteStackKeepsOrderAndOneEntryPerKey)
{
    engine.handleNoteEvent(on(60));
    engine.handleNoteEvent(on(62));
    engine.handleNoteEvent(on(60)); // pressed again without a note-off: moves to the top
    EXPECT_EQ(stackNotes(), (std::vector<uint8_t>{62, 60}));
    // One note-off clears the key although it was pressed twice, because the second press moved
    // its entry instead of adding another.
    engine.handleNoteEvent(off(60));
    EXPECT_EQ(stackNotes(), (std::vector<uint8_t>{62}));
    EXPECT_TRUE(engine.anyNoteHeld);
    engine.handleNoteEvent(off(70)); // a key that is not down
    EXPECT_EQ(stackNotes(), (std::vector<uint8_t>{62}));
    engine.handleNoteEvent(off(62));
    EXPECT_FALSE(engine.anyNoteHeld);
}

TEST_F(EngineTest, FullHeldNoteStackDropsItsOldestEntry)
{
    // Sends 256 different keys to a stack that holds 128. Each key of channel 1 pushes out the
    // oldest entry, so in the end channel 0 is gone and channel 1 lies there in playing order.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 128; ++n)
            engine.handleNoteEvent(on(static_cast<uint8_t>(n), static_cast<uint8_t>(ch)));
    ASSERT_EQ(engine.numHeldNotes, 128);
    EXPECT_EQ(engine.heldNotes[0].channel, 1);
    EXPECT_EQ(engine.heldNotes[0].note, 0);
    EXPECT_EQ(engine.heldNotes[127].note, 127);
    EXPECT_EQ(engine.heldNotes[127].channel, 1);
}

TEST_F(EngineTest, MonoLegatoGlidesWithoutRetriggerAndReturnsToTheLastHeldKey)
{
    setVoiceCount(1);
    engine.handleNoteEvent(on(57));
    // Long enough for the start fade to end, so that a gate of 0 after the next key means no new
    // fade was begun.
    render(200);
    const float levelBefore = engine.voices[0].carrierEnvelope.level;
    engine.handleNoteEvent(on(60));
    EXPECT_EQ(engine.voices[0].gate, 0.0f) << "legato: no fade";
    EXPECT_EQ(engine.voices[0].note.note, 60);
    render(1);
    EXPECT_EQ(engine.voices[0].carrierEnvelope.level, levelBefore);
    // The top key goes up while 57 is still down below it: the voice takes that note back and
    // stays held.
    engine.handleNoteEvent(off(60));
    EXPECT_EQ(engine.voices[0].note.note, 57);
    EXPECT_TRUE(engine.voices[0].held);
    engine.handleNoteEvent(off(57));
    EXPECT_FALSE(engine.voices[0].held);
    EXPECT_EQ(engine.voices[0].carrierEnvelope.stage, Envelope::Stage::RELEASE);

    // Hold A, press B, release A: B stays.
    engine.handleNoteEvent(on(50));
    engine.handleNoteEvent(on(52));
    // Key 50 lies below the sounding key, so only its stack entry goes and the voice is left
    // alone.
    engine.handleNoteEvent(off(50));
    EXPECT_EQ(engine.voices[0].note.note, 52);
    EXPECT_TRUE(engine.voices[0].held);
}

TEST_F(EngineTest, AfterSwitchingToMonoWithKeysDownANewKeyRetriggers)
{
    engine.handleNoteEvent(on(60)); // voice 0
    engine.handleNoteEvent(on(64)); // voice 1
    engine.handleNoteEvent(off(60));
    // One second at 48000 Hz.
    render(48000); // voice 0 has released to silence, voice 1 still holds
    ASSERT_FALSE(engine.voices[0].active);
    setVoiceCount(1);
    // Key 64 is still down, but on voice 1. Held keys alone must therefore not make this a legato
    // note: voice 0 is silent, and only a new start makes it sound.
    engine.handleNoteEvent(on(67));
    EXPECT_EQ(engine.voices[0].gate, 1.0f) << "retriggered, not renamed while silent";
    EXPECT_TRUE(engine.voices[0].active);
    render(200);
    EXPECT_TRUE(engine.voices[0].carrierEnvelope.active);
}

TEST_F(EngineTest, LoweredVoiceCountLetsHigherVoicesSoundUntilTheirNoteOff)
{
    for (uint8_t n = 60; n < 68; ++n)
        engine.handleNoteEvent(on(n));
    // Voices 0 to 7 took notes 60 to 67, so voice 6, now above the count, plays note 66. The lower
    // count must neither cut it off nor keep its note-off from reaching it.
    setVoiceCount(2);
    render(100);
    EXPECT_TRUE(engine.voices[6].active);
    engine.handleNoteEvent(off(66));
    EXPECT_EQ(engine.voices[6].carrierEnvelope.stage, Envelope::Stage::RELEASE);
}

TEST_F(EngineTest, NoteOffDuringTheStartFadeStillEndsTheNote)
{
    struct Case
    {
        const char* name;
        int samplesBeforeOff;
    };
    // The fade lasts 64 samples, so 63 rendered samples leave exactly one to go. A note-off
    // forgotten during the fade would leave the voice sounding until the loop below gives up after
    // 48000 samples.
    const Case cases[] = {{"on and off in the same sample", 0},
                          {"off halfway through the fade", 30},
                          {"off on the last fade sample", 63}};
    for (const Case& c : cases)
    {
        SynthEngine e;
        applyParams(e, patch);
        e.handleNoteEvent(on(60));
        for (int i = 0; i < c.samplesBeforeOff; ++i)
            e.renderSample();
        e.handleNoteEvent(off(60));
        for (int i = 0; i < 48000 && e.voices[0].active; ++i)
            e.renderSample();
        EXPECT_FALSE(e.voices[0].active) << c.name;
    }
}

TEST_F(EngineTest, StampsStayOrderedAndNonZeroPastSixtyFiveThousandNotes)
{
    // 70000 note-ons are more than the 65536 values of a 16-bit counter, so stamps of that width
    // would have wrapped on the way.
    for (int i = 0; i < 70000; ++i)
    {
        const uint8_t note = static_cast<uint8_t>(i % 120);
        engine.handleNoteEvent(on(note));
        engine.handleNoteEvent(off(note));
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_NE(engine.voiceAge[k], 0);
    // Still the oldest free voice first: the next note goes to the voice after the newest one.
    const int newest = newestVoice();
    engine.handleNoteEvent(on(100));
    // The voices go round in turn and 70000 is a multiple of 8, so the last note was on voice 7
    // and the next belongs on voice 0. A stamp out of order would break the turn.
    EXPECT_EQ(newestVoice(), (newest + 1) % 8);
    engine.handleNoteEvent(off(100));
    EXPECT_FALSE(engine.voices[newestVoice()].held) << "the note-off still finds the voice";
}

TEST_F(EngineTest, StartsPreparedAndIgnoresInvalidSampleRates)
{
    SynthEngine fresh;
    EXPECT_EQ(fresh.sampleRate, 44100.0f);
    applyParams(fresh, patch);
    fresh.handleNoteEvent(on(60));
    for (int i = 0; i < 200; ++i)
    {
        const StereoSample s = fresh.renderSample();
        ASSERT_TRUE(std::isfinite(s.left));
    }
    // NaN fails every ordered comparison and infinity is greater than 0, so a plain test for rates
    // at or below 0 would let both through. The old rate must stay, in the engine and in its
    // voices.
    for (float bad : {0.0f, -48000.0f, std::nanf(""), INFINITY})
    {
        fresh.prepare(bad);
        EXPECT_EQ(fresh.sampleRate, 44100.0f);
        EXPECT_EQ(fresh.voices[3].sampleRate, 44100.0f);
    }
}

TEST_F(EngineTest, DelayReadInterpolatesBehindTheNewestSample)
{
    // Slot k holds k + 1 and the newest is slot 7, so a delay of d samples should read 8 - d: 2.5
    // gives 5.5.
    for (uint32_t i = 0; i < 8; ++i)
        engine.delayLine[i] = static_cast<float>(i + 1);
    engine.delayWriteIndex = 8; // the newest sample is slot 7
    EXPECT_EQ(engine.readDelay(0.0f), 8.0f);
    EXPECT_EQ(engine.readDelay(1.0f), 7.0f);
    EXPECT_NEAR(engine.readDelay(2.5f), 5.5f, 1e-5f) << "a line is reproduced exactly by the cubic";
    // On a constant line the result is the constant only if the interpolation weights add up to 1.
    // The two long delays reach back past slot 0, so they also cover the wrap to the end of the
    // line.
    for (float& s : engine.delayLine)
        s = 0.25f;
    for (float d : {0.3f, 1.7f, 100.123f, 3000.9f})
        EXPECT_NEAR(engine.readDelay(d), 0.25f, 1e-6f) << d;
}

TEST_F(EngineTest, ChorusAndDistortionAreSwitchedByTheirBlockValues)
{
    engine.handleNoteEvent(on(60));
    render(2000);
    // Smoothed value up, block value 0: both sides stay equal.
    engine.params.smoothedValues[ParamIndex::CHORUS_DEPTH] = 1.0f;
    engine.params.smoothedValues[ParamIndex::DIST_AMOUNT] = 1.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const StereoSample s = engine.renderSample();
        ASSERT_EQ(s.left, s.right);
    }
    // The write position has not moved, so the chorus was skipped altogether and not just mixed in
    // at zero.
    EXPECT_EQ(engine.delayWriteIndex, 0u);
    engine.params.blockValues[ParamIndex::CHORUS_DEPTH] = 0.5f;
    bool differs = false;
    for (int i = 0; i < 2000; ++i)
    {
        const StereoSample s = engine.renderSample();
        differs = differs || s.left != s.right;
    }
    EXPECT_TRUE(differs);

    // Volume 0 with the distortion on: silent.
    setParam(patch, ParamIndex::MAIN_VOLUME, 0.0f);
    setParam(patch, ParamIndex::DIST_AMOUNT, 1.0f);
    applyParams(engine, patch);
    // The output has to be exactly 0 from the first sample on, so the distortion may add nothing
    // of its own.
    for (int i = 0; i < 500; ++i)
    {
        const StereoSample s = engine.renderSample();
        ASSERT_EQ(s.left, 0.0f);
        ASSERT_EQ(s.right, 0.0f);
    }
}

TEST_F(EngineTest, PreparationRestartsTheChorusLfosAndKeepsVoicesPlaying)
{
    setParam(patch, ParamIndex::CHORUS_DEPTH, 1.0f);
    applyParams(engine, patch);
    engine.handleNoteEvent(on(60));
    // Gives the LFOs time to leave their starting phases, so that the values below come from the
    // new preparation.
    render(1000);
    engine.prepare(96000.0f);
    // A quarter and a half cycle: the two LFOs start 90 degrees apart.
    EXPECT_EQ(engine.chorusLfos[0].phase, 1u << 30);
    EXPECT_EQ(engine.chorusLfos[1].phase, 1u << 31);
    EXPECT_TRUE(engine.voices[0].active);
    EXPECT_EQ(engine.voices[0].sampleRate, 96000.0f);
}

TEST_F(EngineTest, ACopiedEngineRendersIdenticalSamples)
{
    setParam(patch, ParamIndex::CHORUS_DEPTH, 0.8f);
    setParam(patch, ParamIndex::DIST_AMOUNT, 0.6f);
    setParam(patch, ParamIndex::UNISON_AMOUNT, 0.7f);
    setParam(patch, ParamIndex::MOD_LEVEL, 0.5f);
    applyParams(engine, patch);
    // Copied before the first note, so all voices, effects and random state must develop alike in
    // both. Rendering in alternation would expose state still shared between them, since each
    // engine would then disturb the other.
    SynthEngine copy = engine;
    for (int i = 0; i < 5000; ++i)
    {
        if (i % 700 == 0)
        {
            engine.handleNoteEvent(on(static_cast<uint8_t>(40 + i / 100)));
            copy.handleNoteEvent(on(static_cast<uint8_t>(40 + i / 100)));
        }
        const StereoSample a = engine.renderSample();
        const StereoSample b = copy.renderSample();
        ASSERT_EQ(a.left, b.left);
        ASSERT_EQ(a.right, b.right);
    }
}

TEST_F(EngineTest, ManyShortNotesAndRepeatedNoteOnsAllReleaseCleanly)
{
    // The shortest carrier release, so that voices come to rest quickly and are taken again in
    // many different states.
    setParam(patch, ParamIndex::REL_CAR, 0.0f);
    applyParams(engine, patch);
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i)
    {
        const uint8_t note = static_cast<uint8_t>(rng() % 128);
        const uint8_t ch = static_cast<uint8_t>(rng() % 16);
        engine.handleNoteEvent(on(note, ch));
        // Between on and off there is one sample or none, and the same goes for the gap to the
        // next note, so many events fall on the same sample and many notes end inside their start
        // fade.
        if (rng() % 4 == 0)
            engine.renderSample();
        engine.handleNoteEvent(off(note, ch));
        if (rng() % 2 == 0)
            engine.renderSample();
    }
    render(48000);
    EXPECT_EQ(countActiveVoices(engine), 0);
    EXPECT_EQ(engine.numHeldNotes, 0);

    // One key is pressed 1000 times and let go once. That single note-off has to end it on
    // whichever voices it has sounded, or a note would hang.
    for (int i = 0; i < 1000; ++i)
    {
        engine.handleNoteEvent(on(64));
        if (i % 3 == 0)
            engine.renderSample();
    }
    engine.handleNoteEvent(off(64));
    render(48000);
    EXPECT_EQ(countActiveVoices(engine), 0);
}

TEST(EngineRandomParameters, OutputIsAlwaysFiniteAndNeverSubnormal)
{
    ScopedFlushDenormals flush;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    for (float rate : rates)
    {
        // One engine lasts through all 40 blocks of a rate, so new parameters meet voices, filters
        // and effects still sounding from the block before.
        SynthEngine engine;
        engine.prepare(rate);
        for (int block = 0; block < 40; ++block)
        {
            ParameterSnapshot p;
            for (int i = 0; i < NUM_PARAMETERS; ++i)
            {
                // Range ends are as likely as the values between them.
                const unsigned pick = rng() % 4;
                const float v = pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng);
                p.blockValues[i] = v;
                // The smoothed value is set to the same number, so each parameter jumps to its new
                // value instead of gliding there, which is the harder case for filters and
                // feedback.
                p.smoothedValues[i] = v;
            }
            // The voice count is a plain number from 1 to 16, not a value from 0 to 1, so it
            // replaces what the loop put there.
            const float voices = static_cast<float>(1 + rng() % 16);
            p.blockValues[ParamIndex::VOICE_COUNT] = voices;
            p.smoothedValues[ParamIndex::VOICE_COUNT] = voices;
            applyParams(engine, p);
            for (int i = 0; i < 256; ++i)
            {
                // About four events in a block of 256 samples. A third are note-offs for a random
                // key, often one that is not down.
                if (rng() % 64 == 0)
                {
                    const uint8_t note = static_cast<uint8_t>(rng() % 128);
                    engine.handleNoteEvent(rng() % 3 == 0 ? off(note) : on(note, 0, static_cast<uint8_t>(rng() % 128)));
                }
                const StereoSample s = engine.renderSample();
                for (float x : {s.left, s.right})
                {
                    ASSERT_TRUE(std::isfinite(x)) << rate << " block " << block;
                    ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << rate << " block " << block;
                }
            }
        }
    }
}

namespace
{
// The whole core state of a voice, as bits.
std::vector<uint32_t> coreState(const Voice& v)
{
    // Compares the bit pattern, not the number: == would take 0.0 and -0.0 as equal, and would
    // call two identical NaNs different.
    auto bits = [](float x)
    {
        uint32_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    std::vector<uint32_t> s = {v.modulator.phase, static_cast<uint32_t>(v.modulator.feedbackHistory), v.carrier.phase};
    for (int c = 0; c < 2; ++c)
    {
        s.push_back(v.unisonModulators[c].phase);
        s.push_back(static_cast<uint32_t>(v.unisonModulators[c].feedbackHistory));
        s.push_back(v.unisonCarriers[c].phase);
    }
    for (const FilterStage& st : v.filterStages)
    {
        s.push_back(bits(st.ic1eq));
        s.push_back(bits(st.ic2eq));
    }
    return s;
}
} // namespace

// The vector core keeps sounding voices' state in its lanes: handed back on request, when a voice falls
// silent or the engine switches cores, it must be the state the voice-by-voice core reaches.
TEST(VectorCoreState, HandsBackTheStateOfTheVoiceByVoiceCore)
{
    struct Step
    {
        const char* what;
        // The parameter is set before the step's notes and keeps its value in the later steps.
        int parameter;
        float value;
        int notes;       // note-ons from note 40 up, 0 for none
        bool releaseAll; // note-offs for every key first
        // The core used by the first engine for this step's samples; the second engine stays on
        // the voice-by-voice core throughout.
        bool vectorAfter;
        int samples;
    };
    // The order matters, as each step starts from the voices the last one left. The 40-sample
    // step, for instance, is shorter than the start fade, so the 16 notes after it arrive while
    // voices are still fading.
    const Step steps[] = {
        {"chord, filter and unison on", ParamIndex::UNISON_AMOUNT, 0.7f, 10, false, true, 700},
        {"unison off: the copies hold", ParamIndex::UNISON_AMOUNT, 0.0f, 0, false, true, 300},
        {"filter off: the stages hold", ParamIndex::SVF_ACTIVE, 0.0f, 0, false, true, 300},
        {"no phase resets, retriggers in the fade", ParamIndex::MOD_RESET, 0.0f, 16, false, true, 40},
        {"carriers not reset either", ParamIndex::CAR_RESET, 0.0f, 16, false, true, 500},
        {"released to silence", ParamIndex::REL_CAR, 0.0f, 0, true, true, 800},
        {"new notes on resting voices", ParamIndex::SVF_ACTIVE, 1.0f, 6, false, true, 400},
        {"switch to the voice-by-voice core", ParamIndex::MOD_RESET, 1.0f, 4, false, false, 300},
        {"and back", ParamIndex::UNISON_AMOUNT, 1.0f, 3, true, true, 300},
    };
    ScopedFlushDenormals ftz;
    SynthEngine vector;
    SynthEngine scalar;
    scalar.useVectorCore = false;
    ParameterSnapshot patch = defaultPatch();
    // All 16 voices are in use, and modulation, feedback and resonance are up, so that the phases,
    // histories and filter states being compared really change.
    setParam(patch, ParamIndex::VOICE_COUNT, 16.0f);
    setParam(patch, ParamIndex::MOD_LEVEL, 0.6f);
    setParam(patch, ParamIndex::MOD_FBK, 0.4f);
    setParam(patch, ParamIndex::RESONANCE, 0.7f);
    for (SynthEngine* e : {&vector, &scalar})
    {
        e->prepare(48000.0f);
        applyParams(*e, patch);
    }
    for (const Step& step : steps)
    {
        setParam(patch, step.parameter, step.value);
        for (SynthEngine* e : {&vector, &scalar})
        {
            applyParams(*e, patch);
            if (step.releaseAll)
                for (uint8_t n = 0; n < 128; ++n)
                    e->handleNoteEvent(off(n));
            for (int k = 0; k < step.notes; ++k)
                e->handleNoteEvent(on(static_cast<uint8_t>(40 + k * 2), 0, static_cast<uint8_t>(50 + k * 4)));
        }
        // Switched after the note events and with voices sounding, so the state has to move from
        // one core to the other in the middle of notes.
        vector.useVectorCore = step.vectorAfter;
        for (int i = 0; i < step.samples; ++i)
        {
            const StereoSample a = vector.renderSample();
            const StereoSample b = scalar.renderSample();
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << step.what << ", sample " << i;
        }
        // Until this call the voices may hold old values, because the current ones are in the
        // lanes. The next step goes on from here, so handing the state back must not disturb the
        // rendering either.
        vector.syncVoiceState();
        for (int k = 0; k < SynthEngine::NUM_VOICES; ++k)
            ASSERT_EQ(coreState(vector.voices[k]), coreState(scalar.voices[k])) << step.what << ", voice " << k;
    }
}
