/*
 * Checks the operator scopes by their numbers before their pixels. A state rig supplies parameter
 * values, buildPaths turns them into a modulator and a carrier path, and pointsOf unpacks these so
 * that single samples can be compared with sines worked out by hand. Operator index 1 gives the
 * small scope with the modulator alone, and index 0 gives the wide one with both waves. Fades are
 * stepped with a manual clock, and repaints are counted on a real desktop window.
 */
#include "tests/ui/PanelTestRig.h"
#include "ui/controls/SineScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<juce::Point<float>> pointsOf(const juce::Path& path)
{
    // Each start or line end becomes one entry, so index i is sample i of the wave, and a quarter
    // of the 256 samples is index 64.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);
    return points;
}

struct ScopePoints
{
    std::vector<juce::Point<float>> modulator, carrier;
};

ScopePoints pointsOf(const SineScope& scope)
{
    juce::Path a, b;
    // The modulator comes first and the carrier second. Swapping them here would exchange the two
    // waves in every test below.
    scope.buildPaths(a, b);
    return {pointsOf(a), pointsOf(b)};
}

// Counts real paints, to tell which notifications repaint the scope.
class CountingScope : public SineScope
{
public:
    using SineScope::SineScope;
    void paint(juce::Graphics& g) override
    {
        ++paints;
        SineScope::paint(g);
    }
    int paints = 0;
};
} // namespace

TEST(OperatorScope, TheTableReadWrapsAndInterpolates)
{
    // The phase is counted in periods, so 0.25 is the top of the sine, and 1.25 and -0.75 wrap to
    // the same place.
    EXPECT_FLOAT_EQ(SineScope::readTable(0.0f), 0.0f);
    EXPECT_NEAR(SineScope::readTable(0.25f), 1.0f, 1.0e-6f);
    EXPECT_NEAR(SineScope::readTable(1.25f), 1.0f, 1.0e-6f);
    EXPECT_NEAR(SineScope::readTable(-0.75f), 1.0f, 1.0e-6f);
    // Wrapping -1e-9 gives 1 - 1e-9, which a float can only hold as 1.0. Without a second wrap the
    // index would be one past the table's last entry.
    EXPECT_NEAR(SineScope::readTable(-1.0e-9f), 0.0f, 1.0e-6f) << "a phase that rounds to 1 reads entry 0";
    // Half a step into a table of 1024 entries. Linear interpolation between entry 0, which is 0,
    // and entry 1 gives half of entry 1.
    const float between = SineScope::readTable(0.5f / 1024.0f);
    EXPECT_NEAR(between, 0.5f * std::sin(2.0 * juce::MathConstants<double>::pi / 1024.0), 1.0e-6f);
}

TEST(OperatorScope, TheModulatorScopeShowsOnePlainPeriodAtRatioOneGoingUpFirst)
{
    StateRig rig; // defaults: coarse 1, fine 0, feedback 0, offsets 0
    SineScope scope(*rig, 1);
    // Only the position and the width are given; the height is 90. The wave is centred at 45 with
    // an amplitude of 42, so it runs from 3 to 87.
    scope.setPosition(178, 52, 144);
    EXPECT_EQ(scope.getBounds(), juce::Rectangle<int>(178, 52, 144, 90));

    const auto points = pointsOf(scope);
    ASSERT_EQ(points.modulator.size(), 256u);
    EXPECT_TRUE(points.carrier.empty());
    EXPECT_FLOAT_EQ(points.modulator[0].y, 45.0f);
    EXPECT_LT(points.modulator[1].y, 45.0f) << "upward first";
    EXPECT_NEAR(points.modulator[64].y, 3.0f, 1.0e-4f);
    EXPECT_NEAR(points.modulator[128].y, 45.0f, 1.0e-4f);
    EXPECT_NEAR(points.modulator[192].y, 87.0f, 1.0e-4f);
    // The points spread evenly over the width, in fractions of a unit.
    for (int i : {0, 1, 7, 255})
        EXPECT_FLOAT_EQ(points.modulator[(size_t)i].x, 3.0f + (float)i * 138.0f / 256.0f) << i;
}

