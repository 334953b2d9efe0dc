/*
 * Checks the geometry of a drawn envelope: stage values go in, and points, handle corners, a fill
 * path and pointer zones come out. One test feeds computePoints into handleCorners and another
 * feeds computeZones into stageAt, so an error in the first step also shows in the second.
 * Expected coordinates are literals, so a change to the layout has to be repeated here.
 */
#include "ui/controls/EnvelopeShape.h"

#include <gtest/gtest.h>

using namespace EnvelopeShape;

TEST(EnvelopeShape, PointsAtTheExtremes)
{
    struct Case
    {
        // phase lifts the end of the release from the baseline towards the sustain height: at 0.5,
        // halfway between 54 and 28 is 41.
        float a, d, s, r, phase;
        float peakX, kneeX, sustainY, releaseX, releaseY;
    };
    // Across these rows the peak is 11 + 55a, the knee lies 6 + 82d to its right, the sustain
    // height is 54 - 52s and the release ends at 162 + 83r. With a = d = 0.5 that gives 38.5 and
    // 38.5 + 6 + 41 = 85.5.
    const Case cases[] = {
        // A = D = 0: attack peak at 11, knee at 17.
        {0, 0, 1, 0, 0, 11, 17, 2, 162, 54},
        // Sustain 0 puts the knee at the baseline height 54.
        {0, 0, 0, 0, 0, 11, 17, 54, 162, 54},
        {1, 1, 0, 1, 0, 66, 154, 54, 245, 54},
        // The infinite shape holds the sustain level to the end of the release.
        {0.5f, 0.5f, 0.5f, 1, 1, 38.5f, 85.5f, 28, 245, 28},
        {0.5f, 0.5f, 0.5f, 1, 0.5f, 38.5f, 85.5f, 28, 245, 41},
    };
    for (const auto& c : cases)
    {
        const auto p = computePoints(c.a, c.d, c.s, c.r, c.phase);
        EXPECT_FLOAT_EQ(p.attackPeakX, c.peakX);
        EXPECT_FLOAT_EQ(p.kneeX, c.kneeX);
        EXPECT_FLOAT_EQ(p.sustainY, c.sustainY);
        EXPECT_FLOAT_EQ(p.releaseEndX, c.releaseX);
        EXPECT_FLOAT_EQ(p.releaseEndY, c.releaseY);
    }
}

TEST(EnvelopeShape, HandlesSitOnTheirPointsButNeverBelow51)
{
    // The attack handle's corner is 8 left of the peak (11 gives 3, 66 gives 58), while the other
    // two keep the x of their point.
    const auto low = handleCorners(computePoints(0, 0, 0, 0, 0));
    EXPECT_EQ(low[0], juce::Point<float>(3, 0));
    EXPECT_EQ(low[1], juce::Point<float>(17, 49)); // sustain 0: the dark square at 49
    EXPECT_EQ(low[2], juce::Point<float>(162, 49));

    const auto high = handleCorners(computePoints(1, 1, 1, 1, 1));
    EXPECT_EQ(high[0], juce::Point<float>(58, 0));
    EXPECT_EQ(high[1], juce::Point<float>(154, 0));
    EXPECT_EQ(high[2], juce::Point<float>(245, 0));
}

TEST(EnvelopeShape, FillStaysInsideTheShapeArea)
{
    for (float v : {0.0f, 0.5f, 1.0f})
    {
        const auto bounds = createFill(v, v, v, v, v).getBounds();
        EXPECT_GE(bounds.getX(), 11.0f);
        EXPECT_LE(bounds.getRight(), 245.0f);
        EXPECT_GE(bounds.getY(), 2.0f);
        EXPECT_LE(bounds.getBottom(), 56.0f);
    }
    // Release at the right edge: the tail shrinks to nothing instead of turning back.
    EXPECT_LE(createFill(0, 0, 0, 1, 0).getBounds().getRight(), 245.0f);
}

TEST(EnvelopeShape, ZonesFollowTheStageValues)
{
    // The arguments are attack, decay and release. Sustain has none, since its zone fills the
    // space between decay and 158.
    const auto z = computeZones(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(z.start[ATTACK], 11);
    EXPECT_FLOAT_EQ(z.end[ATTACK], 11);
    EXPECT_FLOAT_EQ(z.start[DECAY], 15);
    EXPECT_FLOAT_EQ(z.end[DECAY], 17);
    EXPECT_FLOAT_EQ(z.start[SUSTAIN], 19);
    EXPECT_FLOAT_EQ(z.end[SUSTAIN], 158);
    EXPECT_FLOAT_EQ(z.start[RELEASE], 160);
    EXPECT_FLOAT_EQ(z.end[RELEASE], 162);

    const auto full = computeZones(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(full.end[ATTACK], 66);
    EXPECT_FLOAT_EQ(full.start[DECAY], 70);
    EXPECT_FLOAT_EQ(full.end[DECAY], 154);
    EXPECT_FLOAT_EQ(full.start[SUSTAIN], 156);
    EXPECT_FLOAT_EQ(full.end[RELEASE], 245);
}

TEST(EnvelopeShape, StageUnderThePointerWithGapsKeepingTheLastStage)
{
    // Attack 0.4 (22 px), decay 0.5 (41 px), release 0.2: attack 11..33, decay 37..80,
    // sustain 82..158, release 160..178.6.
    const auto zones = computeZones(0.4f, 0.5f, 0.2f);
    struct Case
    {
        int x, current, expected;
    };
    // In these rows decay and sustain take whole pixels from start + 3 to end + 1, so decay 37..80
    // owns 40 to 81. Attack reaches left to 3 and release right to 257, past their zones.
    // Elsewhere the answer is current.
    const Case cases[] = {
        {2, NO_STAGE, NO_STAGE}, // the left two pixels belong to nothing
        {3, NO_STAGE, ATTACK},     {34, NO_STAGE, ATTACK},   {35, NO_STAGE, NO_STAGE}, // gap
        {35, ATTACK, ATTACK},      {39, ATTACK, ATTACK},     {40, ATTACK, DECAY},      {39, DECAY, DECAY},
        {81, NO_STAGE, DECAY},     {82, DECAY, DECAY},       {84, DECAY, DECAY},      // decay-to-sustain gap
        {85, DECAY, SUSTAIN},      {159, NO_STAGE, SUSTAIN}, {161, SUSTAIN, SUSTAIN}, // gap
        {162, SUSTAIN, SUSTAIN},   {163, SUSTAIN, RELEASE},  {257, SUSTAIN, RELEASE},  {258, RELEASE, RELEASE},
        {258, NO_STAGE, NO_STAGE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stageAt(zones, c.x, c.current), c.expected) << "x " << c.x << " from " << c.current;
}
