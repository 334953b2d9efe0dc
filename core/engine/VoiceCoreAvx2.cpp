#include <algorithm>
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
#define KELTO_AVX2 __attribute__((target("avx2")))
#else
#define KELTO_HAVE_AVX2_CORE 0
#endif

#if KELTO_HAVE_AVX2_CORE
namespace
{
// Low 32 bits of (int64(a) x int64(b)) >> S in every lane: the products are formed in 64 bits, even and odd
// lanes separately, and only bits S..S+31 are kept, which do not depend on the kind of shift.
template <int S> KELTO_AVX2 inline __m256i mulShiftLow(__m256i a, __m256i b)
{
    const __m256i even = _mm256_mul_epi32(a, b);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    return _mm256_blend_epi32(_mm256_srli_epi64(even, S), _mm256_slli_epi64(odd, 32 - S), 0xAA);
}

KELTO_AVX2 inline __m256i readSineQ24x8(__m256i phase)
{
    const __m256i i = _mm256_srli_epi32(phase, 22);
    const __m256i frac = _mm256_and_si256(phase, _mm256_set1_epi32(0x3FFFFF));
    const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(SINE_TABLE_Q24.data()), i, 4);
    const __m256i d = _mm256_i32gather_epi32(reinterpret_cast<const int*>(SINE_TABLE_Q24_DIFF.data()), i, 4);
    return _mm256_add_epi32(a, mulShiftLow<22>(d, frac));
}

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

// Voice::renderCore for lanes o..o+7, operation for operation.
KELTO_AVX2 void renderGroup(VoiceLanes& l, int o, bool unison, bool filter)
{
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
        const __m256i phase = _mm256_add_epi32(loadU(l.modulatorPhase[c] + o), loadU(l.modulatorIncrement[c] + o));
        storeU(l.modulatorPhase[c] + o, phase);
        const __m256i history = loadI(l.feedbackHistory[c] + o);
        const __m256i feedbackTerm = mulShiftLow<24>(feedbackScaled, history);
        const __m256i readPhase =
            _mm256_add_epi32(phase, _mm256_slli_epi32(_mm256_add_epi32(feedbackTerm, offsetTerm), 8));
        const __m256i v = readSineQ24x8(readPhase);
        storeI(l.feedbackHistory[c] + o, _mm256_srai_epi32(_mm256_add_epi32(v, history), 1));
        const __m256i gained = mulShiftLow<24>(v, loadI(l.modulatorGain[c] + o));
        const __m256 m = _mm256_mul_ps(_mm256_cvtepi32_ps(gained), toFloat);

        const __m256i oldPhase = loadU(l.carrierPhase[c] + o);
        storeU(l.carrierPhase[c] + o, _mm256_add_epi32(oldPhase, loadU(l.carrierIncrement[c] + o)));
        // cvttps gives 0x80000000 for NaN and out-of-range values, as truncToInt32 does.
        const __m256i modulation = _mm256_cvttps_epi32(
            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(m, depth), weight), carrierOffset), toFixed));
        x[c] = readSineQ24x8(_mm256_add_epi32(oldPhase, _mm256_slli_epi32(modulation, 8)));
    }
    const __m256 sMain = _mm256_mul_ps(_mm256_cvtepi32_ps(x[0]), toFloat);
    __m256 y = sMain;
    if (unison)
    {
        const __m256 copiesSum = _mm256_add_ps(_mm256_cvtepi32_ps(x[1]), _mm256_cvtepi32_ps(x[2]));
        const __m256 withCopies =
            _mm256_add_ps(_mm256_mul_ps(copiesSum, _mm256_set1_ps(voice_constants::UNISON_COPY_SCALE)),
                          _mm256_mul_ps(sMain, _mm256_set1_ps(0.5f)));
        y = _mm256_blendv_ps(y, withCopies, _mm256_castsi256_ps(loadI(l.unisonMask + o)));
    }
    if (filter)
    {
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
        for (int s = 0; s < 2; ++s)
        {
            const __m256 ic1 = _mm256_load_ps(l.ic1eq[s] + o);
            const __m256 ic2 = _mm256_load_ps(l.ic2eq[s] + o);
            const __m256 e = _mm256_sub_ps(f, ic2);
            const __m256 bp = _mm256_add_ps(_mm256_mul_ps(a1, ic1), _mm256_mul_ps(a2, e));
            const __m256 lp = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a2, ic1), ic2), _mm256_mul_ps(a3, e));
            _mm256_store_ps(l.ic1eq[s] + o, _mm256_sub_ps(_mm256_mul_ps(two, bp), ic1));
            _mm256_store_ps(l.ic2eq[s] + o, _mm256_sub_ps(_mm256_mul_ps(two, lp), ic2));
            const __m256 hp = _mm256_sub_ps(_mm256_sub_ps(f, _mm256_mul_ps(k, bp)), lp);
            f = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(hp, high), _mm256_mul_ps(bp, notHigh)), band),
                              _mm256_mul_ps(lp, notBand));
        }
        f = _mm256_div_ps(f, _mm256_load_ps(l.outputDivisor + o));
        y = _mm256_blendv_ps(y, f, _mm256_castsi256_ps(loadI(l.filterMask + o)));
    }
    // Voice::finishSample: y x envC x gain x vol^2 x velocity factor, left to right.
    const __m256 out = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(y, _mm256_load_ps(l.envC + o)), _mm256_load_ps(l.fadeGain + o)),
                      _mm256_load_ps(l.volume2 + o)),
        _mm256_load_ps(l.velocityGain + o));
    _mm256_store_ps(l.out + o, out);
}
} // namespace

