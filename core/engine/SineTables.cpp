/*
 * Builds one sine period as floats and as 2^24-scaled integers, then derives neighbour differences
 * and interleaved pairs from the integer table. The later tables read the earlier ones while being
 * constructed, so the definition order matters.
 */
#include "core/engine/SineTables.h"

#include <cmath>

namespace
{
// 2*pi/1024 in single precision; index, product and sine all stay in float.
constexpr float TABLE_STEP = 0.0061359233f;

std::array<float, 1024> makeSineTable()
{
    std::array<float, 1024> t{};
    for (int i = 0; i < 1024; ++i)
        t[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * TABLE_STEP);
    return t;
}

std::array<int32_t, 1024> makeSineTableQ24()
{
    std::array<int32_t, 1024> t{};
    for (int i = 0; i < 1024; ++i)
        t[static_cast<size_t>(i)] = truncToInt32(std::sin(static_cast<float>(i) * TABLE_STEP) * TWO_POW_24);
    return t;
}

// The mask wraps the last entry's neighbour to entry 0, closing the period: q[1023] is about
// -103000, so its difference is about +103000.
std::array<int32_t, 1024> makeDifferences(const std::array<int32_t, 1024>& q)
{
    std::array<int32_t, 1024> t{};
    for (size_t i = 0; i < 1024; ++i)
        t[i] = q[(i + 1) & 1023u] - q[i];
    return t;
}

std::array<int32_t, 2048> makePairs(const std::array<int32_t, 1024>& q, const std::array<int32_t, 1024>& d)
{
    std::array<int32_t, 2048> t{};
    for (size_t i = 0; i < 1024; ++i)
    {
        // Index 3 lands in slots 6 and 7, so every pair starts on an 8-byte boundary.
        t[2 * i] = q[i];
        t[2 * i + 1] = d[i];
    }
    return t;
}
} // namespace

alignas(32) const std::array<float, 1024> SINE_TABLE = makeSineTable();
alignas(32) const std::array<int32_t, 1024> SINE_TABLE_Q24 = makeSineTableQ24();
// Defined after SINE_TABLE_Q24 in the same file, so it is initialised after it.
alignas(32) const std::array<int32_t, 1024> SINE_TABLE_Q24_DIFF = makeDifferences(SINE_TABLE_Q24);
alignas(32) const std::array<int32_t, 2048> SINE_TABLE_Q24_PAIRS = makePairs(SINE_TABLE_Q24, SINE_TABLE_Q24_DIFF);
