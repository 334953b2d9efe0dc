#include <benchmark/benchmark.h>

#include "core/params/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// The whole plug-in as a host drives it: processBlock on 256-sample stereo blocks, notes as MIDI events in the
// block's buffer, parameters set through the host parameters (on the audio thread, before the block, as a VST3
// wrapper applies automation).

namespace
{
constexpr int BLOCK = 256;

enum class Patch
{
    DEFAULT,
    HEAVIEST
};

class HostedInstance
{
public:
    explicit HostedInstance(double sampleRate) : rate(sampleRate), buffer(2, BLOCK)
    {
        processor.prepareToPlay(sampleRate, BLOCK);
    }

    void setPlain(int index, float plain)
    {
        auto* parameter = processor.stateManager->getParameter(static_cast<ParameterIndex>(index));
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    // What a VST3 wrapper does with a point of host automation on the audio thread.
    void automate(int index, float normalized)
    {
        auto* parameter = processor.stateManager->getParameter(static_cast<ParameterIndex>(index));
        parameter->setValue(normalized);
        parameter->sendValueChangedMessageToListeners(normalized);
    }

    void usePatch(Patch patch)
    {
        if (patch != Patch::HEAVIEST)
            return;
        setPlain(ParamIndex::VOICE_COUNT, 16.0f);
        setPlain(ParamIndex::MOD_LEVEL, 60.0f);
        setPlain(ParamIndex::MOD_FBK, 40.0f);
        setPlain(ParamIndex::UNISON_AMOUNT, 100.0f);
        setPlain(ParamIndex::CUTOFF, 50.0f);
        setPlain(ParamIndex::RESONANCE, 80.0f);
        setPlain(ParamIndex::SVF_MIX, 30.0f);
        setPlain(ParamIndex::ENV_SVF_DEPTH, 70.0f);
        setPlain(ParamIndex::SUS_SVF, 50.0f);
        setPlain(ParamIndex::SVF_KEYTRACK, 1.0f);
        setPlain(ParamIndex::CHORUS_DEPTH, 100.0f);
        setPlain(ParamIndex::DIST_AMOUNT, 100.0f);
    }

    void process() { processor.processBlock(buffer, midi); }

    void noteOns(int count)
    {
        for (int k = 0; k < count; ++k)
            midi.addEvent(juce::MidiMessage::noteOn(1, 40 + k * 3, static_cast<juce::uint8>(100)), (k * 13) % BLOCK);
        process();
    }

    void noteOffs(int count)
    {
        for (int k = 0; k < count; ++k)
            midi.addEvent(juce::MidiMessage::noteOff(1, 40 + k * 3), (k * 7) % BLOCK);
        process();
    }

    // Renders the given seconds of audio; true when the last of them were silent to the bit.
    bool run(double seconds)
    {
        bool silent = true;
        const int blocks = static_cast<int>(std::ceil(seconds * rate / BLOCK));
        for (int b = 0; b < blocks; ++b)
        {
            process();
            silent = buffer.getMagnitude(0, 0, BLOCK) == 0.0f && buffer.getMagnitude(1, 0, BLOCK) == 0.0f;
        }
        return silent;
    }

    double rate;
    PluginProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void report(benchmark::State& state, double rate)
{
    const double samples = static_cast<double>(state.iterations()) * BLOCK;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

void measure(benchmark::State& state, HostedInstance& host)
{
    for (auto _ : state)
    {
        host.process();
        benchmark::DoNotOptimize(host.buffer.getReadPointer(0));
    }
    report(state, host.rate);
}

void BM_IdleNoNoteEver(benchmark::State& state)
{
    HostedInstance host(static_cast<double>(state.range(0)));
    host.run(1.0); // the smoothing settles from its start at 0
    measure(state, host);
}

void BM_IdleAfterNotesDied(benchmark::State& state)
{
    // The heaviest patch, so that the releases and the distortion leave long tails, but without the stereo width:
    // its low-pass keeps a value of about 1e-37 for good once flush-to-zero stops its decay, so with the width on
    // the output never returns to exact silence (see BM_IdleAfterNotesWithWidth).
    HostedInstance host(static_cast<double>(state.range(0)));
    host.usePatch(Patch::HEAVIEST);
    host.setPlain(ParamIndex::CHORUS_DEPTH, 0.0f);
    host.noteOns(16);
    host.run(0.5);
    host.noteOffs(16);
    if (!host.run(30.0))
    {
        state.SkipWithError("the tails did not die out");
        return;
    }
    measure(state, host);
}

void BM_IdleAfterNotesWithWidth(benchmark::State& state)
{
    // The same with the stereo width on: what remains of the tails, about 1e-36, runs the chorus and the
    // distortion on every sample.
    HostedInstance host(static_cast<double>(state.range(0)));
    host.usePatch(Patch::HEAVIEST);
    host.noteOns(16);
    host.run(0.5);
    host.noteOffs(16);
    host.run(30.0);
    measure(state, host);
}

void heldNotes(benchmark::State& state, Patch patch, int notes, bool automated)
{
    HostedInstance host(static_cast<double>(state.range(0)));
    host.usePatch(patch);
    host.noteOns(notes);
    host.run(0.5);
    int block = 0;
    for (auto _ : state)
    {
        if (automated)
        {
            // A new point for the cutoff and the OP 2 level in every block: both smooth on every sample.
            const float phase = static_cast<float>(block++ % 400) / 400.0f;
            const float triangle = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
            host.automate(ParamIndex::CUTOFF, 0.3f + 0.6f * triangle);
            host.automate(ParamIndex::MOD_LEVEL, 0.8f - 0.5f * triangle);
        }
        host.process();
        benchmark::DoNotOptimize(host.buffer.getReadPointer(0));
    }
    report(state, host.rate);
}

void BM_Default8Notes(benchmark::State& state)
{
    heldNotes(state, Patch::DEFAULT, 8, false);
}

void BM_Heaviest16Notes(benchmark::State& state)
{
    heldNotes(state, Patch::HEAVIEST, 16, false);
}

void BM_Heaviest16NotesCutoffAndLevelAutomated(benchmark::State& state)
{
    heldNotes(state, Patch::HEAVIEST, 16, true);
}
} // namespace

BENCHMARK(BM_IdleNoNoteEver)->Arg(48000)->Arg(96000);
BENCHMARK(BM_IdleAfterNotesDied)->Arg(48000)->Arg(96000);
BENCHMARK(BM_IdleAfterNotesWithWidth)->Arg(48000);
BENCHMARK(BM_Default8Notes)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Heaviest16Notes)->Arg(48000)->Arg(96000);
BENCHMARK(BM_Heaviest16NotesCutoffAndLevelAutomated)->Arg(48000)->Arg(96000);

int main(int argc, char** argv)
{
    // The processor reads and writes the settings file in the per-user folder: never the real one.
    TemporaryUserFolder userFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
