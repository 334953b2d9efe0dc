#include "core/engine/SynthEngine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/engine/FloatToInt.h"
#include "core/engine/VoiceRender.h"

namespace
{
constexpr float PI = 3.14159265358979323846f;
// The single-precision sum 0.005 + 0.0075, one step below 0.0125.
constexpr float TAP2_SECONDS = 0.005f + 0.0075f;

bool sameKey(const NoteEvent& a, const NoteEvent& b) noexcept
{
    return a.channel == b.channel && a.note == b.note;
}

void fillSamples(float* samples, int count, float value) noexcept
{
    if (sameBits(value, 0.0f))
    {
        std::memset(samples, 0, sizeof(float) * static_cast<size_t>(count));
        return;
    }
    for (int k = 0; k < count; ++k)
        samples[k] = value;
}
} // namespace

SynthEngine::SynthEngine() : delayLine(DELAY_LENGTH, 0.0f)
{
    // Ready to play before the host's first preparation.
    prepare(44100.0f);
}

void SynthEngine::prepare(float rate)
{
    if (!std::isfinite(rate) || !(rate > 0.0f))
        return;

    for (Voice& v : voices)
        v.prepare(rate);
    sampleRate = rate;
    steady.valid = false;
    ++sharedControl.outsideChanges;

    const float g = fastTan(840.0f * PI / rate);
    chorusFilterCoefficient = g / (g + 1.0f);

    for (int i = 0; i < 2; ++i)
    {
        chorusLfos[i].phaseScale = makePhaseScale(rate);
        chorusLfos[i].phase = static_cast<uint32_t>(i + 1) << 30;
    }

    distortion[0].prepare(rate);
    distortion[1].prepare(rate);
}

float SynthEngine::readDelay(float d) const noexcept
{
    const float pos = static_cast<float>(delayWriteIndex + 131071u) - (d + 1.0f);
    const uint32_t i = toPhaseBits(truncToInt32(pos));
    const float x = pos - static_cast<float>(i);

    const float w0 = -(1.0f / 6.0f) * x * (1.0f - x) * (2.0f - x);
    const float w1 = 0.5f * (x + 1.0f) * (1.0f - x) * (2.0f - x);
    const float w2 = 0.5f * (x + 1.0f) * x * (2.0f - x);
    const float w3 = -(1.0f / 6.0f) * (x + 1.0f) * x * (1.0f - x);

    const float* line = delayLine.data();
    return w0 * line[i & delayMask] + w1 * line[(i + 1) & delayMask] + w2 * line[(i + 2) & delayMask] +
           w3 * line[(i + 3) & delayMask];
}

float SynthEngine::renderVoicesPlainly() noexcept
{
    // The voices render themselves, so their core state must be theirs.
    if (lanes.residentMask != 0)
        returnLaneState(voices, 0, lanes);
    steady.valid = false;
    float sum = 0.0f;
    for (Voice& v : voices)
    {
        if (!v.active)
            continue;
        sum += v.renderSample();
        v.active = v.carrierEnvelope.active;
    }
    return sum;
}

