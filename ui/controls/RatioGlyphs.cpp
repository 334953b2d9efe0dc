#include "ui/controls/RatioGlyphs.h"

namespace
{
// Bezier handle length for a quarter ellipse.
constexpr float kappa = 0.5523f;

// The two sets share their strokes and differ in width: c is the centre, r the right side.
struct Box
{
    // Selects the measures that do not follow from c and r, such as stem and foot positions.
    bool narrow;
    float c;
    float r;
};

// A quarter ellipse from (x0, y0) to (x1, y1), leaving horizontally when `horizontalFirst`.
void quarter(juce::Path& p, float x0, float y0, float x1, float y1, bool horizontalFirst)
{
    // The path's current point must already be (x0, y0), because cubicTo starts from there. From
    // (1, 27) to (12.5, 1), leaving vertically, the handles are about (1, 12.6) and (6.1, 1).
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    if (horizontalFirst)
        p.cubicTo(x0 + dx * kappa, y0, x1, y1 - dy * kappa, x1, y1);
    else
        p.cubicTo(x0, y0 + dy * kappa, x1 - dx * kappa, y1, x1, y1);
}

// The quarters alternate between leaving vertically and horizontally, so each one starts in the
// direction in which the previous one ended and the joins stay smooth.
juce::Path zero(const Box& b)
{
    juce::Path p;
    p.startNewSubPath(1.0f, 27.0f);
    quarter(p, 1.0f, 27.0f, b.c, 1.0f, false);
    quarter(p, b.c, 1.0f, b.r, 27.0f, true);
    quarter(p, b.r, 27.0f, b.c, 53.0f, false);
    quarter(p, b.c, 53.0f, 1.0f, 27.0f, true);
    return p;
}

juce::Path one(const Box& b)
{
    const float top = b.narrow ? 13.0f : 15.0f;
    juce::Path p;
    p.startNewSubPath(0.0f, 14.0f);
    p.lineTo(top - 0.5f, 1.0f);
    p.lineTo(top, 1.0f);
    p.lineTo(top, 54.0f);
    return p;
}

juce::Path two(const Box& b)
{
    const float base = b.narrow ? 25.0f : 30.0f;
    const float foot = b.narrow ? 49.0f : 50.0f;
    // The narrow 2 peaks at 13, half a unit right of the centre the other narrow digits share.
    const float peak = b.narrow ? 13.0f : b.c;
    juce::Path p;
    p.startNewSubPath(1.0f, 14.0f);
    quarter(p, 1.0f, 14.0f, peak, 1.0f, false);
    quarter(p, peak, 1.0f, b.r, 14.0f, true);
    p.cubicTo(b.r, 27.0f, 1.0f, 36.0f, 1.0f, foot);
    p.lineTo(1.0f, 53.0f);
    p.lineTo(base, 53.0f);
    return p;
}

juce::Path three(const Box& b)
{
    const float middle = b.narrow ? 12.0f : 15.0f;
    juce::Path p;
    p.startNewSubPath(1.0f, 14.0f);
    quarter(p, 1.0f, 14.0f, b.c, 1.0f, false);
    quarter(p, b.c, 1.0f, b.r, 14.0f, true);
    // This quarter arrives at the waist moving left and the next leaves it moving right, which
    // makes the inward point between the two bows.
    quarter(p, b.r, 14.0f, middle, 27.0f, false);
    quarter(p, middle, 27.0f, b.r, 40.0f, true);
    quarter(p, b.r, 40.0f, b.c, 53.0f, false);
    quarter(p, b.c, 53.0f, 1.0f, 40.0f, true);
    return p;
}

// One stroke: the bar from right to left, the diagonal up to the stem, then the stem down across
// the bar.
juce::Path four(const Box& b)
{
    const float bar = b.narrow ? 25.0f : 30.0f;
    const float stem = b.narrow ? 19.0f : 23.0f;
    juce::Path p;
    p.startNewSubPath(bar, 43.0f);
    p.lineTo(1.0f, 43.0f);
    p.lineTo(1.0f, 42.0f);
    p.lineTo(stem - 1.0f, 1.0f);
    p.lineTo(stem, 1.0f);
    p.lineTo(stem, 54.0f);
    return p;
}

juce::Path five(const Box& b)
{
    const float bar = b.narrow ? 23.0f : 28.0f;
    const float middle = b.narrow ? 12.0f : 16.0f;
    juce::Path p;
    p.startNewSubPath(bar, 1.0f);
    p.lineTo(1.0f, 1.0f);
    p.lineTo(1.0f, 28.0f);
    p.lineTo(2.0f, 28.0f);
    // The last handle is level with the end point, so the curve arrives horizontally, as the
    // following quarter needs.
    p.cubicTo(4.0f, 26.0f, middle - 5.0f, 25.0f, middle, 25.0f);
    quarter(p, middle, 25.0f, b.r, 39.0f, true);
    quarter(p, b.r, 39.0f, middle, 53.0f, false);
    p.cubicTo(middle - 5.0f, 53.0f, 2.0f, 51.5f, 1.0f, 49.0f);
    return p;
}

juce::Path six(const Box& b)
{
    const float tail = b.narrow ? 19.0f : 23.0f;
    juce::Path p;
    p.startNewSubPath(1.0f, 39.0f);
    quarter(p, 1.0f, 39.0f, b.c, 25.0f, false);
    quarter(p, b.c, 25.0f, b.r, 39.0f, true);
    quarter(p, b.r, 39.0f, b.c, 53.0f, false);
    quarter(p, b.c, 53.0f, 1.0f, 39.0f, true);
    p.startNewSubPath(1.0f, 39.0f);
    // The tail leaves the left side of the bowl vertically, in line with the bowl's edge there.
    p.cubicTo(1.0f, 28.0f, 3.0f, 17.0f, 8.0f, 9.0f);
    p.cubicTo(11.0f, 4.0f, 15.0f, 1.0f, tail, 1.0f);
    return p;
}

juce::Path seven(const Box& b)
{
    const float right = b.narrow ? 24.0f : 29.0f;
    const float foot = b.narrow ? 9.0f : 10.0f;
    juce::Path p;
    p.startNewSubPath(0.0f, 1.0f);
    p.lineTo(right, 1.0f);
    p.lineTo(right, 2.0f);
    p.lineTo(foot, 54.0f);
    return p;
}

// Adds a closed-looking oval 26 units high, starting and ending at its top centre.
void loop(juce::Path& p, const Box& b, float top)
{
    p.startNewSubPath(b.c, top);
    quarter(p, b.c, top, b.r, top + 13.0f, true);
    quarter(p, b.r, top + 13.0f, b.c, top + 26.0f, false);
    quarter(p, b.c, top + 26.0f, 1.0f, top + 13.0f, true);
    quarter(p, 1.0f, top + 13.0f, b.c, top, false);
}

juce::Path eight(const Box& b)
{
    juce::Path p;
    loop(p, b, 1.0f);
    // The first loop ends at y = 27, where this one starts, so the two touch at the centre.
    loop(p, b, 27.0f);
    return p;
}

juce::Path nine(const Box& b)
{
    const juce::Point<float> end = b.narrow ? juce::Point<float>(6.0f, 53.5f) : juce::Point<float>(7.0f, 54.0f);
    juce::Path p;
    // The bowl starts and ends at its right side, so the tail continues from it without a break.
    p.startNewSubPath(b.r, 15.0f);
    quarter(p, b.r, 15.0f, b.c, 29.0f, false);
    quarter(p, b.c, 29.0f, 1.0f, 15.0f, true);
    quarter(p, 1.0f, 15.0f, b.c, 1.0f, false);
    quarter(p, b.c, 1.0f, b.r, 15.0f, true);
    p.cubicTo(b.r + (b.narrow ? 0.0f : 0.5f), 27.0f, b.r - 2.0f, 37.0f, b.c + 2.0f, 45.0f);
    p.cubicTo(b.c - 2.0f, 50.0f, end.x + 4.0f, end.y, end.x, end.y);
    return p;
}

// The order is a contract: callers use the digit itself as the index.
std::array<juce::Path, 10> makeDigits(const Box& b)
{
    return {zero(b), one(b), two(b), three(b), four(b), five(b), six(b), seven(b), eight(b), nine(b)};
}
} // namespace

