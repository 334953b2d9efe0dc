#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Geometry of the envelope editor's 256 x 92 design area. Stages are 0 attack, 1 decay,
// 2 sustain, 3 release; values are normalised 0..1; y grows downward, 56 is the baseline.
namespace EnvelopeShape
{
inline constexpr int ATTACK = 0;
inline constexpr int DECAY = 1;
inline constexpr int SUSTAIN = 2;
inline constexpr int RELEASE = 3;
inline constexpr int NO_STAGE = -1;

struct Points
{
    float attackPeakX; // e
    float kneeX;       // l
    float sustainY;    // g
    float releaseEndX; // o
    float releaseEndY; // the release's last height, between the baseline and the sustain
};

// infinitePhase 0 draws a release that falls to the baseline, 1 one that holds the sustain level.
Points computePoints(float attack, float decay, float sustain, float release, float infinitePhase);

// Attack, decay, sustain, release and the flat tail to the right edge, as closed sub-paths.
juce::Path createFill(float attack, float decay, float sustain, float release, float infinitePhase);

// Top-left corners of the dark 12 x 12 handle squares: attack peak, knee, release end.
std::array<juce::Point<float>, 3> handleCorners(const Points& points);

// Which handle a stage moves: the knee serves decay and sustain.
inline int handleOfStage(int stage)
{
    return stage <= ATTACK ? 0 : (stage == RELEASE ? 2 : 1);
}

struct Zones
{
    std::array<float, 4> start{};
    std::array<float, 4> end{};
};

// Horizontal extents of the stages, for hovering, from the normalised attack, decay and release.
Zones computeZones(float attack, float decay, float release);

// The stage under whole-pixel x; where none matches (the small gaps between stages) the
// current stage stays.
int stageAt(const Zones& zones, int x, int currentStage);
} // namespace EnvelopeShape