float SynthEngine::renderVoices(bool paramsWritten) noexcept
{
    if (plainRendering)
        return renderVoicesPlainly();

    // One comparison per sample instead of one per voice: the voices' snapshots equal the engine's. Unwritten
    // since the last sample, they still equal the inputs of then.
    const bool inputsChanged = paramsWritten && !voice_detail::sameControlInputs(params, lastControlInputs);
    if (inputsChanged)
    {
        if (!voice_detail::sameInputs(params, lastControlInputs, voice_detail::STATE_INPUT_MASK))
            ++sharedControl.stateInputsEpoch;
        sharedControl.changedWork = voice_detail::changedWorkParts(lastControlInputs, params);
        lastControlInputs = params;
        ++controlInputsEpoch;
    }
    const bool vector = useVectorCore && vectorCoreAvailable;

    if (steady.valid && steady.epoch == controlInputsEpoch && steady.vector == vector)
    {
        // Every sounding voice skipped its control part last sample and nothing it reads changed since, so each
        // would skip it again and the same voices sound; only the cores run.
        float sum = 0.0f;
        if (vector)
        {
            rerenderCoresAvx2(lanes);
            for (int i = 0; i < steady.count; ++i)
                sum += lanes.out[steady.sounding[i]];
        }
        else
        {
            for (int i = 0; i < steady.count; ++i)
                voices[steady.sounding[i]].renderCore();
            for (int i = 0; i < steady.count; ++i)
                sum += voices[steady.sounding[i]].finishSample();
        }
#ifndef NDEBUG
        for (int i = 0; i < steady.count; ++i)
            assert(voice_detail::sameControlInputs(voices[steady.sounding[i]].params, params) &&
                   "every voice's snapshot must equal the engine's in the fields the voices read");
#endif
        return sum;
    }

    // The control part of every sounding voice first, then their cores: the voices' dependency chains are
    // independent, so running each part across all voices lets them overlap (or share vector lanes).
    int* sounding = steady.sounding;
    int count = 0;
    uint32_t soundingMask = 0;
    for (int k = 0; k < NUM_VOICES; ++k)
    {
        if (voices[k].active && voices[k].carrierEnvelope.active)
        {
            sounding[count++] = k;
            soundingMask |= 1u << k;
        }
    }
    // The lanes keep the core state only of voices they run; before a note start can touch it.
    const uint32_t keep = vector ? soundingMask : 0u;
    if ((lanes.residentMask & ~keep) != 0)
        returnLaneState(voices, keep, lanes);
    bool allSkipped = true;
    for (int i = 0; i < count; ++i)
    {
        assert(voice_detail::sameControlInputs(voices[sounding[i]].params, params) &&
               "every voice's snapshot must equal the engine's in the fields the voices read");
        sharedControl.runningVoice = sounding[i];
        if (inputsChanged)
        {
            voices[sounding[i]].beginSampleChanged(sharedControl);
            allSkipped = false;
        }
        else
        {
            allSkipped = voices[sounding[i]].beginSample(controlInputsEpoch, sharedControl) && allSkipped;
        }
    }
    if (sharedControl.numPending > 0)
        finishFilterCoefficients();
    if (vector)
    {
        renderCoresAvx2(voices, sounding, count, lanes);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            voices[sounding[i]].renderCore();
    }

    // Summed in voice index order; an active voice with a silent carrier adds 0 as renderSample would.
    float sum = 0.0f;
    int next = 0;
    for (int k = 0; k < NUM_VOICES; ++k)
    {
        Voice& v = voices[k];
        if (!v.active)
            continue;
        if (next < count && sounding[next] == k)
        {
            sum += vector ? lanes.out[k] : v.finishSample();
            ++next;
        }
        else
        {
            // A voice whose carrier has ended adds 0, which turns a sum of -0 into +0.
            sum += 0.0f;
        }
        v.active = v.carrierEnvelope.active;
    }
    // With every control part skipped no voice fell silent, and an active voice is a sounding one again.
    steady.valid = allSkipped;
    steady.count = count;
    steady.epoch = controlInputsEpoch;
    steady.vector = vector;
    return sum;
}

void SynthEngine::finishFilterCoefficients() noexcept
{
    SharedControl& c = sharedControl;
    alignas(32) float a1[NUM_VOICES];
    alignas(32) float a2[NUM_VOICES];
    alignas(32) float a3[NUM_VOICES];
    if (vectorCoreAvailable)
    {
        filterCoefficientsAvx2(c.pendingTanArgument, c.pendingK, c.numPending, a1, a2, a3);
    }
    else
    {
        for (int n = 0; n < c.numPending; ++n)
            filterCoefficients(c.pendingTanArgument[n], c.pendingK[n], a1[n], a2[n], a3[n]);
    }
    for (int n = 0; n < c.numPending; ++n)
        voices[c.pendingVoice[n]].setFilterCoefficients(a1[n], a2[n], a3[n]);
    c.numPending = 0;
}

StereoSample SynthEngine::renderSample() noexcept
{
    return renderOneSample(true);
}

