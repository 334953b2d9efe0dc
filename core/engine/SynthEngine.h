#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/engine/DistortionUnit.h"
#include "core/engine/EngineTypes.h"
#include "core/engine/ParameterSmoothing.h"
#include "core/engine/SineTables.h"
#include "core/engine/Voice.h"
#include "core/engine/VoiceLanes.h"

template <typename T, std::size_t Alignment> struct AlignedAllocator
{
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U> AlignedAllocator(const AlignedAllocator<U, Alignment>&) noexcept {}
    template <typename U> struct rebind
    {
        using other = AlignedAllocator<U, Alignment>;
    };

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{Alignment})); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{Alignment}); }

    template <typename U> bool operator==(const AlignedAllocator<U, Alignment>&) const noexcept { return true; }
};

// The voice engine of one instance: note handling and voice allocation, the voice sum, the stereo chorus and
// the distortion. Allocates only in its constructor; prepare may add an entry to the shared envelope tables.
class SynthEngine
{
public:
    static constexpr int NUM_VOICES = 16;
    static constexpr int HELD_NOTE_CAPACITY = 128;
    static constexpr uint32_t DELAY_LENGTH = 65536;

    uint8_t voiceCount = 8;
    Voice voices[NUM_VOICES];
    float sampleRate = 44100.0f;
    float chorusFilterState = 0.0f;
    float chorusFilterCoefficient = 0.0f;
    Phasor chorusLfos[2];
    float chorusLfoRates[2] = {0.35714287f, 0.41176471f};
    std::vector<float, AlignedAllocator<float, 32>> delayLine;
    uint32_t delayWriteIndex = 0;
    uint32_t delayMask = 0xFFFF;
    DistortionUnit distortion[2];
    uint16_t voiceAge[NUM_VOICES] = {};
    NoteEvent heldNotes[HELD_NOTE_CAPACITY] = {};
    uint16_t numHeldNotes = 0;
    bool anyNoteHeld = false;
    ParameterSnapshot params;

    // The smoothed parameters' state; setBlockValues sets the targets, renderBlock moves the values.
    ParameterSmoothing smoothing;

    // The voices' oscillators and filters run in AVX2 lanes where the processor has AVX2; false runs them one
    // voice at a time. Both give the same bits; an engine on a processor without AVX2 ignores true.
    bool useVectorCore = true;

    // Renders the plain way, the reference that the engine's shortcuts are compared with: every active voice
    // renders itself (Voice::renderSample, with its own memos), every smoothed value is written into every
    // snapshot before every sample, and no block is rendered as silence.
    bool plainRendering = false;
    // Samples that renderBlock rendered as silence without running the voices, the chorus or the distortion.
    uint64_t silentSamples = 0;

    SynthEngine();

    // Ignores a rate that is not finite or not above 0, keeping the previous preparation.
    void prepare(float sampleRate);

    // A block's parameter values (engine values: normalised, the voice count plain): into the engine's and every
    // voice's snapshot, the voice count, and the smoothing targets. The voices' snapshots are written only here
    // and in setSmoothedValue.
    void setBlockValues(const float (&values)[NUM_PARAMETERS]) noexcept;
    // One smoothed value into the engine's and every voice's snapshot.
    void setSmoothedValue(int index, float value) noexcept;
    // Renders numSamples samples; before each, every smoothed value takes its step toward its target. left and
    // right may be the same buffer (a mono bus), which then holds the right-hand samples.
    void renderBlock(float* left, float* right, int numSamples) noexcept;

    // One output sample from the snapshots as they are.
    StereoSample renderSample() noexcept;
    void handleNoteEvent(NoteEvent event) noexcept;
    float readDelay(float delaySamples) const noexcept;
    // The vector core keeps the core state (phases, filter stages) of sounding voices in its lanes; this
    // writes it back into voices[], for a reader of that state between samples. Apart from params, the
    // voices' fields are for reading: the engine notices changes only through its own calls.
    void syncVoiceState() noexcept;

private:
    void noteOn(NoteEvent event) noexcept;
    void noteOff(NoteEvent event) noexcept;
    void pushHeldNote(NoteEvent event) noexcept;
    void removeHeldNote(NoteEvent event) noexcept;
    uint16_t nextStamp() noexcept;

    bool vectorCoreAvailable = vectorCoreSupported();
    VoiceLanes lanes;
    SharedControl sharedControl;

    // How many of the latest delay-line writes were +0, up to the line's length: at the length the whole line
    // holds +0.
    uint32_t silentDelayWrites = DELAY_LENGTH;

    bool chorusRests() const noexcept;
    bool nothingCanSound(const int* moving, int numMoving) const noexcept;
    void renderSilence(float* left, float* right, int numSamples, const int* moving, int numMoving) noexcept;
    void refreshSmoothedValues() noexcept;

    // Counts the changes of the parameter fields the voices' control parts read; see Voice::beginSample.
    uint64_t controlInputsEpoch = 1;
    ParameterSnapshot lastControlInputs;

    // The voices sounding in the last sample, and whether they all skipped their control parts then (valid
    // until a note event, a preparation, a parameter change or a change of core).
    struct SteadyVoices
    {
        bool valid = false;
        bool vector = false;
        uint64_t epoch = 0;
        int count = 0;
        int sounding[NUM_VOICES] = {};
    };
    SteadyVoices steady;

    // paramsWritten false: nothing has written the snapshots since the last sample.
    StereoSample renderOneSample(bool paramsWritten) noexcept;
    float renderVoices(bool paramsWritten) noexcept;
    float renderVoicesPlainly() noexcept;
    void finishFilterCoefficients() noexcept;
};
