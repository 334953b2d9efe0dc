/*
 * Checks a badge that holds in TambColor::mid, then fades to TambColor::dark and calls a
 * completion callback. The tests call timerCallback() by hand in place of waiting out the 2000 ms
 * timer, and drive the fade through a manual clock. After a tick they step the clock by 0.0 first
 * and count the fade's 2000 ms from there. The last test samples pixels of the drawing instead.
 */
#include "core/params/ThemeColours.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThemeTestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/ShowVersion.h"

#include <gtest/gtest.h>

namespace
{
class ShowVersionTest : public ::testing::Test
{
protected:
    // The theme colours are shared statics and one test assigns to them, so each test begins from
    // the defaults. The guard is a member, so it already exists when this runs.
    void SetUp() override { setDefaultThemeColours(); }

    ThemeColoursGuard colours;
    ManualAnimationClock clock;
};

TEST_F(ShowVersionTest, HoldsInMidThenFadesIntoDarkAndReportsOnce)
{
    int finished = 0;
    ShowVersion badge([&] { ++finished; });
    OnDesktop desktop(badge, {50, 50, 26, 43});
    EXPECT_TRUE(badge.isTimerRunning());
    EXPECT_EQ(badge.getTimerInterval(), 2000);
    EXPECT_EQ(badge.getColour(), TambColor::mid);

    clock.advance(1500.0);
    EXPECT_EQ(badge.getColour(), TambColor::mid); // nothing moves before the first tick

    badge.timerCallback();
    clock.advance(0.0);
    clock.advance(1000.0);
    const auto halfway = badge.getColour();
    EXPECT_NE(halfway, TambColor::mid);
    EXPECT_NE(halfway, TambColor::dark);
    EXPECT_EQ(finished, 0);

    clock.advance(1000.0);
    EXPECT_EQ(badge.getColour(), TambColor::dark);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(badge.isFinished());
    EXPECT_FALSE(badge.isTimerRunning());

    // Afterwards nothing runs: no frame callback, and a late tick starts nothing.
    pumpMessages(20);
    EXPECT_FALSE(badge.hasFrameUpdates());
    badge.timerCallback();
    clock.advance(3000.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(ShowVersionTest, ASecondTickBeforeTheEndRestartsTheFadeFromWhereItIs)
{
    int finished = 0;
    ShowVersion badge([&] { ++finished; });
    OnDesktop desktop(badge, {50, 50, 26, 43});
    badge.timerCallback();
    clock.advance(0.0);
    clock.advance(1990.0);
    // The first fade has 10 ms left here. At 2090 ms it would be over, so a count of 0 after the
    // next 100 ms shows that this tick began a new 2000 ms run.
    badge.timerCallback();
    clock.advance(0.0);
    clock.advance(100.0);
    EXPECT_EQ(finished, 0);
    clock.advance(2000.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(badge.getColour(), TambColor::dark);
}

TEST_F(ShowVersionTest, KeepsItsMidWhenTheThemeChangesAndFadesToTheDarkInForce)
{
    ShowVersion badge([] {});
    OnDesktop desktop(badge, {50, 50, 26, 43});
    const auto constructedMid = TambColor::mid;
    TambColor::mid = juce::Colour(0xFF00FF00);
    EXPECT_EQ(badge.getColour(), constructedMid);

    badge.timerCallback();
    clock.advance(0.0);
    // Dark changes after the fade has begun, so the end colour has to be read while it runs, not
    // stored at the tick.
    TambColor::dark = juce::Colour(0xFF400000);
    clock.advance(2000.0);
    EXPECT_EQ(badge.getColour(), juce::Colour(0xFF400000));
}

TEST_F(ShowVersionTest, DrawsTheEmblemAndTheNumberInItsColour)
{
    ShowVersion badge([] {});
    badge.setBounds(0, 0, 26, 43);
    const auto image = badge.createComponentSnapshot({0, 0, 26, 43}, true, 2.0f);
    const auto mid = TambColor::mid;
    // Takes badge coordinates and doubles them for the 2x snapshot: (6.9, 35.0) reads pixel (14,
    // 70).
    auto at = [&](float x, float y) { return image.getPixelAt(juce::roundToInt(x * 2), juce::roundToInt(y * 2)); };
    EXPECT_EQ(at(13.0f, 11.0f), mid);          // inside the band
    EXPECT_EQ(at(20.0f, 17.5f), mid);          // inside the wedge
    EXPECT_EQ(at(6.9f, 35.0f), mid);           // the stem of the 1
    EXPECT_EQ(at(19.0f, 32.6f), mid);          // the top of the 0
    EXPECT_EQ(at(13.0f, 38.0f), mid);          // the point
    EXPECT_EQ(at(19.0f, 35.5f).getAlpha(), 0); // inside the 0
    EXPECT_EQ(at(1.0f, 1.0f).getAlpha(), 0);
    EXPECT_EQ(at(13.0f, 42.0f).getAlpha(), 0);
}
} // namespace