TEST(OperatorScope, ShapesFollowRatioFeedbackOffsetsAndLevel)
{
    {
        SCOPED_TRACE("coarse step 0 is ratio 1/2: half a period");
        StateRig rig;
        // Parameters are set by index here: 6 is coarse, 8 the OP 2 level, 9 the OP 2 feedback and
        // 13 the OP 1 phase offset.
        rig->setParameterValue(6, 0.0f);
        SineScope scope(*rig, 1);
        scope.setPosition(0, 0, 144);
        const auto points = pointsOf(scope);
        // Half a period over 256 samples puts the peak at sample 128, and the wave never dips
        // below the centre line.
        EXPECT_NEAR(points.modulator[128].y, 3.0f, 1.0e-4f);
        for (const auto& p : points.modulator)
            EXPECT_LE(p.y, 45.0f + 1.0e-4f);
    }
    {
        SCOPED_TRACE("coarse 32: 32 periods");
        StateRig rig;
        rig->setParameterValue(6, 32.0f);
        SineScope scope(*rig, 1);
        scope.setPosition(0, 0, 144);
        const auto points = pointsOf(scope);
        // 256 samples over 32 periods leave 8 for each period.
        EXPECT_NEAR(points.modulator[2].y, 3.0f, 1.0e-4f); // a quarter of a period is two points
        EXPECT_NEAR(points.modulator[8].y, 45.0f, 1.0e-4f);
    }
    {
        SCOPED_TRACE("feedback averages the previous output into the phase");
        StateRig rig;
        rig->setParameterValue(9, 70.0f);
        SineScope scope(*rig, 1);
        scope.setPosition(0, 0, 144);
        const auto points = pointsOf(scope);
        // The amount is cubic in the parameter: at 70 it is 2e-6 * 343000 = 0.686 of a period.
        const float feedback = 2.0e-6f * 70.0f * 70.0f * 70.0f;
        float s = 0.0f;
        for (int i = 0; i < 256; ++i)
        {
            const float m = SineScope::readTable((float)i / 256.0f + s * feedback);
            // The order matters: m uses the average left by earlier samples, and only then is it
            // mixed in. Updating s first would feed a sample into its own phase.
            s = (m + s) * 0.5f;
            ASSERT_NEAR(points.modulator[(size_t)i].y, 45.0f - 42.0f * m, 1.0e-4f) << i;
        }
    }
    {
        SCOPED_TRACE("OP 1 phase offset 0.5 moves the carrier, not the modulator scope");
        StateRig rig;
        // The value is a step and not a phase: step 4 stands for half a period. Sample 64 then
        // reads the table at 0.75, the trough, which is drawn at 87.
        rig->setParameterValue(13, 4.0f);
        SineScope carrier(*rig, 0);
        SineScope modulator(*rig, 1);
        carrier.setPosition(0, 0, 390);
        modulator.setPosition(0, 0, 144);
        const auto c = pointsOf(carrier);
        EXPECT_NEAR(c.carrier[64].y, 87.0f, 1.0e-4f);
        EXPECT_NEAR(pointsOf(modulator).modulator[64].y, 3.0f, 1.0e-4f);
    }
    {
        SCOPED_TRACE("OP 2 level 50: depth 1 and the modulator drawn at half height");
        StateRig rig;
        rig->setParameterValue(8, 50.0f);
        SineScope carrier(*rig, 0);
        carrier.setPosition(0, 0, 390);
        const auto c = pointsOf(carrier);
        EXPECT_NEAR(c.modulator[64].y, 45.0f - 21.0f, 1.0e-4f);
        const float m = SineScope::readTable(0.25f);
        // The carrier is bent by the full m and not by the half-height wave on screen. Here m is
        // 1, so the phase is 1.25, which wraps to the peak at y 3.
        EXPECT_NEAR(c.carrier[64].y, 45.0f - 42.0f * SineScope::readTable(0.25f + m * 1.0f), 1.0e-4f);
    }
}

TEST(OperatorScope, TheModulatorWaveFadesOutAndInOverSeventyFiveMilliseconds)
{
    ManualAnimationClock clock;
    StateRig rig;
    rig->setParameterValue(8, 50.0f);
    SineScope scope(*rig, 0);
    scope.setPosition(96, 164, 390);
    clock.advance(0.0);
    clock.advance(75.0);
    // The fade-out is only worth testing from full alpha, so the test stops here if the wave has
    // not faded in.
    ASSERT_EQ(scope.getModulatorAlpha(), 1.0f);

    rig->setParameterValue(8, 0.0f);
    // The change has to reach the scope before the clock moves, so that the fade starts at the
    // zero step and has the whole 75 ms to run.
    deliverNotifications();
    clock.advance(0.0);
    clock.advance(37.5);
    // Halfway through, only the bounds are checked, so the shape of the fade is left open; the end
    // value must be exact.
    EXPECT_GT(scope.getModulatorAlpha(), 0.0f);
    EXPECT_LT(scope.getModulatorAlpha(), 1.0f);
    clock.advance(37.5);
    EXPECT_EQ(scope.getModulatorAlpha(), 0.0f);
    // The carrier is a plain sine at depth 0.
    EXPECT_NEAR(pointsOf(scope).carrier[64].y, 3.0f, 1.0e-4f);

    // Level 10 reaches the same alpha of 1 as level 50: the fade depends on whether there is a
    // level, and the level itself sets the height.
    rig->setParameterValue(8, 10.0f);
    deliverNotifications();
    clock.advance(0.0);
    clock.advance(75.0);
    EXPECT_EQ(scope.getModulatorAlpha(), 1.0f);
}

