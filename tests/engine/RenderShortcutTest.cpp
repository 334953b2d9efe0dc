#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "EngineTestHelpers.h"
#include "core/engine/Envelope.h"
#include "core/engine/SynthEngine.h"

using namespace testing_helpers;

// The engine's shortcuts (the vector core, voices that skip or share control work, settled smoothing, blocks
// rendered as silence when nothing can sound) against its plain rendering, where every voice renders itself
// and every sample is rendered in full: random sessions must give the same bits both ways.

namespace
{
struct Session
{
    std::vector<float> samples;
    uint64_t silentSamples = 0;
    // Of those, the ones rendered while the chorus and the distortion were switched on.
    uint64_t silentWithChorus = 0;
    uint64_t silentWithDistortion = 0;
};

// A random patch in engine values, with the range ends as likely as what lies between them.
void randomPatch(float (&values)[NUM_PARAMETERS], std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const unsigned pick = rng() % 4;
        values[i] = pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng);
    }
    values[ParamIndex::VOICE_COUNT] = static_cast<float>(1 + rng() % 16);
    values[ParamIndex::MOD_COARSE] = static_cast<float>(rng() % 33) / 32.0f;
    values[ParamIndex::MOD_OFFSET] = static_cast<float>(rng() % 9) / 8.0f;
    values[ParamIndex::CAR_OFFSET] = static_cast<float>(rng() % 9) / 8.0f;
    // Short releases more often than not, so that tails end and silence comes within a session; the width and
    // the distortion, whose tails take longest, off in half the patches.
    for (int i : {ParamIndex::REL_CAR, ParamIndex::REL_MOD, ParamIndex::REL_SVF})
        values[i] = (rng() % 3 != 0 ? 0.1f : 0.5f) * unit(rng);
    for (int i : {ParamIndex::CHORUS_DEPTH, ParamIndex::DIST_AMOUNT})
        if (rng() % 2 == 0)
            values[i] = 0.0f;
}

// Phrases of random notes and silences between them, random block sizes and host automation, now and then a
// new preparation; every random choice is made from the seed alone, never from the engine's state.
Session renderSession(uint32_t seed, bool plain)
{
    ScopedFlushDenormals ftz;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

    SynthEngine engine;
    engine.plainRendering = plain;
    engine.useVectorCore = rng() % 2 == 0;
    DistortionUnit::seedNoise(engine.distortion[0].noiseState, 1000000ull);
    DistortionUnit::seedNoise(engine.distortion[1].noiseState, 2000000ull);
    float rate = rates[rng() % 5];
    getEnvelopeTables(rate);
    engine.prepare(rate);

    float values[NUM_PARAMETERS];
    randomPatch(values, rng);
    engine.setBlockValues(values);
    // Half the sessions start as a new processor does, with the smoothing at 0.
    if (rng() % 2 == 0)
        engine.smoothing.settle();

    Session session;
    const int total = 120000;
    std::vector<float> left(1024);
    std::vector<float> right(1024);
    std::vector<NoteEvent> held;
    int phraseLeft = 0;
    int silenceLeft = static_cast<int>(rng() % 20000);
    for (int done = 0; done < total;)
    {
        const int blockSize = std::min(total - done, 1 + static_cast<int>(rng() % 1024));

        // Automation: a few parameters jump, the effects are switched now and then.
        if (rng() % 4 == 0)
        {
            for (int changes = 1 + static_cast<int>(rng() % 4); changes > 0; --changes)
            {
                // The releases stay as the patch has them, the effects' switches change only now and then.
                const int i = 3 + static_cast<int>(rng() % (NUM_PARAMETERS - 5));
                if (i != ParamIndex::REL_CAR && i != ParamIndex::REL_MOD && i != ParamIndex::REL_SVF)
                    values[i] = rng() % 3 == 0 ? static_cast<float>(rng() % 2) : unit(rng);
            }
            if (rng() % 16 == 0)
                values[ParamIndex::CHORUS_DEPTH + rng() % 2] = rng() % 2 == 0 ? 0.0f : unit(rng);
            if (rng() % 4 == 0)
                values[ParamIndex::VOICE_COUNT] = static_cast<float>(1 + rng() % 16);
        }
        engine.setBlockValues(values);
        if (rng() % 400 == 0)
        {
            rate = rates[rng() % 5];
            getEnvelopeTables(rate);
            engine.prepare(rate);
        }

        // Note events at sorted positions in the block, the block rendered in pieces between them.
        std::vector<std::pair<int, NoteEvent>> events;
        if (phraseLeft > 0)
        {
            for (int n = static_cast<int>(rng() % 4); n > 0; --n)
            {
                NoteEvent e = on(static_cast<uint8_t>(rng() % 128), static_cast<uint8_t>(rng() % 2),
                                 static_cast<uint8_t>(rng() % 128));
                if (!held.empty() && rng() % 2 == 0)
                {
                    const size_t k = rng() % held.size();
                    e = off(held[k].note, held[k].channel);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
                }
                else
                {
                    held.push_back(e);
                }
                events.emplace_back(static_cast<int>(rng() % static_cast<unsigned>(blockSize)), e);
            }
            phraseLeft -= blockSize;
            if (phraseLeft <= 0)
            {
                for (const NoteEvent& h : held)
                    events.emplace_back(blockSize - 1, off(h.note, h.channel));
                held.clear();
                silenceLeft = static_cast<int>(rng() % 80000);
            }
        }
        else
        {
            silenceLeft -= blockSize;
            if (silenceLeft <= 0)
                phraseLeft = 2000 + static_cast<int>(rng() % 10000);
        }
        // In order of position, events at one position in the order they were made (an insertion sort: the
        // standard stable sort borrows a buffer the allocation test's operators do not pair).
        for (size_t k = 1; k < events.size(); ++k)
            for (size_t j = k; j > 0 && events[j - 1].first > events[j].first; --j)
                std::swap(events[j - 1], events[j]);

        int rendered = 0;
        auto renderTo = [&](int position)
        {
            if (position > rendered)
            {
                engine.renderBlock(left.data() + rendered, right.data() + rendered, position - rendered);
                rendered = position;
            }
        };
        for (const auto& [position, event] : events)
        {
            renderTo(position);
            engine.handleNoteEvent(event);
        }
        const uint64_t silentBefore = engine.silentSamples;
        renderTo(blockSize);
        const uint64_t silentNow = engine.silentSamples - silentBefore;
        session.silentWithChorus += values[ParamIndex::CHORUS_DEPTH] > 0.0f ? silentNow : 0;
        session.silentWithDistortion += values[ParamIndex::DIST_AMOUNT] > 0.0f ? silentNow : 0;
        for (int k = 0; k < blockSize; ++k)
        {
            session.samples.push_back(left[static_cast<size_t>(k)]);
            session.samples.push_back(right[static_cast<size_t>(k)]);
        }
        done += blockSize;
    }
    session.silentSamples = engine.silentSamples;
    return session;
}

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return k;
    return a.size();
}
} // namespace

