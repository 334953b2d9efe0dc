/*
 * Renders a list of scripted patches and note sequences through the engine in three ways and
 * compares a 64-bit hash of the output with a stored one. For each scenario, renderHash walks the
 * samples, letting callbacks change the block targets and send notes, while the engine renders
 * lazily: pending samples are produced when a block begins, a note arrives or the scenario ends.
 * One seeded generator feeds both the block sizes and the callbacks, so the order of its draws is
 * part of what the hashes fix. Minimum shares of sounding and silent samples make sure that a
 * scenario exercises what it is there for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "EngineTestHelpers.h"
#include "core/engine/Envelope.h"
#include "core/engine/ParameterSmoothing.h"
#include "core/engine/SynthEngine.h"

using namespace testing_helpers;

// Every output sample of a set of patches and note sequences, hashed over its bit pattern. The hashes were
// recorded from the straightforward per-voice engine (GCC, glibc's libm, x86_64), fed sample by sample; any
// optimisation has to keep them, bit for bit.

namespace
{
// Deterministic on every platform (the standard distributions are not).
class Rng
{
public:
    // An xorshift state of 0 would stay 0 for good. The added 1 keeps seed 0 away from that, and
    // the multiplier spreads small neighbouring seeds over the whole word.
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    // Each call advances the one shared state, so adding, removing or reordering a draw anywhere
    // in a scenario shifts everything drawn after it and changes that scenario's hash.
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Keeps the top 24 bits, which a float holds exactly, so no rounding can reach 1: the largest
    // result is 16777215 / 16777216.
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // Gives 0 to n - 1. n must be positive, as 0 would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state;
};

// 64-bit FNV-1a. It works on bit patterns, not values, so 0.0 and -0.0 hash differently although
// they compare equal.
class Fnv1a
{
public:
    void add(float x)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        // Takes the bytes by shifting, lowest first, so the result does not depend on the byte
        // order of the machine.
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 0xCBF29CE484222325ull;
};

// What a scenario's note events see: the engine's held-note stack, and an engine that takes each event at the
// sample where it is sent, after everything before that sample has been rendered.
class Notes
{
public:
    Notes(SynthEngine& e, std::function<void()> renderUpToNow)
        : numHeldNotes(e.numHeldNotes), heldNotes(e.heldNotes), engine(e), flush(std::move(renderUpToNow))
    {
    }

    // The flush has to come first: the pending samples belong to the time before the event. With
    // samples 0 to 6 pending at sample 7, they are rendered without the note and sample 7 is the
    // first to have it. A second event at the same sample finds nothing pending and follows
    // directly.
    void handleNoteEvent(NoteEvent event)
    {
        flush();
        engine.handleNoteEvent(event);
    }

    // A reference, not a copy, so that a callback sending several events sees the count as the
    // engine has it after each one.
    const uint16_t& numHeldNotes;
    const NoteEvent* heldNotes;

private:
    SynthEngine& engine;
    std::function<void()> flush;
};

// Filled by position in scenarios(), so the order of the fields matters; new ones belong at the
// end with a default. The callbacks must keep no state between calls, because one Scenario is
// rendered several times and each rendering has to see the same input.
struct Scenario
{
    const char* name;
    float sampleRate;
    int samples;
    uint32_t seed;
    bool randomBlockSizes;
    std::function<void(ParameterSnapshot&)> patch;
    // Called at each block start with the block's targets; may change them (sweeps, toggles).
    std::function<void(int sample, ParameterSnapshot&, Rng&)> perBlock;
    // Called before each sample; sends note events.
    std::function<void(int sample, Notes&, Rng&)> events;
    uint64_t expected;
    // Recorded with every smoothed parameter moving 0.005 of the way per sample, not with the table's own
    // coefficients (only scenarios that change a parameter smoothed by 0.001 tell the two apart).
    bool uniformSmoothing = false;
    // The smoothed values start from 0, as in a new processor, instead of at their targets.
    bool fromZero = false;
    // The share of samples that must be nonzero in at least one channel. Scenarios with long rests
    // lower it.
    int minSoundingPercent = 50;
    // The share that the engine must render as silence (where it skips the voices, the chorus and the
    // distortion), so that the shortcuts are compared with the recording.
    int minSilentPercent = 0;
};

// Drives the engine as the processor does: the block values at each block start, the block rendered in pieces
// split at its note events, the smoothing inside the engine.
uint64_t renderHash(const Scenario& sc, bool vectorCore, bool plain)
{
    // Has to live until the last sample is rendered, since its destructor restores the previous
    // floating-point mode.
    ScopedFlushDenormals ftz;
    SynthEngine engine;
    engine.useVectorCore = vectorCore;
    engine.plainRendering = plain;
    // The noise seeds depend on how many units the process has built; fix them so the hash does not.
    DistortionUnit::seedNoise(engine.distortion[0].noiseState, 1000000ull);
    DistortionUnit::seedNoise(engine.distortion[1].noiseState, 2000000ull);
    getEnvelopeTables(sc.sampleRate);
    engine.prepare(sc.sampleRate);
    if (sc.uniformSmoothing)
    {
        // Parameters with a coefficient of 0 in the table keep 0; only the smoothed ones get the
        // common 0.005.
        double uniform[NUM_PARAMETERS] = {};
        for (int i = 0; i < NUM_PARAMETERS; ++i)
            uniform[i] = PARAMETER_SMOOTHING[i] != 0.0 ? 0.005 : 0.0;
        engine.smoothing.configure(uniform);
    }

    // Kept for the whole run, so what perBlock changes stays in force until it is changed again.
    // Only the block values are handed to the engine, which does its own smoothing; that is why
    // the perBlock callbacks write blockValues alone.
    ParameterSnapshot targets = defaultPatch();
    if (sc.patch)
        sc.patch(targets);
    engine.setBlockValues(targets.blockValues);
    if (!sc.fromZero)
        engine.smoothing.settle();

    std::vector<float> left(static_cast<size_t>(sc.samples));
    std::vector<float> right(static_cast<size_t>(sc.samples));
    int n = 0;
    int rendered = 0;
    // Renders from the last rendered sample up to, but not including, n. Both counters are
    // captured by reference, so each call sees the loop's current position, and an empty piece is
    // skipped.
    auto renderUpToNow = [&]
    {
        if (n > rendered)
            engine.renderBlock(left.data() + rendered, right.data() + rendered, n - rendered);
        rendered = n;
    };
    // Holds references to the engine and, through the lambda, to this function's locals, so it
    // must not outlive them.
    Notes notes(engine, renderUpToNow);

    Rng rng(sc.seed);
    int blockLeft = 0;
    for (; n < sc.samples; ++n)
    {
        if (blockLeft == 0)
        {
            // The rest of the previous block must be rendered before the targets change, or its
            // samples would already get the new block's values.
            renderUpToNow();
            // The size, 1 to 512, is drawn before perBlock makes its own draws. Fixed-size blocks
            // take no draw at all.
            blockLeft = sc.randomBlockSizes ? 1 + rng.below(512) : 512;
            if (sc.perBlock)
                sc.perBlock(n, targets, rng);
            engine.setBlockValues(targets.blockValues);
        }
        --blockLeft;
        if (sc.events)
            sc.events(n, notes, rng);
    }
    // The loop leaves the samples since the last block start or event pending; n now equals
    // sc.samples, so this renders them.
    renderUpToNow();
    // Plain rendering takes no silence shortcut, so it has no count to check. Example: 110000
    // samples at 50 percent ask for at least 55000 rendered as silence.
    if (!plain)
        EXPECT_GE(engine.silentSamples, static_cast<uint64_t>(sc.samples) * sc.minSilentPercent / 100) << sc.name;

    // Left and right are hashed alternately, so swapped channels or a shift by one sample change
    // the result as well.
    Fnv1a hash;
    int sounding = 0;
    for (size_t k = 0; k < left.size(); ++k)
    {
        hash.add(left[k]);
        hash.add(right[k]);
        sounding += left[k] != 0.0f || right[k] != 0.0f ? 1 : 0;
    }
    // A scenario that renders silence, or never leaves the centre, would guard nothing.
    EXPECT_GT(sounding, static_cast<int64_t>(sc.samples) * sc.minSoundingPercent / 100) << sc.name;
    return hash.value();
}

// Random note traffic: note-ons on two channels with random velocities, note-offs of keys still down.
std::function<void(int, Notes&, Rng&)> randomNotes(int perThousand, int lowest, int span)
{
    // Captures by value, because the returned function runs long after the arguments are gone.
    // With perThousand at 3, an event comes about every 333 samples.
    return [=](int, Notes& e, Rng& rng)
    {
        if (rng.below(1000) >= perThousand)
            return;
        // The count is tested first: below(0) would divide by zero, and with no key down no draw
        // is spent on the choice.
        if (e.numHeldNotes > 0 && rng.below(2) == 0)
        {
            const NoteEvent held = e.heldNotes[rng.below(e.numHeldNotes)];
            e.handleNoteEvent(off(held.note, held.channel));
        }
        else
        {
            // lowest + span must not exceed 128 if the notes are to stay within 0..127. The
            // velocity starts at 1, so a note-on with velocity 0 is not sent.
            e.handleNoteEvent(on(static_cast<uint8_t>(lowest + rng.below(span)), static_cast<uint8_t>(rng.below(2)),
                                 static_cast<uint8_t>(1 + rng.below(127))));
        }
    };
}

// Starts the notes 7 samples apart and releases them 5 apart, which also makes the engine render
// very short pieces. chord(8, 48, 4, 15000) plays 48, 52 up to 76 at samples 0 to 49 with
// velocities 60 to 88, and releases them at 15000 to 15035.
std::function<void(int, Notes&, Rng&)> chord(int count, int first, int step, int releaseAt)
{
    return [=](int n, Notes& e, Rng&)
    {
        for (int k = 0; k < count; ++k)
        {
            if (n == k * 7)
                e.handleNoteEvent(on(static_cast<uint8_t>(first + k * step), 0, static_cast<uint8_t>(60 + k * 4)));
            if (n == releaseAt + k * 5)
                e.handleNoteEvent(off(static_cast<uint8_t>(first + k * step)));
        }
    };
}

// Sets only these parameters and leaves the rest of the patch alone, so a caller can override some
// of them afterwards.
void heaviest(ParameterSnapshot& p)
{
    setParam(p, ParamIndex::VOICE_COUNT, 16.0f);
    setParam(p, ParamIndex::MOD_LEVEL, 0.6f);
    setParam(p, ParamIndex::MOD_FBK, 0.4f);
    setParam(p, ParamIndex::UNISON_AMOUNT, 1.0f);
    setParam(p, ParamIndex::CUTOFF, 0.5f);
    setParam(p, ParamIndex::RESONANCE, 0.8f);
    setParam(p, ParamIndex::SVF_MIX, 0.3f);
    setParam(p, ParamIndex::ENV_SVF_DEPTH, 0.7f);
    setParam(p, ParamIndex::SUS_SVF, 0.5f);
    setParam(p, ParamIndex::CHORUS_DEPTH, 1.0f);
    setParam(p, ParamIndex::DIST_AMOUNT, 1.0f);
}

// Every parameter random within its range, the voice count 1..16.
void randomise(ParameterSnapshot& p, Rng& rng)
{
    // One value in eight is exactly 0 or 1, ends that unit() would hit rarely or, for 1, not at
    // all. Either branch takes one draw after the first, so each parameter uses two. Parameters
    // with an index below GLIDE_TIME are not drawn in this loop.
    for (int i = ParamIndex::GLIDE_TIME; i < NUM_PARAMETERS; ++i)
        p.blockValues[i] = rng.below(8) == 0 ? static_cast<float>(rng.below(2)) : rng.unit();
    // Replaces whatever the loop left here, because the engine takes the voice count as a plain
    // number and not as a fraction.
    p.blockValues[ParamIndex::VOICE_COUNT] = static_cast<float>(1 + rng.below(16));
    // The offsets fall on eighths, both ends included: a draw of 3 gives 0.375 and 8 gives 1. The
    // coarse ratio below does the same in steps of 1/32.
    p.blockValues[ParamIndex::MOD_OFFSET] = static_cast<float>(rng.below(9)) * 0.125f;
    p.blockValues[ParamIndex::CAR_OFFSET] = static_cast<float>(rng.below(9)) * 0.125f;
    p.blockValues[ParamIndex::MOD_COARSE] = static_cast<float>(rng.below(33)) / 32.0f;
}

// The scenarios that move parameters smoothed by 0.001 were recorded twice: with every smoothed parameter moving
// 0.005 of the way per sample, and with the table's own coefficients (as the processor drives the engine).
enum class Smoothing
{
    uniform,
    table,
};

// The two hashes of one scenario. For the random patches the two runs also use different seeds, so
// their hashes differ by more than the smoothing.
struct Recorded
{
    uint64_t uniform;
    uint64_t table;

    uint64_t under(Smoothing smoothing) const { return smoothing == Smoothing::uniform ? uniform : table; }
};

constexpr Recorded TOGGLING_RECORDED{0xe96cdafbd447f1f1ull, 0xc42d7e913d932eadull};
constexpr struct
{
    float rate;
    Recorded recorded;
} RANDOM_PATCHES_RECORDED[] = {{22050.0f, {0xaf04eca73c0557beull, 0xaf3aeceb40bad0edull}},
                               {44100.0f, {0x2895de3d64d8ac67ull, 0xa15dd400174296f4ull}},
                               {88200.0f, {0x7332cfe524c18cabull, 0xb5a4f48db4efc5dfull}},
                               {192000.0f, {0xe2c3b5d6951f15efull, 0xf3942a75806a94d8ull}}};

// Toggled distortion and chorus, then random patches at four rates.
void addSmoothingScenarios(std::vector<Scenario>& s, Smoothing smoothing)
{
    // Also goes into the scenario names, so that a failure tells which of the two runs it came
    // from.
    const bool uniform = smoothing == Smoothing::uniform;
    s.push_back({uniform ? "distortion and chorus toggling" : "distortion and chorus toggling, table smoothing",
                 48000.0f, 40000, 8, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::MOD_LEVEL, 0.7f);
                     setParam(p, ParamIndex::MOD_FBK, 0.3f);
                 },
                 [](int, ParameterSnapshot& p, Rng& rng)
                 {
                     // An exact 0 in about a third of the blocks switches the effect off as a
                     // target, while the smoothed value still has to travel there and back.
                     p.blockValues[ParamIndex::DIST_AMOUNT] = rng.below(3) == 0 ? 0.0f : rng.unit();
                     p.blockValues[ParamIndex::CHORUS_DEPTH] = rng.below(3) == 0 ? 0.0f : rng.unit();
                     p.blockValues[ParamIndex::MAIN_VOLUME] = rng.below(6) == 0 ? 0.0f : rng.unit();
                 },
                 randomNotes(3, 36, 48), TOGGLING_RECORDED.under(smoothing), uniform});
    for (const auto& r : RANDOM_PATCHES_RECORDED)
    {
        // The rate doubles as the seed, 22050 or 22051 for the first entry. With no patch function
        // the run starts from the defaults and keeps them until the first block that draws a new
        // patch, on average one block in four.
        s.push_back({uniform ? "random patches" : "random patches, table smoothing", r.rate, 30000,
                     static_cast<uint32_t>(r.rate) + (uniform ? 0u : 1u), true, nullptr,
                     [](int, ParameterSnapshot& p, Rng& rng)
                     {
                         if (rng.below(4) == 0)
                             randomise(p, rng);
                     },
                     randomNotes(6, 0, 128), r.recorded.under(smoothing), uniform});
    }
}

// The position in this list is the test's parameter, so inserting a scenario in the middle
// renumbers the tests after it.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> s;
    s.push_back(
        {"default chord", 48000.0f, 24000, 1, false, nullptr, nullptr, chord(8, 48, 4, 15000), 0xeaa70df3c0534fa1ull});
    s.push_back({"heaviest chord", 48000.0f, 24000, 2, false, heaviest, nullptr, chord(16, 40, 3, 16000),
                 0x4e69fb093e13bf71ull});
    s.push_back({"heaviest at 96 kHz with stealing", 96000.0f, 30000, 3, true, heaviest, nullptr,
                 randomNotes(4, 30, 60), 0xcc4d505386bb99eeull});
    s.push_back({"mono glide legato", 44100.0f, 40000, 4, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::VOICE_COUNT, 1.0f);
                     setParam(p, ParamIndex::GLIDE_TIME, 0.3f);
                     setParam(p, ParamIndex::MOD_LEVEL, 0.4f);
                     setParam(p, ParamIndex::UNISON_AMOUNT, 0.3f);
                 },
                 nullptr, randomNotes(3, 50, 24), 0x2717dfe05365fd8dull});
    s.push_back({"poly glide", 48000.0f, 30000, 5, false,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::GLIDE_TIME, 0.2f);
                     setParam(p, ParamIndex::MOD_LEVEL, 0.3f);
                 },
                 nullptr, randomNotes(3, 40, 40), 0xae2ad83520ff2d9ull});
    s.push_back({"filter sweeps", 96000.0f, 40000, 6, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::MOD_LEVEL, 0.5f);
                     setParam(p, ParamIndex::ATK_SVF, 0.3f);
                     setParam(p, ParamIndex::DEC_SVF, 0.4f);
                 },
                 [](int n, ParameterSnapshot& p, Rng& rng)
                 {
                     // Taken at block starts only, so the sweep moves in steps. A cutoff cycle
                     // lasts about 31400 samples and a resonance cycle about 18500, so the 40000
                     // samples cover the full range of both.
                     const float phase = static_cast<float>(n) * 0.0002f;
                     p.blockValues[ParamIndex::CUTOFF] = 0.5f + 0.5f * std::sin(phase);
                     p.blockValues[ParamIndex::RESONANCE] = 0.5f + 0.5f * std::sin(phase * 1.7f);
                     p.blockValues[ParamIndex::SVF_MIX] = rng.unit();
                     p.blockValues[ParamIndex::ENV_SVF_DEPTH] = rng.unit();
                     p.blockValues[ParamIndex::SUS_SVF] = rng.unit();
                     p.blockValues[ParamIndex::SVF_KEYTRACK] = static_cast<float>(rng.below(2));
                     p.blockValues[ParamIndex::SVF_ACTIVE] = rng.below(5) == 0 ? 0.0f : 1.0f;
                 },
                 randomNotes(2, 30, 70), 0x9d1fd8febe0dc6ddull});
    const struct
    {
        const char* name;
        float amount;
        uint64_t expected;
    } unison[] = {{"unison 0.2", 0.2f, 0x1ceede829d10840dull},
                  {"unison 0.4", 0.4f, 0xbf9747a4a059a51ull},
                  {"unison 1", 1.0f, 0x87416ef37c4244d1ull}};
    for (const auto& un : unison)
    {
        // The patch function captures this copy, since the table that un refers to is gone by the
        // time the scenario runs.
        const float u = un.amount;
        s.push_back({un.name, 48000.0f, 20000, static_cast<uint32_t>(7 + u * 10), false,
                     [u](ParameterSnapshot& p)
                     {
                         setParam(p, ParamIndex::UNISON_AMOUNT, u);
                         setParam(p, ParamIndex::MOD_LEVEL, 0.5f);
                         setParam(p, ParamIndex::MOD_FBK, 0.6f);
                     },
                     nullptr, chord(6, 45, 5, 12000), un.expected});
    }
    addSmoothingScenarios(s, Smoothing::uniform);
    // The pitch offset climbs from 0.45 to about 0.53 over the run, passing the default of 0.5, by
    // about 0.002 per block of 512.
    s.push_back({"near Nyquist modulators", 44100.0f, 20000, 9, false,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::MOD_COARSE, 1.0f);
                     setParam(p, ParamIndex::MOD_FINE, 0.9f);
                     setParam(p, ParamIndex::MOD_LEVEL, 1.0f);
                     setParam(p, ParamIndex::MOD_FBK, 1.0f);
                     setParam(p, ParamIndex::UNISON_AMOUNT, 0.8f);
                     setParam(p, ParamIndex::MOD_RESET, 0.0f);
                     setParam(p, ParamIndex::CAR_RESET, 0.0f);
                     setParam(p, ParamIndex::MOD_OFFSET, 0.25f);
                     setParam(p, ParamIndex::CAR_OFFSET, 0.5f);
                 },
                 [](int n, ParameterSnapshot& p, Rng&)
                 { p.blockValues[ParamIndex::PITCH_OFFSET] = 0.45f + static_cast<float>(n) * 0.000004f; },
                 [](int n, Notes& e, Rng&)
                 {
                     // Notes 40 to 117, one every 1500 samples and none released. The patch keeps
                     // the default of 8 voices, so from the ninth note, at sample 12000, more keys
                     // are held than there are voices.
                     for (int k = 0; k < 12; ++k)
                         if (n == k * 1500)
                             e.handleNoteEvent(on(static_cast<uint8_t>(40 + k * 7)));
                 },
                 0xd79d13c38cef7955ull});
    s.push_back({"short notes and retriggers in the fade", 48000.0f, 20000, 10, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::VOICE_COUNT, 4.0f);
                     setParam(p, ParamIndex::REL_CAR, 0.1f);
                     setParam(p, ParamIndex::MOD_LEVEL, 0.5f);
                     setParam(p, ParamIndex::REL_MOD, 1.0f);
                 },
                 [](int, ParameterSnapshot& p, Rng& rng)
                 {
                     // Changes the voice count while notes are sounding, anywhere from 1 to 8.
                     if (rng.below(8) == 0)
                         p.blockValues[ParamIndex::VOICE_COUNT] = static_cast<float>(1 + rng.below(8));
                 },
                 [](int n, Notes& e, Rng& rng)
                 {
                     if (rng.below(40) != 0)
                         return;
                     const uint8_t note = static_cast<uint8_t>(50 + rng.below(12));
                     e.handleNoteEvent(on(note, 0, static_cast<uint8_t>(1 + rng.below(127))));
                     // Sent at the same sample as the note-on, so no sample is rendered between
                     // the two.
                     if (rng.below(2) == 0)
                         e.handleNoteEvent(off(note));
                     // Releases a random note of the range, which may not be held at all.
                     if (n % 3 == 0)
                         e.handleNoteEvent(off(static_cast<uint8_t>(50 + rng.below(12))));
                 },
                 0x20f00aa0a978899dull});
    // Driven exactly as the processor drives the engine: each parameter's own smoothing coefficient.
    addSmoothingScenarios(s, Smoothing::table);
    // The last argument turns on fromZero, so the chord begins while the parameters are still
    // rising to their targets.
    s.push_back({"processor start: smoothing from zero", 48000.0f, 30000, 11, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::MOD_LEVEL, 0.5f);
                     setParam(p, ParamIndex::CHORUS_DEPTH, 0.6f);
                     setParam(p, ParamIndex::DIST_AMOUNT, 0.4f);
                 },
                 nullptr, chord(8, 48, 4, 20000), 0xd09d58fd007dc194ull, false, true});
    // The first chord is released by sample 8075 and the next notes come at 380000, which leaves
    // over 370000 samples for the tail to die away. At least 5 percent, 20000 samples, must then
    // be rendered as silence.
    s.push_back({"distortion tail to its resting state, then notes", 48000.0f, 400000, 12, true,
                 [](ParameterSnapshot& p)
                 {
                     heaviest(p);
                     // Must follow heaviest(), which sets the depth to 1.
                     setParam(p, ParamIndex::CHORUS_DEPTH, 0.0f);
                     setParam(p, ParamIndex::REL_CAR, 0.1f);
                 },
                 nullptr,
                 [](int n, Notes& e, Rng&)
                 {
                     for (int k = 0; k < 16; ++k)
                     {
                         if (n == k * 7)
                             e.handleNoteEvent(
                                 on(static_cast<uint8_t>(40 + k * 3), 0, static_cast<uint8_t>(50 + k * 4)));
                         if (n == 8000 + k * 5)
                             e.handleNoteEvent(off(static_cast<uint8_t>(40 + k * 3)));
                         if (n == 380000 + k * 3)
                             e.handleNoteEvent(on(static_cast<uint8_t>(45 + k * 2), 0, 90));
                     }
                 },
                 0xdc2b91837eb3c4d6ull, false, false, 5, 5});
    // Nothing is played for the first 80000 samples although the chorus is on, and 55000 samples
    // have to be rendered as silence.
    s.push_back({"stereo width waiting in silence, then notes", 48000.0f, 110000, 13, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::CHORUS_DEPTH, 0.8f);
                     setParam(p, ParamIndex::MOD_LEVEL, 0.4f);
                 },
                 nullptr,
                 [](int n, Notes& e, Rng&)
                 {
                     for (int k = 0; k < 5; ++k)
                     {
                         if (n == 80000 + k * 7)
                             e.handleNoteEvent(on(static_cast<uint8_t>(50 + k * 4)));
                         if (n == 100000 + k * 5)
                             e.handleNoteEvent(off(static_cast<uint8_t>(50 + k * 4)));
                     }
                 },
                 0x3d34a039c61aaab7ull, false, false, 10, 50});
    s.push_back({"silence with moving parameters between phrases", 44100.0f, 90000, 14, true,
                 [](ParameterSnapshot& p)
                 {
                     setParam(p, ParamIndex::REL_CAR, 0.2f);
                     setParam(p, ParamIndex::MOD_LEVEL, 0.3f);
                 },
                 [](int n, ParameterSnapshot& p, Rng& rng)
                 {
                     // Falls in the rest between the phrases: the first is released by 4025 and
                     // the second starts at 60000. The smoothing has to go on moving during the
                     // silence, or the second phrase would start from the wrong values.
                     if (n >= 30000 && n < 60000)
                     {
                         p.blockValues[ParamIndex::MAIN_VOLUME] = 0.2f + 0.6f * rng.unit();
                         p.blockValues[ParamIndex::CUTOFF] = rng.unit();
                     }
                 },
                 [](int n, Notes& e, Rng&)
                 {
                     for (int k = 0; k < 6; ++k)
                     {
                         if (n == k * 7 || n == 60000 + k * 11)
                             e.handleNoteEvent(on(static_cast<uint8_t>(48 + k * 5)));
                         if (n == 4000 + k * 5 || n == 80000 + k * 3)
                             e.handleNoteEvent(off(static_cast<uint8_t>(48 + k * 5)));
                     }
                 },
                 0xb6c69b3dcb068f01ull, false, false, 20, 20});
    return s;
}

class GoldenOutput : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(GoldenOutput, RendersTheRecordedSamplesBitForBit)
{
    // Builds the whole list anew and takes one entry, so the tests share no scenario objects.
    const Scenario sc = scenarios()[static_cast<size_t>(GetParam())];
    // The voice-by-voice core and the vector core (where the processor has one), with all the engine's
    // shortcuts, and the plain rendering without them, must all give the recording.
    const struct
    {
        bool vectorCore;
        bool plain;
        const char* way;
    } ways[] = {{false, false, "voice-by-voice core"}, {true, false, "vector core"}, {false, true, "plain rendering"}};
    for (const auto& w : ways)
    {
        // Each way gets a new engine and a generator restarted from the scenario's seed, so
        // nothing carries over from one to the next.
        const uint64_t h = renderHash(sc, w.vectorCore, w.plain);
        // Does not stop at a mismatch, so one run shows which of the three ways differ. The hash
        // is printed in the form of the literals above.
        EXPECT_EQ(h, sc.expected) << sc.name << " at " << sc.sampleRate << " Hz, " << w.way << ": 0x" << std::hex << h
                                  << "ull";
    }
}

// The end of the range is exclusive and follows the list's size, so an added scenario gets its
// test without a change here.
INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenOutput, ::testing::Range(0, static_cast<int>(scenarios().size())));
