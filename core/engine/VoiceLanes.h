#pragma once

#include <cstdint>

#include "core/engine/EngineTypes.h"

class Voice;

// The cores of up to 16 voices as structure-of-arrays lanes, for the vector core. Scratch storage of the engine:
// filled from the voices before the core runs and written back after it, so the voices stay the owners of
// their state.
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
};

// Bitwise equality of two snapshots with 256-bit compares. Requires vectorCoreSupported().
bool sameParametersAvx2(const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept;

// True when this processor (and its operating system) can run the AVX2 core.
bool vectorCoreSupported() noexcept;

// Runs Voice::renderCore and Voice::finishSample for the voices listed in sounding (indices into voices, rising),
// eight voices at a time in AVX2 lanes, with the same single-precision and integer operations in the same
// order per lane, so every voice gets exactly the scalar result; voice i's result lands in lanes.out[i].
// Requires vectorCoreSupported().
void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& lanes) noexcept;
