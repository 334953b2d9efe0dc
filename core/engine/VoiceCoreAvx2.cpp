/*
 * Runs the cores of several voices at once, eight lanes to a group, with voice i in lane i. A
 * render call packs what changed in the sounding voices' work, renders the groups in use and
 * leaves finished samples in out; rerenderCoresAvx2 repeats those groups without looking at the
 * voices. While a voice's residentMask bit is set, the lanes hold its current phases and filter
 * state, and its own copy is stale until returnLaneState writes it back. Builds without the AVX2
 * kernel get scalar functions with the same signatures.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/engine/SineTables.h"
#include "core/engine/Voice.h"
#include "core/engine/VoiceLanes.h"
#include "core/engine/VoiceRender.h"

// Only the kernel below is compiled for AVX2 (by a function attribute, not a file-wide flag), so no inline
// function shared with the rest of the engine can come out of this file with AVX2 instructions in it.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define KELTO_HAVE_AVX2_CORE 1
#include <immintrin.h>
// The small helpers carry the attribute too: the compilers do not inline AVX2 intrinsics into a
// function that lacks the target.
#define KELTO_AVX2 __attribute__((target("avx2")))
#else
#define KELTO_HAVE_AVX2_CORE 0
#endif

namespace
{
// Moves a voice's core state into lane i when it becomes resident. Row 0 is the main pair; rows 1
// and 2 take the unison entries 0 and 1, hence the c - 1.
void packLaneState(const Voice& v, int i, VoiceLanes& l) noexcept
{
    l.modulatorPhase[0][i] = v.modulator.phase;
    l.feedbackHistory[0][i] = v.modulator.feedbackHistory;
    l.carrierPhase[0][i] = v.carrier.phase;
    for (int c = 1; c < 3; ++c)
    {
        l.modulatorPhase[c][i] = v.unisonModulators[c - 1].phase;
        l.feedbackHistory[c][i] = v.unisonModulators[c - 1].feedbackHistory;
        l.carrierPhase[c][i] = v.unisonCarriers[c - 1].phase;
    }
    for (int s = 0; s < 2; ++s)
    {
        l.ic1eq[s][i] = v.filterStages[s].ic1eq;
        l.ic2eq[s][i] = v.filterStages[s].ic2eq;
    }
}

// The zeros Voice::startNote wrote into the voice's copy, written into the lane's.
void applyLaneResets(uint8_t resets, int i, VoiceLanes& l) noexcept
{
    if ((resets & Voice::RESET_FILTER) != 0)
    {
        for (int s = 0; s < 2; ++s)
        {
            l.ic1eq[s][i] = 0.0f;
            l.ic2eq[s][i] = 0.0f;
        }
    }
    // All three rows are cleared whether or not unison is on, as startNote does with the voice's
    // copy. Resets of 5, for example, are RESET_FILTER and RESET_CARRIERS: the modulator phases
    // and feedback run on.
    for (int c = 0; c < 3; ++c)
    {
        if ((resets & Voice::RESET_MODULATORS) != 0)
        {
            l.modulatorPhase[c][i] = 0;
            l.feedbackHistory[c][i] = 0;
        }
        if ((resets & Voice::RESET_CARRIERS) != 0)
            l.carrierPhase[c][i] = 0;
    }
}
} // namespace

#if KELTO_HAVE_AVX2_CORE
namespace
{
// Low 32 bits of (int64(a) x int64(b)) >> S in every lane: the products are formed in 64 bits, even and odd
// lanes separately, and only bits S..S+31 are kept, which do not depend on the kind of shift.
template <int S> KELTO_AVX2 inline __m256i mulShiftLow(__m256i a, __m256i b)
{
    const __m256i even = _mm256_mul_epi32(a, b);
    // The multiply reads the low half of each 64-bit element as a signed number, so a logical
    // shift is enough to bring the odd lanes down.
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    // Shifting the odd products left by 32 - S puts their bit S at bit 32, already in the odd
    // lane, and 0xAA picks those lanes. With S = 24, a factor of 2^24 returns the other operand
    // unchanged.
    return _mm256_blend_epi32(_mm256_srli_epi64(even, S), _mm256_slli_epi64(odd, 32 - S), 0xAA);
}

// Eight 64-bit loads of (entry, difference) pairs: on the processors this engine is measured on they beat the
// gathers.
KELTO_AVX2 inline __m256i readSineQ24x8(__m256i phase)
{
    // The top 10 bits choose one of 1024 entries, the low 22 bits interpolate. Phase 0x40000000, a
    // quarter turn, gives index 256 and fraction 0; phase 0x00200000 gives index 0 and half of its
    // difference.
    const __m256i i = _mm256_srli_epi32(phase, 22);
    const __m256i frac = _mm256_and_si256(phase, _mm256_set1_epi32(0x3FFFFF));
    alignas(32) uint32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
    const long long* pairs = reinterpret_cast<const long long*>(SINE_TABLE_Q24_PAIRS.data());
    // Lanes 0, 1, 4, 5 and 2, 3, 6, 7 as pairs, then split into entries and differences.
    const __m256i p0 = _mm256_setr_epi64x(pairs[index[0]], pairs[index[1]], pairs[index[4]], pairs[index[5]]);
    const __m256i p1 = _mm256_setr_epi64x(pairs[index[2]], pairs[index[3]], pairs[index[6]], pairs[index[7]]);
    // The shuffle works within each 128-bit half, which is why the loads above are grouped 0, 1,
    // 4, 5 and 2, 3, 6, 7: the results then come out in lane order 0 to 7.
    const __m256 a = _mm256_shuffle_ps(_mm256_castsi256_ps(p0), _mm256_castsi256_ps(p1), _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 d = _mm256_shuffle_ps(_mm256_castsi256_ps(p0), _mm256_castsi256_ps(p1), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_add_epi32(_mm256_castps_si256(a), mulShiftLow<22>(_mm256_castps_si256(d), frac));
}

// The aligned loads and stores need 32-byte aligned addresses. Group offsets are multiples of 8,
// and 8 elements of 4 bytes keep that alignment.
KELTO_AVX2 inline __m256i loadI(const int32_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

KELTO_AVX2 inline __m256i loadU(const uint32_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

KELTO_AVX2 inline void storeI(int32_t* p, __m256i v)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

KELTO_AVX2 inline void storeU(uint32_t* p, __m256i v)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

// Stores fresh where the lane's mask is set and keeps the old value elsewhere; with every lane set, plainly.
KELTO_AVX2 inline void storeWhere(int32_t* p, __m256i fresh, __m256i old, __m256i mask, bool mixed)
{
    // The byte blend looks at the top bit of every byte, so a mask lane has to be entirely ones or
    // zeros, as packInputs writes it.
    storeI(p, mixed ? _mm256_blendv_epi8(old, fresh, mask) : fresh);
}

KELTO_AVX2 inline void storeWhere(uint32_t* p, __m256i fresh, __m256i old, __m256i mask, bool mixed)
{
    storeU(p, mixed ? _mm256_blendv_epi8(old, fresh, mask) : fresh);
}

KELTO_AVX2 inline void storeWhere(float* p, __m256 fresh, __m256 old, __m256i mask, bool mixed)
{
    _mm256_store_ps(p, mixed ? _mm256_blendv_ps(old, fresh, _mm256_castsi256_ps(mask)) : fresh);
}

// Voice::renderCore for lanes o..o+7, operation for operation. A voice without unison (or filter) leaves the
// copies' (or the stages') state untouched, as renderCore does; mixed says the group has such a voice next to
// one with it.
KELTO_AVX2 void renderGroup(VoiceLanes& l, int o, bool unison, bool unisonMixed, bool filter, bool filterMixed)
{
    // All eight lanes run, including those without a sounding voice, and the main pair has no
    // mask. A resident voice that stops sounding therefore has to leave through returnLaneState
    // before the next render, or its phases would move on.
    const __m256i unisonMask = loadI(l.unisonMask + o);
    const __m256i feedbackScaled = loadI(l.feedbackScaled + o);
    const __m256i offsetTerm = loadI(l.modulatorOffsetTerm + o);
    const __m256 depth = _mm256_load_ps(l.depth + o);
    const __m256 weight = _mm256_load_ps(l.weight + o);
    const __m256 carrierOffset = _mm256_load_ps(l.carrierOffset + o);
    const __m256 toFloat = _mm256_set1_ps(TWO_POW_MINUS_24);
    const __m256 toFixed = _mm256_set1_ps(TWO_POW_24);

    __m256i x[3];
    const int copies = unison ? 3 : 1;
    for (int c = 0; c < copies; ++c)
    {
        // The main pair belongs to every voice, so its stores are plain; the copies need the mask
        // where a neighbour has no unison.
        const bool masked = c > 0 && unisonMixed;
        const __m256i oldModulatorPhase = loadU(l.modulatorPhase[c] + o);
        const __m256i phase = _mm256_add_epi32(oldModulatorPhase, loadU(l.modulatorIncrement[c] + o));
        storeWhere(l.modulatorPhase[c] + o, phase, oldModulatorPhase, unisonMask, masked);
        const __m256i history = loadI(l.feedbackHistory[c] + o);
        const __m256i feedbackTerm = mulShiftLow<24>(feedbackScaled, history);
        // Feedback and offset are in 2^24 per turn, the phase in 2^32, hence the shift by 8: a sum
        // of 2^22 becomes 2^30, a quarter turn. Whole turns fall off the top.
        const __m256i readPhase =
            _mm256_add_epi32(phase, _mm256_slli_epi32(_mm256_add_epi32(feedbackTerm, offsetTerm), 8));
        const __m256i v = readSineQ24x8(readPhase);
        // The history is a running mean of the output: from 0, two outputs of 1000 store 500 and
        // then 750. The feedback term above has already used the old value.
        storeWhere(l.feedbackHistory[c] + o, _mm256_srai_epi32(_mm256_add_epi32(v, history), 1), history, unisonMask,
                   masked);
        const __m256i gained = mulShiftLow<24>(v, loadI(l.modulatorGain[c] + o));
        const __m256 m = _mm256_mul_ps(_mm256_cvtepi32_ps(gained), toFloat);

        // The carrier is read at its phase before the increment, unlike the modulator, which is
        // read after it. A carrier reset to 0 thus gives its first sample at phase 0.
        const __m256i oldPhase = loadU(l.carrierPhase[c] + o);
        storeWhere(l.carrierPhase[c] + o, _mm256_add_epi32(oldPhase, loadU(l.carrierIncrement[c] + o)), oldPhase,
                   unisonMask, masked);
        // cvttps gives 0x80000000 for NaN and out-of-range values, as truncToInt32 does.
        const __m256i modulation = _mm256_cvttps_epi32(
            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(m, depth), weight), carrierOffset), toFixed));
        // The 0x80000000 of a NaN or out-of-range modulation shifts out to 0, so the carrier is
        // then read at its plain phase.
        x[c] = readSineQ24x8(_mm256_add_epi32(oldPhase, _mm256_slli_epi32(modulation, 8)));
    }
    const __m256 sMain = _mm256_mul_ps(_mm256_cvtepi32_ps(x[0]), toFloat);
    __m256 y = sMain;
    if (unison)
    {
        // The copies are summed while still in 2^24 units, unlike sMain, so UNISON_COPY_SCALE has
        // to cover that conversion as well as their level.
        const __m256 copiesSum = _mm256_add_ps(_mm256_cvtepi32_ps(x[1]), _mm256_cvtepi32_ps(x[2]));
        const __m256 withCopies =
            _mm256_add_ps(_mm256_mul_ps(copiesSum, _mm256_set1_ps(voice_constants::UNISON_COPY_SCALE)),
                          _mm256_mul_ps(sMain, _mm256_set1_ps(0.5f)));
        y = _mm256_blendv_ps(y, withCopies, _mm256_castsi256_ps(unisonMask));
    }
    if (filter)
    {
        const __m256i filterMask = loadI(l.filterMask + o);
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 two = _mm256_set1_ps(2.0f);
        const __m256 k = _mm256_load_ps(l.k + o);
        const __m256 a1 = _mm256_load_ps(l.a1 + o);
        const __m256 a2 = _mm256_load_ps(l.a2 + o);
        const __m256 a3 = _mm256_load_ps(l.a3 + o);
        const __m256 high = _mm256_load_ps(l.highWeight + o);
        const __m256 band = _mm256_load_ps(l.bandWeight + o);
        const __m256 notHigh = _mm256_sub_ps(one, high);
        const __m256 notBand = _mm256_sub_ps(one, band);
        __m256 f = y;
        // Both stages share one set of coefficients but keep their own integrators; the second
        // filters the first one's mixed output.
        for (int s = 0; s < 2; ++s)
        {
            const __m256 ic1 = _mm256_load_ps(l.ic1eq[s] + o);
            const __m256 ic2 = _mm256_load_ps(l.ic2eq[s] + o);
            const __m256 e = _mm256_sub_ps(f, ic2);
            const __m256 bp = _mm256_add_ps(_mm256_mul_ps(a1, ic1), _mm256_mul_ps(a2, e));
            // Keep the grouping of these sums: float addition is not associative, and another
            // order could change the last bits, which have to match the scalar core's.
            const __m256 lp = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a2, ic1), ic2), _mm256_mul_ps(a3, e));
            storeWhere(l.ic1eq[s] + o, _mm256_sub_ps(_mm256_mul_ps(two, bp), ic1), ic1, filterMask, filterMixed);
            storeWhere(l.ic2eq[s] + o, _mm256_sub_ps(_mm256_mul_ps(two, lp), ic2), ic2, filterMask, filterMixed);
            const __m256 hp = _mm256_sub_ps(_mm256_sub_ps(f, _mm256_mul_ps(k, bp)), lp);
            // A bandWeight of 0 gives the low-pass output; at 1, highWeight 0 gives the band-pass
            // and 1 the high-pass. hp has to be computed first, since it still needs the stage's
            // input in f.
            f = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(hp, high), _mm256_mul_ps(bp, notHigh)), band),
                              _mm256_mul_ps(lp, notBand));
        }
        f = _mm256_div_ps(f, _mm256_load_ps(l.outputDivisor + o));
        // The filter was computed for every lane; those without one take their unfiltered y back
        // here, while the masked stores kept their stages.
        y = _mm256_blendv_ps(y, f, _mm256_castsi256_ps(filterMask));
    }
    // Voice::finishSample: y x envC x gain x vol^2 x velocity factor, left to right.
    const __m256 out = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(y, _mm256_load_ps(l.envC + o)), _mm256_load_ps(l.fadeGain + o)),
                      _mm256_load_ps(l.volume2 + o)),
        _mm256_load_ps(l.velocityGain + o));
    _mm256_store_ps(l.out + o, out);
}
} // namespace

// Has to be true before a function marked KELTO_AVX2 runs, since a processor without AVX2 faults
// on its instructions.
bool vectorCoreSupported() noexcept
{
    // GCC's and Clang's check includes the operating system's support for the 256-bit registers.
    return __builtin_cpu_supports("avx2");
}

namespace
{
void packInputs(const Voice& v, int i, VoiceLanes& l) noexcept
{
    const Voice::SampleWork& w = v.work;
    for (int c = 0; c < 3; ++c)
    {
        l.modulatorIncrement[c][i] = w.modulatorIncrement[c];
        l.carrierIncrement[c][i] = w.carrierIncrement[c];
        l.modulatorGain[c][i] = w.modulatorGain[c];
    }
    l.feedbackScaled[i] = w.feedbackScaled;
    l.modulatorOffsetTerm[i] = w.modulatorOffsetTerm;
    l.depth[i] = w.depth;
    l.weight[i] = w.weight;
    l.carrierOffset[i] = w.carrierOffset;
    // -1 sets every bit of the lane, the form the blends in renderGroup need.
    l.unisonMask[i] = w.unisonOn ? -1 : 0;
    l.filterMask[i] = w.filterOn ? -1 : 0;
    l.k[i] = w.k;
    l.a1[i] = w.a1;
    l.a2[i] = w.a2;
    l.a3[i] = w.a3;
    l.outputDivisor[i] = w.outputDivisor;
    l.bandWeight[i] = w.bandWeight;
    l.highWeight[i] = w.highWeight;
    l.envC[i] = w.envC;
    l.fadeGain[i] = w.fadeGain;
    l.volume2[i] = w.volume2;
    l.velocityGain[i] = w.velocityGain;
    // The version tells the next render whether the lane's inputs are still current, so an
    // unchanged voice costs one comparison and no copying.
    l.packedVersion[i] = v.workVersion;
    l.packed[i] = true;
}
} // namespace

// The parts of packInputs that the voice's workChanges name.
void packChangedInputs(const Voice& v, int i, VoiceLanes& l) noexcept
{
    const Voice::SampleWork& w = v.work;
    // Increments, modulator gains, depth, envC, fadeGain, velocityGain and the two masks have no
    // part of their own, so a change to one of them has to arrive as WORK_ALL. The five named bits
    // together make 31, not WORK_ALL's 255, and still come here.
    const uint8_t parts = v.workChanges;
    if ((parts & Voice::WORK_LEVEL) != 0)
        l.weight[i] = w.weight;
    if ((parts & Voice::WORK_FEEDBACK) != 0)
        l.feedbackScaled[i] = w.feedbackScaled;
    if ((parts & Voice::WORK_OFFSETS) != 0)
    {
        l.modulatorOffsetTerm[i] = w.modulatorOffsetTerm;
        l.carrierOffset[i] = w.carrierOffset;
    }
    if ((parts & Voice::WORK_FILTER) != 0)
    {
        l.k[i] = w.k;
        l.a1[i] = w.a1;
        l.a2[i] = w.a2;
        l.a3[i] = w.a3;
        l.outputDivisor[i] = w.outputDivisor;
        l.bandWeight[i] = w.bandWeight;
        l.highWeight[i] = w.highWeight;
    }
    if ((parts & Voice::WORK_VOLUME) != 0)
        l.volume2[i] = w.volume2;
    l.packedVersion[i] = v.workVersion;
}

// sounding has to list voice indices in ascending order, because one pass hands them to the
// groups: {1, 9, 10} puts 1 into the first group and 9 and 10 into the second. In the order {9,
// 1}, voice 1 would be taken while the second group is gathered and its own lane would not be
// rendered.
void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& l) noexcept
{
    // A group left marked from an earlier sample would be rendered again by rerenderCoresAvx2.
    for (VoiceLanes::Group& g : l.groups)
        g.used = false;
    int next = 0;
    for (int o = 0; o < VoiceLanes::SIZE && next < count; o += 8)
    {
        const int first = next;
        bool anyUnison = false;
        bool allUnison = true;
        bool anyFilter = false;
        bool allFilter = true;
        for (; next < count && sounding[next] < o + 8; ++next)
        {
            const int i = sounding[next];
            Voice& v = voices[i];
            if (!l.packed[i] || v.workChanges == Voice::WORK_ALL)
                packInputs(v, i, l);
            else if (l.packedVersion[i] != v.workVersion)
                packChangedInputs(v, i, l);
            v.workChanges = 0;
            anyUnison = anyUnison || v.work.unisonOn;
            allUnison = allUnison && v.work.unisonOn;
            anyFilter = anyFilter || v.work.filterOn;
            allFilter = allFilter && v.work.filterOn;
            const uint32_t bit = 1u << i;
            // A voice entering the lanes brings its own copy, which already has the zeros of its
            // note start. For a resident voice the lane is the current state, so the zeros have to
            // be applied there. Either way the reset bits are then spent.
            if ((l.residentMask & bit) == 0)
            {
                packLaneState(v, i, l);
                l.residentMask |= bit;
            }
            else if (v.coreResets != 0)
            {
                applyLaneResets(v.coreResets, i, l);
            }
            v.coreResets = 0;
        }
        if (next == first)
            continue;
        VoiceLanes::Group& g = l.groups[o / 8];
        // Mixed means some but not all of the group's voices use the feature. With unison on voice
        // 0 and off on voice 3, the copies run with masked stores; with it on for both, the stores
        // are plain.
        g = VoiceLanes::Group{true, anyUnison, anyUnison && !allUnison, anyFilter, anyFilter && !allFilter};
        renderGroup(l, o, g.unison, g.unisonMixed, g.filter, g.filterMixed);
    }
}

// Advances the last rendered groups by one more sample from the inputs already in the lanes. It
// holds only while the same voices sound with the same work and no note start is waiting, since
// neither workChanges nor coreResets is read.
void rerenderCoresAvx2(VoiceLanes& l) noexcept
{
    for (int o = 0; o < VoiceLanes::SIZE; o += 8)
    {
        const VoiceLanes::Group& g = l.groups[o / 8];
        if (g.used)
            renderGroup(l, o, g.unison, g.unisonMixed, g.filter, g.filterMixed);
    }
}

KELTO_AVX2 void filterCoefficientsAvx2(const float* tanArgument, const float* k, int count, float* a1, float* a2,
                                       float* a3) noexcept
{
    const __m256 one = _mm256_set1_ps(1.0f);
    // Works in whole groups of eight, so the arrays need room up to the next multiple of 8 and
    // 32-byte alignment: a count of 3 reads and writes 8 entries, a count of 9 reads and writes
    // 16.
    for (int o = 0; o < count; o += 8)
    {
        // fastTan, then a1 = 1 / ((g + k) g + 1), a2 = a1 g, a3 = a2 g, in the scalar order.
        const __m256 x = _mm256_load_ps(tanArgument + o);
        const __m256 x2 = _mm256_mul_ps(x, x);
        const __m256 numerator = _mm256_mul_ps(
            x, _mm256_sub_ps(_mm256_set1_ps(0.99999946f), _mm256_mul_ps(_mm256_set1_ps(0.09652461f), x2)));
        const __m256 denominator = _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(0.42986727f), x2)),
                                                 _mm256_mul_ps(_mm256_set1_ps(0.009981878f), _mm256_mul_ps(x2, x2)));
        const __m256 g = _mm256_div_ps(numerator, denominator);
        // For g = 1 and k = 1 this is 1 / (2 x 1 + 1), so a1, a2 and a3 all come out as 1/3.
        const __m256 c1 =
            _mm256_div_ps(one, _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(g, _mm256_load_ps(k + o)), g), one));
        const __m256 c2 = _mm256_mul_ps(c1, g);
        _mm256_store_ps(a1 + o, c1);
        _mm256_store_ps(a2 + o, c2);
        _mm256_store_ps(a3 + o, _mm256_mul_ps(c2, g));
    }
}
#else
bool vectorCoreSupported() noexcept
{
    return false;
}

// Each voice renders itself, with its result stored at its voice index as the lanes would do. The
// state stays in the voices and residentMask is left alone.
void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& l) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        Voice& v = voices[sounding[n]];
        v.renderCore();
        l.out[sounding[n]] = v.finishSample();
    }
}

void rerenderCoresAvx2(VoiceLanes&) noexcept
{
    // Never called: without the AVX2 core no voice runs in the lanes.
}

void filterCoefficientsAvx2(const float* tanArgument, const float* k, int count, float* a1, float* a2,
                            float* a3) noexcept
{
    for (int n = 0; n < count; ++n)
        filterCoefficients(tanArgument[n], k[n], a1[n], a2[n], a3[n]);
}
#endif

// Hands back the resident voices that are not in keep; a keep of 0 returns them all. With voices
// 0, 1 and 3 resident (binary 1011) and keep 0010, voices 0 and 3 leave and 0010 remains.
void returnLaneState(Voice* voices, uint32_t keep, VoiceLanes& l) noexcept
{
    uint32_t leaving = l.residentMask & ~keep;
    while (leaving != 0)
    {
        const int i = std::countr_zero(leaving);
        // Clears the lowest set bit, the one just found: binary 1001 becomes 1000, and the loop
        // ends at 0.
        leaving &= leaving - 1;
        Voice& v = voices[i];
        // A note start since the lanes last ran changed the voice's copy of what it reset.
        applyLaneResets(v.coreResets, i, l);
        v.coreResets = 0;
        v.modulator.phase = l.modulatorPhase[0][i];
        v.modulator.feedbackHistory = l.feedbackHistory[0][i];
        v.carrier.phase = l.carrierPhase[0][i];
        for (int c = 1; c < 3; ++c)
        {
            v.unisonModulators[c - 1].phase = l.modulatorPhase[c][i];
            v.unisonModulators[c - 1].feedbackHistory = l.feedbackHistory[c][i];
            v.unisonCarriers[c - 1].phase = l.carrierPhase[c][i];
        }
        for (int s = 0; s < 2; ++s)
        {
            v.filterStages[s].ic1eq = l.ic1eq[s][i];
            v.filterStages[s].ic2eq = l.ic2eq[s][i];
        }
    }
    // Masked, not assigned: a voice in keep that was not resident must not gain the bit, or
    // renderCoresAvx2 would skip packing its state.
    l.residentMask &= keep;
}
