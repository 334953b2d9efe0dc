/*
 * Times the synth engine alone, rendering held notes in 512-sample stereo blocks with no host or
 * plug-in around it. Each registered benchmark picks a patch and hands over to renderPatch, and
 * the number given to Arg arrives there as state.range(0), the sample rate. One static engine
 * serves them all, so it is prepared again and given its patch and notes before timing starts.
 * Only the loop over state is measured; the counters are worked out after it.
 */
#include <benchmark/benchmark.h>

#include "core/engine/Envelope.h"
#include "core/engine/SynthEngine.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{
// Engine values as the processor sends them: (plain - start) / (end - start), voice_count plain.
void setDefaultPatch(ParameterSnapshot& p)
{
    // Zero-filled, so the indices not set below, PLUGIN_VERSION and UI_SCALE, go out as 0.
    float v[NUM_PARAMETERS] = {};
    v[ParamIndex::VOICE_COUNT] = 8.0f;
    v[ParamIndex::GLIDE_TIME] = 0.0f;
    v[ParamIndex::PITCH_OFFSET] = 0.5f;
    v[ParamIndex::MAIN_VOLUME] = 0.5f;
    v[ParamIndex::MOD_COARSE] = 1.0f / 32.0f;
    v[ParamIndex::MOD_FINE] = 0.0f;
    v[ParamIndex::MOD_LEVEL] = 0.0f;
    v[ParamIndex::MOD_FBK] = 0.0f;
    v[ParamIndex::MOD_RESET] = 1.0f;
    v[ParamIndex::MOD_OFFSET] = 0.0f;
    v[ParamIndex::CAR_RESET] = 1.0f;
    v[ParamIndex::CAR_OFFSET] = 0.0f;
    // Relies on the enum placing decay, sustain and release right after each attack: ATK_MOD is
    // 14, so base + 2 is 16, SUS_MOD.
    for (int base : {ParamIndex::ATK_MOD, ParamIndex::ATK_CAR, ParamIndex::ATK_SVF})
    {
        v[base] = 0.0f;
        v[base + 1] = 0.25f;
        v[base + 2] = 1.0f;
        v[base + 3] = 0.5f;
    }
    v[ParamIndex::CUTOFF] = 1.0f;
    v[ParamIndex::RESONANCE] = 0.0f;
    v[ParamIndex::SVF_MIX] = 0.0f;
    v[ParamIndex::ENV_SVF_DEPTH] = 0.0f;
    v[ParamIndex::SVF_ACTIVE] = 1.0f;
    v[ParamIndex::SVF_KEYTRACK] = 1.0f;
    v[ParamIndex::UNISON_AMOUNT] = 0.0f;
    v[ParamIndex::CHORUS_DEPTH] = 0.0f;
    v[ParamIndex::DIST_AMOUNT] = 0.0f;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        p.blockValues[i] = v[i];
        p.smoothedValues[i] = v[i];
    }
}

void setHeaviestPatch(ParameterSnapshot& p)
{
    // Must come first: it writes every index and would overwrite the settings below.
    setDefaultPatch(p);
    auto set = [&p](int i, float x)
    {
        p.blockValues[i] = x;
        p.smoothedValues[i] = x;
    };
    set(ParamIndex::VOICE_COUNT, 16.0f);
    set(ParamIndex::MOD_LEVEL, 0.6f);
    set(ParamIndex::MOD_FBK, 0.4f);
    set(ParamIndex::UNISON_AMOUNT, 1.0f);
    set(ParamIndex::CUTOFF, 0.5f);
    set(ParamIndex::RESONANCE, 0.8f);
    set(ParamIndex::SVF_MIX, 0.3f);
    set(ParamIndex::ENV_SVF_DEPTH, 0.7f);
    set(ParamIndex::SUS_SVF, 0.5f);
    set(ParamIndex::CHORUS_DEPTH, 1.0f);
    set(ParamIndex::DIST_AMOUNT, 1.0f);
}

void applyParams(SynthEngine& e, const ParameterSnapshot& p)
{
    // Only the block values are handed over; the snapshot's smoothed values are not passed to the
    // engine here.
    e.setBlockValues(p.blockValues);
    e.smoothing.settle();
}

// moving: the cutoff's target changes in every block, so that its smoothed value moves on every sample and no
// voice can skip its control part.
void renderPatch(benchmark::State& state, bool heaviest, bool moving = false)
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ and DAZ, as the processor runs
#endif
    const float rate = static_cast<float>(state.range(0));
    // Must match the patch's VOICE_COUNT, since the per-voice counter divides by it.
    const int voices = heaviest ? 16 : 8;
    getEnvelopeTables(rate);
    static SynthEngine engine; // one engine per process keeps the seed counter out of the loop
    engine.prepare(rate);
    ParameterSnapshot p;
    if (heaviest)
        setHeaviestPatch(p);
    else
        setDefaultPatch(p);
    applyParams(engine, p);
    for (int k = 0; k < 16; ++k)
        engine.handleNoteEvent(NoteEvent{static_cast<uint8_t>(36 + k * 3), 0, 0, 0});
    for (int k = 0; k < voices; ++k)
        engine.handleNoteEvent(NoteEvent{static_cast<uint8_t>(40 + k * 3), 0, 100, 1});

    constexpr int BLOCK = 512;
    float left[BLOCK];
    float right[BLOCK];
    // 8 x 512 = 4096 samples, about 85 ms at 48 kHz, keep the start of the notes out of the
    // timing.
    for (int i = 0; i < 8; ++i)
        engine.renderBlock(left, right, BLOCK);

    float cutoff = p.blockValues[ParamIndex::CUTOFF];
    for (auto _ : state)
    {
        if (moving)
        {
            // A sawtooth: from 0.5 it climbs by 0.01 a block until it passes 0.9, then drops to
            // 0.3.
            cutoff = cutoff > 0.9f ? 0.3f : cutoff + 0.01f;
            p.blockValues[ParamIndex::CUTOFF] = cutoff;
            // No settle here, unlike applyParams, so the smoothing still has work to do while the
            // block renders.
            engine.setBlockValues(p.blockValues);
        }
        engine.renderBlock(left, right, BLOCK);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    const double samples = static_cast<double>(state.iterations()) * BLOCK;
    // Rate with invert gives elapsed time over the value: 1000 blocks of 8 voices make 4,096,000
    // voice samples, so 0.1 s reads as 0.1 / 0.004096, about 24.4 ns.
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * voices * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of rendering.
    state.counters["realtime_factor"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

void BM_DefaultPatch8Notes(benchmark::State& state)
{
    renderPatch(state, false);
}

void BM_HeaviestPatch16Voices(benchmark::State& state)
{
    renderPatch(state, true);
}

void BM_HeaviestPatch16VoicesMovingCutoff(benchmark::State& state)
{
    renderPatch(state, true, true);
}
} // namespace

BENCHMARK(BM_DefaultPatch8Notes)->Arg(48000)->Arg(96000);
BENCHMARK(BM_HeaviestPatch16Voices)->Arg(48000)->Arg(96000);
BENCHMARK(BM_HeaviestPatch16VoicesMovingCutoff)->Arg(48000);
