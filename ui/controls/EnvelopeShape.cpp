/*
 * Turns normalised envelope values into the coordinates used for drawing the envelope and for
 * finding the stage under the mouse. computePoints() gives the key points, from which createFill()
 * builds the filled shape and handleCorners() places the handles. computeZones() works out the
 * same horizontal layout separately for stageAt(), so a constant changed in one has to be changed
 * in the other. Nothing is kept between calls.
 */
#include "ui/controls/EnvelopeShape.h"

#include <algorithm>

namespace EnvelopeShape
{
// With attack and decay both 0.5 the peak is at x 38.5 and the knee at 85.5. At their maximum the
// knee reaches 154, which still leaves room before the sustain's fixed end at 158.
Points computePoints(float attack, float decay, float sustain, float release, float infinitePhase)
{
    Points p{};
    p.attackPeakX = 55.0f * attack + 11.0f;
    const float decayStart = p.attackPeakX + 6.0f;
    p.kneeX = 82.0f * decay + decayStart;
    p.sustainY = (1.0f - sustain) * 52.0f + 2.0f;
    p.releaseEndX = 83.0f * release + 162.0f;
    // Blends between the sustain height and 54: sustain 0.5 gives sustainY 28, and infinitePhase
    // 0.5 then ends the release at 41.
    p.releaseEndY = infinitePhase * p.sustainY + (1.0f - infinitePhase) * 54.0f;
    return p;
}

juce::Path createFill(float attack, float decay, float sustain, float release, float infinitePhase)
{
    const auto p = computePoints(attack, decay, sustain, release, infinitePhase);
    const float e = p.attackPeakX;
    const float f = e + 4.0f;
    // Equals the decay start in computePoints(), so the decay begins with a flat top 2 units wide.
    const float h = f + 2.0f;
    const float l = p.kneeX;
    const float m = l + 2.0f;
    const float g = p.sustainY;
    const float o = p.releaseEndX;
    const float yEnd = p.releaseEndY;

    juce::Path path;
    path.startNewSubPath(11.0f, 56.0f);
    path.lineTo(11.0f, 54.0f);
    // The second control point moves away from the peak as attack grows; at attack 0 it sits on
    // the peak and the edge is vertical.
    path.cubicTo(11.0f, 54.0f, e - 38.0f * attack, 10.0f * attack + 2.0f, e, 2.0f);
    path.lineTo(e + 2.0f, 2.0f);
    path.lineTo(e + 2.0f, 56.0f);
    path.closeSubPath();

    path.startNewSubPath(f, 56.0f);
    path.lineTo(f, 2.0f);
    path.lineTo(h, 2.0f);
    // The last control point has the same height as the knee, so the decay runs level into the
    // sustain. The release curve ends in the same way.
    path.cubicTo(h, 2.0f, l - 58.0f * decay, g, l, g);
    path.lineTo(l, 56.0f);
    path.closeSubPath();

    path.startNewSubPath(m, 56.0f);
    path.lineTo(m, g);
    path.lineTo(158.0f, g);
    path.lineTo(158.0f, 56.0f);
    path.closeSubPath();

    path.startNewSubPath(160.0f, 56.0f);
    path.lineTo(160.0f, g);
    path.lineTo(162.0f, g);
    path.cubicTo(162.0f, g, o - 58.0f * release, yEnd, o, yEnd);
    path.lineTo(o, 56.0f);
    path.closeSubPath();

    // The tail keeps a 2-unit line to the right edge even when the release reaches it.
    const float x0 = std::min(o + 2.0f, 245.0f);
    path.startNewSubPath(x0, 56.0f);
    path.lineTo(245.0f, 56.0f);
    path.lineTo(245.0f, 54.0f);
    path.lineTo(x0, 54.0f);
    path.closeSubPath();
    return path;
}

// The order matches the indices that handleOfStage() returns.
std::array<juce::Point<float>, 3> handleCorners(const Points& p)
{
    // Handles stay fully inside the shape's area: none is drawn lower than 51.
    return {juce::Point<float>{p.attackPeakX - 8.0f, 0.0f},
            juce::Point<float>{p.kneeX, std::min(p.sustainY, 51.0f) - 2.0f},
            juce::Point<float>{p.releaseEndX, std::min(p.releaseEndY, 51.0f) - 2.0f}};
}

Zones computeZones(float attack, float decay, float release)
{
    Zones z;
    z.start[ATTACK] = 11.0f;
    z.end[ATTACK] = 11.0f + 55.0f * attack;
    z.start[DECAY] = z.end[ATTACK] + 4.0f;
    // The extra 2 is the decay's flat top, so even at decay 0 the zone keeps some width to hover
    // over.
    z.end[DECAY] = z.start[DECAY] + 82.0f * decay + 2.0f;
    z.start[SUSTAIN] = z.end[DECAY] + 2.0f;
    z.end[SUSTAIN] = 158.0f;
    z.start[RELEASE] = 160.0f;
    z.end[RELEASE] = 162.0f + 83.0f * release;
    return z;
}

int stageAt(const Zones& zones, int x, int currentStage)
{
    int stage = currentStage;
    for (int i = ATTACK; i <= RELEASE; ++i)
    {
        // The outer stages reach the editor's edges.
        const int lo = i == ATTACK ? 0 : static_cast<int>(zones.start[static_cast<size_t>(i)]);
        const int hi = i == RELEASE ? 256 : static_cast<int>(zones.end[static_cast<size_t>(i)]);
        // Both limits are cut to whole pixels and then moved right by 2, exclusive. With attack
        // and decay at 0.5, x 3 to 39 is attack and 45 to 86 is decay, while 40 to 44 keeps the
        // current stage.
        if (lo + 2 < x && x < hi + 2 && stage != i)
            stage = i;
    }
    return stage;
}
} // namespace EnvelopeShape