TEST(RenderShortcuts, GiveThePlainRenderingsBitsInRandomSessions)
{
    uint64_t silent = 0;
    uint64_t withChorus = 0;
    uint64_t withDistortion = 0;
    uint64_t all = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed)
    {
        const Session shortcut = renderSession(seed, false);
        const Session plain = renderSession(seed, true);
        ASSERT_EQ(shortcut.samples.size(), plain.samples.size());
        const size_t k = firstDifference(shortcut.samples, plain.samples);
        EXPECT_EQ(k, plain.samples.size())
            << "seed " << seed << ": sample " << k / 2 << (k % 2 == 0 ? " left" : " right");
        EXPECT_EQ(plain.silentSamples, 0u);
        silent += shortcut.silentSamples;
        withChorus += shortcut.silentWithChorus;
        withDistortion += shortcut.silentWithDistortion;
        all += shortcut.samples.size() / 2;
    }
    // The comparison means something only if the shortcuts were taken, also past a chorus and a distortion.
    EXPECT_GT(silent, all / 10);
    EXPECT_GT(withChorus, 0u);
    EXPECT_GT(withDistortion, 0u);
}

TEST(RenderShortcuts, SilenceLeavesTheSmoothedValuesWhereThePlainRenderingDoes)
{
    // Nothing sounds, so every block is rendered as silence, while the smoothed values move toward new targets.
    SynthEngine shortcut;
    SynthEngine plain;
    plain.plainRendering = true;
    float values[NUM_PARAMETERS];
    std::memcpy(values, defaultPatch().blockValues, sizeof values);
    std::vector<float> left(300);
    std::vector<float> right(300);
    for (int block = 0; block < 40; ++block)
    {
        values[ParamIndex::MAIN_VOLUME] = static_cast<float>(block % 7) / 7.0f;
        values[ParamIndex::CUTOFF] = static_cast<float>(block % 5) / 5.0f;
        for (SynthEngine* e : {&shortcut, &plain})
        {
            e->setBlockValues(values);
            e->renderBlock(left.data(), right.data(), 1 + block * 7);
        }
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            ASSERT_EQ(shortcut.smoothing.current[i], plain.smoothing.current[i]) << block << " " << i;
            ASSERT_EQ(shortcut.params.smoothedValues[i], plain.params.smoothedValues[i]) << block << " " << i;
            ASSERT_EQ(shortcut.voices[15].params.smoothedValues[i], plain.params.smoothedValues[i])
                << block << " " << i;
        }
    }
    EXPECT_EQ(shortcut.silentSamples, static_cast<uint64_t>(40 + 7 * 39 * 40 / 2));
}