KELTO_AVX2 bool sameParametersAvx2(const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept
{
    static_assert(sizeof(ParameterSnapshot) == 8 * 32 + 24);
    const char* pa = reinterpret_cast<const char*>(&a);
    const char* pb = reinterpret_cast<const char*>(&b);
    __m256i differ = _mm256_setzero_si256();
    for (int i = 0; i < 8 * 32; i += 32)
        differ =
            _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + i)),
                                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + i))));
    // The last 24 bytes, read as the 32 that end the snapshot.
    const int tail = static_cast<int>(sizeof(ParameterSnapshot)) - 32;
    differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + tail)),
                                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + tail))));
    return _mm256_testz_si256(differ, differ) != 0;
}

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
    l.packedVersion[i] = v.workVersion;
    l.packed[i] = true;
}
uint32_t floatBits(float x) noexcept
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool lanesHoldState(const Voice& v, int i, const VoiceLanes& l) noexcept
{
    bool same = (l.modulatorPhase[0][i] == v.modulator.phase) &
                (l.feedbackHistory[0][i] == v.modulator.feedbackHistory) & (l.carrierPhase[0][i] == v.carrier.phase);
    if (v.work.unisonOn)
    {
        for (int c = 1; c < 3; ++c)
        {
            same = same & (l.modulatorPhase[c][i] == v.unisonModulators[c - 1].phase) &
                   (l.feedbackHistory[c][i] == v.unisonModulators[c - 1].feedbackHistory) &
                   (l.carrierPhase[c][i] == v.unisonCarriers[c - 1].phase);
        }
    }
    if (v.work.filterOn)
    {
        for (int s = 0; s < 2; ++s)
        {
            same = same & (floatBits(l.ic1eq[s][i]) == floatBits(v.filterStages[s].ic1eq)) &
                   (floatBits(l.ic2eq[s][i]) == floatBits(v.filterStages[s].ic2eq));
        }
    }
    return same;
}

void packState(const Voice& v, int i, VoiceLanes& l) noexcept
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
} // namespace

void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& l) noexcept
{
    int next = 0;
    for (int o = 0; o < VoiceLanes::SIZE && next < count; o += 8)
    {
        const int first = next;
        bool unison = false;
        bool filter = false;
        for (; next < count && sounding[next] < o + 8; ++next)
        {
            const int i = sounding[next];
            const Voice& v = voices[i];
            if (!l.packed[i] || l.packedVersion[i] != v.workVersion)
                packInputs(v, i, l);
            // The lanes still hold the state written back after the previous sample unless something (a note
            // start, another caller) changed the voice since; storing only then keeps the vector loads below from
            // waiting on eight narrow stores.
            if (v.work.unisonOn)
                unison = true;
            if (v.work.filterOn)
                filter = true;
            if (!lanesHoldState(v, i, l))
                packState(v, i, l);
        }
        if (next == first)
            continue;

        renderGroup(l, o, unison, filter);

        for (int n = first; n < next; ++n)
        {
            const int i = sounding[n];
            Voice& v = voices[i];
            v.modulator.phase = l.modulatorPhase[0][i];
            v.modulator.feedbackHistory = l.feedbackHistory[0][i];
            v.carrier.phase = l.carrierPhase[0][i];
            if (v.work.unisonOn)
            {
                for (int c = 1; c < 3; ++c)
                {
                    v.unisonModulators[c - 1].phase = l.modulatorPhase[c][i];
                    v.unisonModulators[c - 1].feedbackHistory = l.feedbackHistory[c][i];
                    v.unisonCarriers[c - 1].phase = l.carrierPhase[c][i];
                }
            }
            if (v.work.filterOn)
            {
                for (int s = 0; s < 2; ++s)
                {
                    v.filterStages[s].ic1eq = l.ic1eq[s][i];
                    v.filterStages[s].ic2eq = l.ic2eq[s][i];
                }
            }
        }
    }
}
#else
bool sameParametersAvx2(const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept
{
    return voice_detail::sameParameterBits(a, b);
}

bool vectorCoreSupported() noexcept
{
    return false;
}

void renderCoresAvx2(Voice* voices, const int* sounding, int count, VoiceLanes& l) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        Voice& v = voices[sounding[n]];
        v.renderCore();
        l.out[sounding[n]] = v.finishSample();
    }
}
#endif