StereoSample SynthEngine::renderOneSample(bool paramsWritten) noexcept
{
    const float sum = renderVoices(paramsWritten);
    const float dry = sum * 0.6f;
    float left = dry;
    float right = dry;

    const float* b = params.blockValues;
    const float* s = params.smoothedValues;

    if (b[ParamIndex::CHORUS_DEPTH] > 0.0f)
    {
        const float depth = sampleRate * 0.000625f;
        float lfo[2];
        for (int i = 0; i < 2; ++i)
        {
            chorusLfos[i].phase += phaseIncrement(chorusLfoRates[i], chorusLfos[i].phaseScale);
            lfo[i] = depth * readSine(chorusLfos[i].phase);
        }

        // Only the content above about 840 Hz is widened; the low end stays centred.
        const float v = (dry - chorusFilterState) * chorusFilterCoefficient;
        const float low = v + chorusFilterState;
        chorusFilterState = low + v;
        const float high = dry - low;
        delayLine[delayWriteIndex] = high;
        delayWriteIndex = (delayWriteIndex + 1) & 0xFFFFu;
        silentDelayWrites = sameBits(high, 0.0f) ? std::min(silentDelayWrites + 1, DELAY_LENGTH) : 0;

        const float t1 = readDelay(sampleRate * 0.0175f + lfo[1]);
        const float t2 = readDelay(sampleRate * TAP2_SECONDS - lfo[1]);
        const float t3 = readDelay(sampleRate * 0.005f + lfo[0]);
        const float t4 = readDelay(sampleRate * 0.0075f - lfo[0]);

        const float width = s[ParamIndex::CHORUS_DEPTH];
        left = (t3 + t1) * width + dry;
        right = (t4 + t2) * width + dry;
    }

    if (b[ParamIndex::DIST_AMOUNT] > 0.0f)
    {
        const float vol = s[ParamIndex::MAIN_VOLUME];
        const float vol2 = vol * vol;
        const float inverse = vol2 == 0.0f ? 0.0f : 1.0f / vol2;
        const float a = s[ParamIndex::DIST_AMOUNT];
        const float amount = a * a * a;
        left = distortion[0].process(left * inverse, amount) * vol2;
        right = distortion[1].process(right * inverse, amount) * vol2;
    }

    return StereoSample{left, right};
}

void SynthEngine::setBlockValues(const float (&values)[NUM_PARAMETERS]) noexcept
{
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        smoothing.target[i] = values[i];
    voiceCount = static_cast<uint8_t>(truncToInt32(values[ParamIndex::VOICE_COUNT]));
    // Usually the values of the block before: then every copy holds them already.
    if (std::memcmp(values, params.blockValues, sizeof params.blockValues) == 0)
        return;
    std::memcpy(params.blockValues, values, sizeof params.blockValues);
    for (Voice& v : voices)
        std::memcpy(v.params.blockValues, values, sizeof v.params.blockValues);
}

void SynthEngine::setSmoothedValue(int index, float value) noexcept
{
    params.smoothedValues[index] = value;
    for (Voice& v : voices)
        v.params.smoothedValues[index] = value;
}

void SynthEngine::refreshSmoothedValues() noexcept
{
    // Where a value was set from outside since it was last written.
    for (int n = 0; n < smoothing.numSmoothed; ++n)
    {
        const int i = smoothing.smoothed[n];
        const float value = static_cast<float>(smoothing.current[i]);
        if (!sameBits(value, params.smoothedValues[i]))
            setSmoothedValue(i, value);
    }
}

