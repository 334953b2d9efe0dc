#pragma once

#include <cstdint>

#include "core/engine/EngineTypes.h"

class Voice;

// The cores of up to 16 voices as structure-of-arrays lanes, for the vector core. While voice i is resident
// (bit i of residentMask) lane i owns its core state (phases, feedback histories, filter stages) and the voice's
// own copy is stale; returnLaneState hands the state back.
struct VoiceLanes
{
    static constexpr int SIZE = 16;

    alignas(32) uint32_t modulatorPhase[3][SIZE] = {};
    alignas(32) int32_t feedbackHistory[3][SIZE] = {};
    alignas(32) uint32_t carrierPhase[3][SIZE] = {};
    alignas(32) uint32_t modulatorIncrement[3][SIZE] = {};
    alignas(32) uint32_t carrierIncrement[3][SIZE] = {};
    alignas(32) int32_t modulatorGain[3][SIZE] = {};
    alignas(32) int32_t feedbackScaled[SIZE] = {};
    alignas(32) int32_t modulatorOffsetTerm[SIZE] = {};
    alignas(32) float depth[SIZE] = {};
    alignas(32) float weight[SIZE] = {};
    alignas(32) float carrierOffset[SIZE] = {};
    alignas(32) int32_t unisonMask[SIZE] = {};
    alignas(32) int32_t filterMask[SIZE] = {};
    alignas(32) float ic1eq[2][SIZE] = {};
    alignas(32) float ic2eq[2][SIZE] = {};
    alignas(32) float k[SIZE] = {};
    alignas(32) float a1[SIZE] = {};
    alignas(32) float a2[SIZE] = {};
    alignas(32) float a3[SIZE] = {};
    alignas(32) float outputDivisor[SIZE] = {};
    alignas(32) float bandWeight[SIZE] = {};
    alignas(32) float highWeight[SIZE] = {};
    alignas(32) float envC[SIZE] = {};
    alignas(32) float fadeGain[SIZE] = {};
    alignas(32) float volume2[SIZE] = {};
    alignas(32) float velocityGain[SIZE] = {};
    alignas(32) float out[SIZE] = {};

    // The work of voice i sits in lane i; its inputs are copied again only when the voice's work changed.
    uint32_t packedVersion[SIZE] = {};
    bool packed[SIZE] = {};
    uint32_t residentMask = 0;

    // The groups of eight lanes renderCoresAvx2 ran last, and how.
    struct Group
    {
        bool used = false;
        bool unison = false;
        bool unisonMixed = false;
        bool filter = false;
        bool filterMixed = false;
    };
    Group groups[SIZE / 8];
};

// Writes the core state of every resident voice whose bit is not in keep back to the voice and ends its residency.
void returnLaneState(Voice* voices, uint32_t keep, VoiceLanes& lanes) noexcept;

// True when this processor (and its operating system) can run the AVX2 core.
bool vectorCoreSupported() noexcept;

// Runs Voice::renderCore and Voice::finishSample for the voices listed in sounding (indices into voices, rising),
// eight voices at a time in AVX2 lanes, with the same single-precision and integer operations in the same
// order per lane, so every voice gets exactly the scalar result; voice i's result lands in lanes.out[i]. Every
// resident voice must be in sounding (see returnLaneState). Requires vectorCoreSupported().
void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& lanes) noexcept;

// renderCoresAvx2 again for the same voices, when nothing but the cores' own state changed since (no control run
// that changed a voice's work, no note start, no lane handed back).
void rerenderCoresAvx2(VoiceLanes& lanes) noexcept;

// filterCoefficients for count inputs (at most 16, the arrays 32-byte aligned and 16 long), eight at a time in
// AVX2 lanes with the same operations, so every result is the scalar one. Requires vectorCoreSupported().
void filterCoefficientsAvx2(const float* tanArgument, const float* k, int count, float* a1, float* a2,
                            float* a3) noexcept;
