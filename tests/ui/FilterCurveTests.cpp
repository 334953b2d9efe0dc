/*
 * Checks the filter display as plain geometry: the heights on either side of the cutoff, the curve
 * drawn between them and the grid bars. The curve test takes its end heights from bandLevels,
 * whose own values are pinned by literals in the test before it. It compares the path point by
 * point, so the order and number of path elements matter, not just the look of the line.
 */
#include "ui/controls/FilterCurve.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Every point the path visits, control points included, in order.
std::vector<juce::Point<float>> pathPoints(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
        case juce::Path::Iterator::lineTo:
            points.emplace_back(it.x1, it.y1);
            break;
        case juce::Path::Iterator::cubicTo:
            points.emplace_back(it.x1, it.y1);
            points.emplace_back(it.x2, it.y2);
            points.emplace_back(it.x3, it.y3);
            break;
        case juce::Path::Iterator::quadraticTo:
            points.emplace_back(it.x1, it.y1);
            points.emplace_back(it.x2, it.y2);
            break;
        // Closing a path carries no coordinates, so it adds no point.
        case juce::Path::Iterator::closePath:
            break;
        }
    }
    return points;
}
} // namespace

TEST(FilterCurve, BandLevelsMorphFromLowPassThroughBandPassToHighPass)
{
    struct Case
    {
        float resonance, mix, left, right;
    };
    // The pass band sits at 26 * resonance + 3; the stop band at 55.
    const Case cases[] = {
        {0.0f, 0.0f, 3.0f, 55.0f}, {1.0f, 0.0f, 29.0f, 55.0f}, {0.0f, 0.5f, 55.0f, 55.0f},  {1.0f, 0.5f, 55.0f, 55.0f},
        {0.0f, 1.0f, 55.0f, 3.0f}, {1.0f, 1.0f, 55.0f, 29.0f}, {0.5f, 0.25f, 35.5f, 55.0f}, {0.5f, 0.75f, 55.0f, 35.5f},
    };
    for (const auto& c : cases)
    {
        // Resonance 0.5 puts the pass band at 16, and mix 0.25 is half of the way to 0.5, so left
        // is 16 + 39 / 2 = 35.5. Past mix 0.5 the right side moves in mirror image.
        const auto levels = FilterCurve::bandLevels(c.resonance, c.mix);
        EXPECT_FLOAT_EQ(levels.left, c.left) << "resonance " << c.resonance << " mix " << c.mix;
        EXPECT_FLOAT_EQ(levels.right, c.right) << "resonance " << c.resonance << " mix " << c.mix;
    }
}

TEST(FilterCurve, CurveRunsFromTheLeftEdgeOverThePeakAtTheCutoffToTheRightEdge)
{
    struct Case
    {
        float cutoff, resonance, mix;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f}, {0.25f, 0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        const auto points = pathPoints(FilterCurve::responseCurve(c.cutoff, c.resonance, c.mix));
        // Nine fits a start, a line, two cubics and a line: 1 + 1 + 3 + 3 + 1. The check must stop
        // the test on failure, because the loop below indexes expected by the path's size.
        ASSERT_EQ(points.size(), 9u);
        const auto levels = FilterCurve::bandLevels(c.resonance, c.mix);
        const float a = 149.0f * c.cutoff;
        // f grows with the square of the resonance and b in proportion, so at 0.5 both are 6 and
        // at 1 they are 24 and 12. With cutoff and resonance at 1 the control points cross over:
        // 201 comes before 193.
        const float f = 24.0f * c.resonance * c.resonance;
        const float b = 12.0f * c.resonance;
        const juce::Point<float> expected[] = {
            {11.0f, levels.left},          {a + 13.0f, levels.left},  {a + 28.0f + f, levels.left},
            {a + 32.0f + b, 3.0f},         {a + 47.5f, 3.0f},         {a + 63.0f - b, 3.0f},
            {a + 67.0f - f, levels.right}, {a + 82.0f, levels.right}, {233.0f, levels.right},
        };
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_FLOAT_EQ(points[i].x, expected[i].x) << "point " << i << " cutoff " << c.cutoff;
            EXPECT_FLOAT_EQ(points[i].y, expected[i].y) << "point " << i << " cutoff " << c.cutoff;
        }
        // Open: a stroked line, not a filled area.
        EXPECT_FALSE(FilterCurve::responseCurve(c.cutoff, c.resonance, c.mix).isEmpty());
    }
}

TEST(FilterCurve, GridHasTenBarsTwoWideFromTwoDownToTheBaseline)
{
    const auto bars = FilterCurve::gridBars();
    ASSERT_EQ(bars.size(), 10u);
    // The gaps shrink from 72 to 9 towards the right. The first bar starts at the curve's left
    // end, 11, and the last covers 231 to 233, its right end.
    const float xs[] = {11, 83, 116, 143, 165, 182, 197, 210, 222, 231};
    for (size_t i = 0; i < bars.size(); ++i)
    {
        EXPECT_EQ(bars[i], juce::Rectangle<float>(xs[i], 2.0f, 2.0f, 54.0f)) << i;
    }
}