void SynthEngine::renderBlock(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (plainRendering)
    {
        // Every smoothed value written into every snapshot before every sample, moving or not.
        for (int k = 0; k < numSamples; ++k)
        {
            for (int n = 0; n < smoothing.numSmoothed; ++n)
            {
                const int i = smoothing.smoothed[n];
                const double t = static_cast<double>(smoothing.target[i]);
                if (ParameterSmoothing::moves(smoothing.current[i], t))
                    smoothing.current[i] = ParameterSmoothing::step(smoothing.current[i], t, smoothing.coefficient[i]);
                setSmoothedValue(i, static_cast<float>(smoothing.current[i]));
            }
            const StereoSample s = renderSample();
            left[k] = s.left;
            right[k] = s.right;
        }
        return;
    }

    refreshSmoothedValues();
    // A value within the threshold of its target stays there for the whole block: only the others are stepped.
    int moving[NUM_PARAMETERS];
    int numMoving = 0;
    for (int n = 0; n < smoothing.numSmoothed; ++n)
    {
        const int i = smoothing.smoothed[n];
        if (ParameterSmoothing::moves(smoothing.current[i], static_cast<double>(smoothing.target[i])))
            moving[numMoving++] = i;
    }

    if (nothingCanSound(moving, numMoving))
    {
        renderSilence(left, right, numSamples, moving, numMoving);
        return;
    }

    for (int k = 0; k < numSamples; ++k)
    {
        // Before the first sample anybody may have written the snapshots, later only the smoothing.
        const bool written = k == 0 || numMoving > 0;
        for (int m = 0; m < numMoving;)
        {
            const int i = moving[m];
            const double t = static_cast<double>(smoothing.target[i]);
            const double c = ParameterSmoothing::step(smoothing.current[i], t, smoothing.coefficient[i]);
            smoothing.current[i] = c;
            setSmoothedValue(i, static_cast<float>(c));
            if (ParameterSmoothing::moves(c, t))
                ++m;
            else
                moving[m] = moving[--numMoving];
        }
        const StereoSample s = renderOneSample(written);
        left[k] = s.left;
        right[k] = s.right;
    }
}

bool SynthEngine::chorusRests() const noexcept
{
    // With +0 in every slot, +0 coming in and a settled filter, every tap reads +0 and the output is the dry +0.
    return silentDelayWrites >= DELAY_LENGTH && chorusFilterState == 0.0f &&
           std::isfinite(params.smoothedValues[ParamIndex::CHORUS_DEPTH]);
}

bool SynthEngine::nothingCanSound(const int* moving, int numMoving) const noexcept
{
    for (const Voice& v : voices)
        if (v.active)
            return false;
    const float* b = params.blockValues;
    if (b[ParamIndex::CHORUS_DEPTH] > 0.0f && !chorusRests())
        return false;
    if (b[ParamIndex::DIST_AMOUNT] > 0.0f)
    {
        // The units rest for one amount, and the input stays +0 only while its scale is finite.
        for (int m = 0; m < numMoving; ++m)
            if (moving[m] == ParamIndex::DIST_AMOUNT || moving[m] == ParamIndex::MAIN_VOLUME)
                return false;
        const float* s = params.smoothedValues;
        const float vol2 = s[ParamIndex::MAIN_VOLUME] * s[ParamIndex::MAIN_VOLUME];
        if (vol2 != 0.0f && !std::isfinite(1.0f / vol2))
            return false;
        const float a = s[ParamIndex::DIST_AMOUNT];
        const float amount = a * a * a;
        if (!distortion[0].restsAt(amount) || !distortion[1].restsAt(amount))
            return false;
    }
    return true;
}

void SynthEngine::renderSilence(float* left, float* right, int numSamples, const int* moving, int numMoving) noexcept
{
    for (int m = 0; m < numMoving; ++m)
    {
        const int i = moving[m];
        const double t = static_cast<double>(smoothing.target[i]);
        double c = smoothing.current[i];
        for (int k = 0; k < numSamples && ParameterSmoothing::moves(c, t); ++k)
            c = ParameterSmoothing::step(c, t, smoothing.coefficient[i]);
        smoothing.current[i] = c;
        setSmoothedValue(i, static_cast<float>(c));
    }

    // What the voice sum would have done on its first sample without a sounding voice.
    if (lanes.residentMask != 0)
        returnLaneState(voices, 0, lanes);
    steady.valid = false;

    const float* b = params.blockValues;
    const auto n = static_cast<uint32_t>(numSamples);
    float leftOut = 0.0f;
    float rightOut = 0.0f;
    if (b[ParamIndex::CHORUS_DEPTH] > 0.0f)
    {
        for (int i = 0; i < 2; ++i)
            chorusLfos[i].phase += n * phaseIncrement(chorusLfoRates[i], chorusLfos[i].phaseScale);
        // The slots written hold +0 already.
        delayWriteIndex = (delayWriteIndex + n) & 0xFFFFu;
        chorusFilterState = 0.0f;
    }
    if (b[ParamIndex::DIST_AMOUNT] > 0.0f)
    {
        DistortionUnit::advanceNoiseOfBoth(distortion[0], distortion[1], numSamples, vectorCoreAvailable);
        const float vol = params.smoothedValues[ParamIndex::MAIN_VOLUME];
        const float vol2 = vol * vol;
        leftOut = distortion[0].restingResult() * vol2;
        rightOut = distortion[1].restingResult() * vol2;
    }

    fillSamples(left, numSamples, leftOut);
    fillSamples(right, numSamples, rightOut);
    silentSamples += n;
}