TEST(OperatorScope, OnlyTheSixWatchedParametersRepaint)
{
    StateRig rig;
    CountingScope scope(*rig, 0);
    // A component is painted by the system only while it has a window, so the count needs a real
    // peer.
    OnDesktop desktop(scope, {100, 100, 390, 90});
    auto flush = [&]
    {
        // Pending repaints are forced out and the messages pumped before the counter is read and
        // cleared, so no paint slips into the next round.
        desktop.peer().performAnyPendingRepaintsNow();
        pumpMessages(30);
        const int n = scope.paints;
        scope.paints = 0;
        return n;
    };
    // Clears the paints caused by opening the window.
    flush();
    for (const char* other : {"Cutoff", "OP 1 Attack", "Filter State", "Voice Count"})
    {
        // Called directly with a name while no value changes, so the name alone decides whether
        // the scope repaints.
        scope.parameterChanged(other);
        EXPECT_EQ(flush(), 0) << other;
    }
    for (const char* watched :
         {"OP 2 Level", "OP 2 Feedback", "OP 2 Coarse", "OP 2 Fine", "OP 2 Phase Offset", "OP 1 Phase Offset"})
    {
        scope.parameterChanged(watched);
        // One change may lead to more than one paint, so only a minimum is required, while the
        // names above must cause none at all.
        EXPECT_GE(flush(), 1) << watched;
    }
}

TEST(OperatorScope, Screenshots)
{
    struct Shot
    {
        const char* name;
        float level, feedback, coarse;
    };
    const Shot shots[] = {{"defaults", 0, 0, 1},  {"level-50", 50, 0, 1},   {"feedback-70", 0, 70, 1},
                          {"coarse-0", 50, 0, 0}, {"coarse-32", 50, 0, 32}, {"level-50-feedback-70", 50, 70, 3}};
    for (const auto& shot : shots)
    {
        ManualAnimationClock clock;
        StateRig rig;
        rig->setParameterValue(8, shot.level);
        rig->setParameterValue(9, shot.feedback);
        rig->setParameterValue(6, shot.coarse);
        SineScope modulator(*rig, 1);
        SineScope carrier(*rig, 0);
        modulator.setPosition(0, 0, 144);
        carrier.setPosition(0, 0, 390);
        clock.advance(0.0);
        // Lets the modulator finish fading before the picture is taken, or it would be drawn
        // partly transparent.
        clock.advance(75.0);

        // Everything is doubled: the scopes are 288 and 780 wide and 180 high, so with the second
        // at 318 they end at 1098 of 1128, and at 190 of 200.
        juce::Image sheet(juce::Image::ARGB, 2 * (144 + 390 + 30), 2 * 100, true);
        juce::Graphics g(sheet);
        g.fillAll(TambColor::dark);
        g.drawImageAt(renderOnBackground(modulator, 2.0f), 10, 10);
        g.drawImageAt(renderOnBackground(carrier, 2.0f), 2 * 144 + 30, 10);
        writePng(sheet, juce::String("scope-") + shot.name + ".png");

        if (juce::String(shot.name) == "level-50")
        {
            // Carrier in Bright over the modulator in Accent Two.
            const auto image = renderOnBackground(carrier);
            // Drawn at single size, so path coordinates are pixel coordinates. At sample 64 the
            // modulator peaks at y 24 while the carrier is up at y 3, so it does not cover the
            // pixel that is read.
            const auto atPeak = image.getPixelAt(juce::roundToInt(pointsOf(carrier).modulator[64].x),
                                                 juce::roundToInt(pointsOf(carrier).modulator[64].y));
            EXPECT_EQ(atPeak.getARGB(), TambColor::accentTwo.getARGB());
        }
    }
}
