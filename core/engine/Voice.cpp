/*
 * Takes a voice from sample-rate preparation through the start and release of a note. retrigger
 * only arms the fade and clears noteStarted; startNote later resets the core state the snapshot
 * asks for and begins the envelopes. Per sample, renderSample chains the control part, the core
 * and the final gains, in that order because each reads what the one before it left in work.
 */
#include "core/engine/Voice.h"

#include <algorithm>
#include <cmath>

#include "core/engine/FloatToInt.h"
#include "core/engine/VoiceRender.h"

namespace
{
constexpr float PI = 3.14159265358979323846f;
} // namespace

void Voice::prepare(float rate) noexcept
{
    sampleRate = rate;
    inverseSampleRate = 1.0f / rate;
    nyquist = rate * 0.5f;
    const float scale = makePhaseScale(rate);
    modulator.phaseScale = scale;
    carrier.phaseScale = scale;
    for (int i = 0; i < 2; ++i)
    {
        unisonModulators[i].phaseScale = scale;
        unisonCarriers[i].phaseScale = scale;
    }
    const float* tables = getEnvelopeTables(rate);
    carrierEnvelope.tables = tables;
    modulatorEnvelope.tables = tables;
    filterEnvelope.tables = tables;
    carrierEnvelope.allowInfiniteRelease = false;
    modulatorEnvelope.allowInfiniteRelease = true;
    filterEnvelope.allowInfiniteRelease = false;
    piOverSampleRate = (1.0f / rate) * PI;
    // NaN equals no cutoff, so the next lookup cannot hit coefficients that were computed with the
    // old piOverSampleRate.
    memoCutoff = std::numeric_limits<float>::quiet_NaN();
    memoPitch = std::numeric_limits<float>::quiet_NaN(); // the increments depend on the rate
    atFixedPoint = false;
    stateSettled = false;
}

void Voice::retrigger() noexcept
{
    previousNote = note;
    carrierEnvelope.active = true;
    carrierEnvelope.stage = Envelope::Stage::IDLE;
    noteStarted = false;
    fade = 1.0f;
    gate = 1.0f;
    active = true;
    held = true;
    releasePending = false;
}

void Voice::release() noexcept
{
    // The stages set below do not outlast startNote, which writes ATTACK over them, so a note-off
    // at full gate has to be remembered separately.
    if (gate == 1.0f)
        releasePending = true;
    carrierEnvelope.stage = Envelope::Stage::RELEASE;
    modulatorEnvelope.stage = Envelope::Stage::RELEASE;
    filterEnvelope.stage = Envelope::Stage::RELEASE;
    held = false;
}

void Voice::startNote() noexcept
{
    const float* b = params.blockValues;
    noteStarted = true;
    glidePitch =
        b[ParamIndex::VOICE_COUNT] > 1.0f ? static_cast<double>(lastNoteOff.note) : static_cast<double>(note.note);
    filterStages[0] = FilterStage{};
    filterStages[1] = FilterStage{};
    // Or-ed in, not assigned: a reset that the lanes have not taken over yet survives a second
    // note start.
    coreResets |= RESET_FILTER;
    if (b[ParamIndex::MOD_RESET] >= 0.5f)
    {
        coreResets |= RESET_MODULATORS;
        modulator.phase = 0;
        modulator.feedbackHistory = 0;
        for (Operator& op : unisonModulators)
        {
            op.phase = 0;
            op.feedbackHistory = 0;
        }
    }
    if (b[ParamIndex::CAR_RESET] >= 0.5f)
    {
        coreResets |= RESET_CARRIERS;
        carrier.phase = 0;
        unisonCarriers[0].phase = 0;
        unisonCarriers[1].phase = 0;
    }
    for (Envelope* env : {&carrierEnvelope, &modulatorEnvelope, &filterEnvelope})
    {
        env->level = 0.0f;
        env->stage = Envelope::Stage::ATTACK;
        // The level is already 0 here, so such a note begins its release from silence.
        if (releasePending)
            env->stage = Envelope::Stage::RELEASE;
    }
    releasePending = false;
}

float Voice::renderSample() noexcept
{
    if (!carrierEnvelope.active)
        return 0.0f;
    beginSample();
    renderCore();
    return finishSample();
}
