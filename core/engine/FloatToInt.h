#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// Float-to-integer conversion of the engine: truncation toward zero, and the most negative value of the
// target width for anything out of range or not a number (the comparisons fail for NaN). The range test
// comes first so that no out-of-range conversion is ever evaluated.
inline int32_t truncToInt32(float x) noexcept
{
    if (x >= -2147483648.0f && x < 2147483648.0f)
        return static_cast<int32_t>(x);
    return std::numeric_limits<int32_t>::min();
}

inline int64_t truncToInt64(float x) noexcept
{
    if (x >= -9223372036854775808.0f && x < 9223372036854775808.0f)
        return static_cast<int64_t>(x);
    return std::numeric_limits<int64_t>::min();
}

// Two's-complement bit pattern as unsigned, for wrapping phase arithmetic.
inline uint32_t toPhaseBits(int32_t v) noexcept
{
    return static_cast<uint32_t>(v);
}

// Exact equality of the bit patterns: tells -0 from +0 and matches a NaN with itself, as caches keyed on
// their inputs need.
template <typename T> inline bool sameBits(T a, T b) noexcept
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits x;
    Bits y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}