namespace RatioGlyphs
{
// Three groups of strokes: the slash, a small 1 at the upper left and a small 2 at the lower
// right.
juce::Path makeHalf()
{
    juce::Path p;
    p.startNewSubPath(1.0f, 53.0f);
    p.lineTo(53.0f, 1.0f);
    p.startNewSubPath(3.0f, 7.0f);
    p.lineTo(12.5f, 1.0f);
    p.lineTo(13.0f, 1.0f);
    p.lineTo(13.0f, 27.0f);
    p.startNewSubPath(34.0f, 34.0f);
    p.cubicTo(34.0f, 34.0f, 34.0f, 28.0f, 44.0f, 28.0f);
    p.cubicTo(53.0f, 28.0f, 53.0f, 34.0f, 53.0f, 34.0f);
    p.cubicTo(53.0f, 44.0f, 34.0f, 41.0f, 34.0f, 50.0f);
    p.lineTo(34.0f, 53.0f);
    p.lineTo(54.0f, 53.0f);
    return p;
}

std::array<juce::Path, 10> makeNarrowDigits()
{
    // The centre lies midway between the left edge and the right side: (1 + 24) / 2 = 12.5. The
    // wide set follows the same rule with (1 + 29) / 2 = 15, and a changed width needs a new
    // centre.
    return makeDigits({true, 12.5f, 24.0f});
}

std::array<juce::Path, 10> makeWideDigits()
{
    return makeDigits({false, 15.0f, 29.0f});
}
} // namespace RatioGlyphs