void SynthEngine::syncVoiceState() noexcept
{
    returnLaneState(voices, 0, lanes);
    steady.valid = false;
    ++sharedControl.outsideChanges;
}

void SynthEngine::handleNoteEvent(NoteEvent event) noexcept
{
    steady.valid = false;
    ++sharedControl.outsideChanges;
    if (event.isNoteOn != 0)
        noteOn(event);
    else
        noteOff(event);
}

void SynthEngine::pushHeldNote(NoteEvent event) noexcept
{
    // A key already on the stack moves to the top instead of taking a second slot.
    removeHeldNote(event);
    if (numHeldNotes >= HELD_NOTE_CAPACITY)
    {
        for (int i = 1; i < numHeldNotes; ++i)
            heldNotes[i - 1] = heldNotes[i];
        --numHeldNotes;
    }
    heldNotes[numHeldNotes++] = event;
}

void SynthEngine::removeHeldNote(NoteEvent event) noexcept
{
    uint16_t kept = 0;
    for (uint16_t i = 0; i < numHeldNotes; ++i)
    {
        if (!sameKey(heldNotes[i], event))
            heldNotes[kept++] = heldNotes[i];
    }
    for (uint16_t i = kept; i < numHeldNotes; ++i)
        heldNotes[i] = NoteEvent{};
    numHeldNotes = kept;
}

uint16_t SynthEngine::nextStamp() noexcept
{
    uint16_t largest = 0;
    for (uint16_t a : voiceAge)
        largest = a > largest ? a : largest;

    if (largest == 0xFFFF)
    {
        // Renumber by rank so the order survives and no stamp wraps to "never allocated".
        uint16_t ranked[NUM_VOICES];
        for (int k = 0; k < NUM_VOICES; ++k)
        {
            if (voiceAge[k] == 0)
            {
                ranked[k] = 0;
                continue;
            }
            uint16_t rank = 1;
            for (int j = 0; j < NUM_VOICES; ++j)
            {
                if (voiceAge[j] != 0 && (voiceAge[j] < voiceAge[k] || (voiceAge[j] == voiceAge[k] && j < k)))
                    ++rank;
            }
            ranked[k] = rank;
        }
        largest = 0;
        for (int k = 0; k < NUM_VOICES; ++k)
        {
            voiceAge[k] = ranked[k];
            largest = ranked[k] > largest ? ranked[k] : largest;
        }
    }
    return static_cast<uint16_t>(largest + 1);
}

void SynthEngine::noteOn(NoteEvent event) noexcept
{
    pushHeldNote(event);

    const int n = voiceCount < NUM_VOICES ? voiceCount : NUM_VOICES;
    int chosen = -1;
    for (int k = 0; k < n; ++k)
    {
        if (voices[k].held)
            continue;
        if (chosen < 0 || voiceAge[k] < voiceAge[chosen])
            chosen = k;
    }
    if (chosen < 0)
        chosen = 0;

    voiceAge[chosen] = nextStamp();

    // Legato only while voice 0 still holds a key; after a switch from poly the voice may be silent.
    const bool mono = voiceCount <= 1;
    const bool legato = mono && anyNoteHeld && voices[0].held;
    if (!legato)
        voices[chosen].retrigger();

    anyNoteHeld = true;
    voices[chosen].note = event;
}

void SynthEngine::noteOff(NoteEvent event) noexcept
{
    const bool mono = voiceCount <= 1;
    for (int k = 0; k < NUM_VOICES; ++k)
    {
        Voice& v = voices[k];
        v.lastNoteOff = event;
        if (voiceAge[k] != 0 && sameKey(v.note, event) && (!mono || k != 0))
            v.release();
    }

    removeHeldNote(event);

    if (mono)
    {
        if (numHeldNotes == 0)
            voices[0].release();
        else
            voices[0].note = heldNotes[numHeldNotes - 1];
    }

    anyNoteHeld = numHeldNotes != 0;
}
