/*
 * Checks the shared coefficient tables and the envelope that reads them. One pointer per sample
 * rate leads to two tables in a row, the second starting ENVELOPE_TABLE_SIZE entries after the
 * first. The Envelope tests call process with the attack, decay, sustain and release settings,
 * once per sample, and watch level, stage and active. No note events are involved: a test enters
 * the release by setting the stage by hand, usually after one call with attack 0 that brings the
 * level to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "core/engine/Envelope.h"

namespace
{
constexpr float RATE = 48000.0f;

// Stands in for a note-on: active and stage are set by hand, so the first process call is the
// first attack sample.
Envelope preparedEnvelope(bool infiniteRelease = false)
{
    Envelope e;
    e.tables = getEnvelopeTables(RATE);
    e.allowInfiniteRelease = infiniteRelease;
    e.active = true;
    e.stage = Envelope::Stage::ATTACK;
    return e;
}

// Stage length in samples for a time setting, as the tables define it.
double stageSamples(float setting)
{
    // c runs from 0.05 to 1 and its fourth power scales 60 seconds: setting 0.1 gives c = 0.145
    // and about 1273 samples, setting 1 the full 2880000.
    const float c = static_cast<float>(setting * 1023.0f) * 0.00092864124f + 0.05f;
    return static_cast<double>((c * c) * (c * c) * (RATE * 60.0f));
}
} // namespace

TEST(EnvelopeTables, StartAtZeroGrowTowardOneAndEndAtASixtySecondStage)
{
    const float* dr = getEnvelopeTables(RATE);
    const float* at = dr + ENVELOPE_TABLE_SIZE;
    EXPECT_EQ(dr[0], 0.0f);
    EXPECT_EQ(at[0], 0.0f);
    for (int i = 2; i < ENVELOPE_TABLE_SIZE; ++i)
    {
        ASSERT_GE(dr[i], dr[i - 1]) << i;
        ASSERT_GE(at[i], at[i - 1]) << i;
        ASSERT_LT(dr[i], 1.0f);
    }
    // Index 1023 stands for 60 seconds, so the divisor is 2880000 samples and the coefficient lies
    // just below 1.
    EXPECT_EQ(dr[1023], std::exp(-8.000336f / (RATE * 60.0f)));
    EXPECT_EQ(at[1023], std::exp(-1.7014133f / (RATE * 60.0f)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(dr) % 32, 0u);
}

TEST(EnvelopeTables, LookupInterpolatesAndClampsItsArgument)
{
    const float* t = getEnvelopeTables(RATE);
    struct Case
    {
        float x;
        float expected;
    };
    // Arguments outside 0 to 1 take the end entries and NaN takes entry 0, so none of them leads
    // outside the table. 512/1023 lands on an entry and must come back without blending.
    const Case cases[] = {
        {0.0f, t[0]},
        {1.0f, t[1023]},
        {512.0f / 1023.0f, t[512]},
        {-0.5f, t[0]},
        {7.0f, t[1023]},
        {std::numeric_limits<float>::quiet_NaN(), t[0]},
        {std::numeric_limits<float>::infinity(), t[1023]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupEnvelopeTable(t, c.x), c.expected) << c.x;
    const float mid = lookupEnvelopeTable(t, 100.5f / 1023.0f);
    EXPECT_GT(mid, t[100]);
    EXPECT_LT(mid, t[101]);
}

TEST(EnvelopeTables, OneEntryPerRateSharedAcrossConcurrentPreparations)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 37311.0f};
    constexpr int THREADS = 8;
    std::vector<const float*> seen(THREADS * 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(
            [&seen, &rates, t]
            {
                // Every thread asks for the same eight rates but starts at a different one, so
                // several new tables may be requested at the same moment. Each thread writes only
                // its own eight slots, so seen needs no lock.
                for (int r = 0; r < 8; ++r)
                    seen[static_cast<size_t>(t * 8 + r)] = getEnvelopeTables(rates[(r + t) % 8]);
            });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < THREADS; ++t)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(seen[static_cast<size_t>(t * 8 + r)], getEnvelopeTables(rates[(r + t) % 8]));
    std::set<const float*> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), 8u);
}

TEST(Envelope, StagesLastTheirTableLength)
{
    for (float setting : {0.1f, 0.25f, 0.5f})
    {
        const double expected = stageSamples(setting);

        Envelope attack = preparedEnvelope();
        int n = 0;
        // The cap ends the loop if the stage never does; the length check below then fails.
        while (attack.stage == Envelope::Stage::ATTACK && n < 10000000)
        {
            attack.process(setting, 0.5f, 1.0f, 0.5f);
            ++n;
        }
        EXPECT_NEAR(n, expected, expected * 0.01 + 2.0) << "attack " << setting;

        Envelope decay = preparedEnvelope();
        // Attack 0 takes this first sample to level 1 and into the decay, so the count starts with
        // the decay itself.
        decay.process(0.0f, setting, 0.0f, 0.5f);
        n = 0;
        while (decay.stage == Envelope::Stage::DECAY && n < 10000000)
        {
            decay.process(0.0f, setting, 0.0f, 0.5f);
            ++n;
        }
        EXPECT_NEAR(n, expected, expected * 0.01 + 2.0) << "decay " << setting;

        Envelope rel = preparedEnvelope();
        rel.process(0.0f, 0.0f, 1.0f, setting);
        rel.stage = Envelope::Stage::RELEASE;
        n = 0;
        while (rel.active && n < 10000000)
        {
            rel.process(0.0f, 0.0f, 1.0f, setting);
            ++n;
        }
        EXPECT_NEAR(n, expected, expected * 0.01 + 2.0) << "release " << setting;
    }
}

TEST(Envelope, BoundarySettings)
{
    {
        Envelope e = preparedEnvelope();
        EXPECT_EQ(e.process(0.0f, 0.3f, 0.5f, 0.5f), 1.0f) << "attack 0 reaches 1 on the first sample";
        EXPECT_EQ(e.stage, Envelope::Stage::DECAY);
    }
    {
        Envelope e = preparedEnvelope();
        e.process(0.0f, 0.8f, 1.0f, 0.5f);
        EXPECT_EQ(e.process(0.0f, 0.8f, 1.0f, 0.5f), 1.0f) << "sustain 1: decay lasts one sample";
        EXPECT_EQ(e.stage, Envelope::Stage::SUSTAIN);
    }
    {
        Envelope e = preparedEnvelope();
        for (int i = 0; i < 100000; ++i)
            e.process(0.0f, 0.1f, 0.0f, 0.5f);
        EXPECT_EQ(e.level, 0.0f) << "sustain 0 holds level 0";
        EXPECT_TRUE(e.active);
        EXPECT_EQ(e.stage, Envelope::Stage::SUSTAIN);
        EXPECT_EQ(e.process(0.0f, 0.1f, 0.6f, 0.5f), 0.6f * 0.6f) << "sustain follows the setting squared";
    }
    {
        Envelope e = preparedEnvelope();
        e.process(0.0f, 0.0f, 1.0f, 0.0f);
        e.stage = Envelope::Stage::RELEASE;
        EXPECT_EQ(e.process(0.0f, 0.0f, 1.0f, 0.0f), 0.0f) << "release 0 ends on the next sample";
        EXPECT_FALSE(e.active);
        EXPECT_EQ(e.stage, Envelope::Stage::IDLE);
    }
    {
        // An idle envelope keeps its level and releases from there.
        Envelope e = preparedEnvelope();
        e.level = 0.7f;
        e.stage = Envelope::Stage::IDLE;
        EXPECT_EQ(e.process(0.0f, 0.0f, 1.0f, 0.5f), 0.7f);
        e.stage = Envelope::Stage::RELEASE;
        const float next = e.process(0.0f, 0.0f, 1.0f, 0.5f);
        EXPECT_LT(next, 0.7f);
        EXPECT_GT(next, 0.69f);
    }
}

TEST(Envelope, InfiniteReleaseFreezesAfterOneStepOnlyWhereAllowed)
{
    Envelope mod = preparedEnvelope(true);
    Envelope car = preparedEnvelope(false);
    for (Envelope* e : {&mod, &car})
    {
        e->process(0.0f, 0.0f, 0.8f, 1.0f);
        e->stage = Envelope::Stage::RELEASE;
    }
    // The first release step still lowers the level from 1, then the stage becomes IDLE while
    // active stays true, so the level holds.
    const float frozen = mod.process(0.0f, 0.0f, 0.8f, 1.0f);
    EXPECT_LT(frozen, 1.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(mod.process(0.0f, 0.0f, 0.8f, 1.0f), frozen);
    EXPECT_TRUE(mod.active);
    EXPECT_EQ(mod.stage, Envelope::Stage::IDLE);

    float last = car.process(0.0f, 0.0f, 0.8f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        // With the flag off the same setting is a 60 second release, which must fall on each
        // sample.
        const float v = car.process(0.0f, 0.0f, 0.8f, 1.0f);
        ASSERT_LT(v, last);
        last = v;
    }
    EXPECT_EQ(car.stage, Envelope::Stage::RELEASE);
}
