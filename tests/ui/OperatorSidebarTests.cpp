/*
 * Clicks the sidebar's die through a simulated mouse and checks which parameters move, how the die
 * bounces and which colours are painted. Expected rolls come from a replay: a second state gets
 * the same seed and the rules listed here, and must end with the same values and the same next
 * random number. Time comes from a manual clock, so the bounce advances in steps the test chooses.
 */
#include "tests/ui/PanelTestRig.h"
#include "ui/controls/OpSidebar.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The dice tables written out again, independently of the control: the replay below must give
// the same values from the same seed only if the control walks exactly these rules in order.
struct Rule
{
    int index;
    float probability, anchor, exponent;
};
// Order is part of the expectation, as with 11 standing before 10: the rules share one seeded
// generator, so swapping two entries would hand them different draws.
const Rule opTwoRules[] = {{6, 1.0f, 0.0f, 0.8f},  {7, 0.5f, 0.0f, 0.95f}, {8, 1.0f, 0.0f, 0.8f},
                           {9, 0.7f, 0.0f, 0.9f},  {11, 0.2f, 0.0f, 0.0f}, {10, 0.2f, 1.0f, 0.95f},
                           {14, 0.5f, 0.0f, 0.7f}, {15, 1.0f, 0.2f, 0.5f}, {16, 1.0f, 0.7f, 0.5f},
                           {17, 1.0f, 0.5f, 0.5f}};
const Rule opOneRules[] = {{13, 0.1f, 0.0f, 0.0f}, {12, 0.2f, 1.0f, 0.95f}, {18, 0.5f, 0.0f, 0.7f},
                           {19, 1.0f, 0.2f, 0.5f}, {20, 1.0f, 0.7f, 0.5f},  {21, 1.0f, 0.5f, 0.5f},
                           {22, 1.0f, 1.0f, 0.7f}, {23, 0.5f, 0.0f, 0.8f},  {31, 0.5f, 1.0f, 0.8f},
                           {24, 1.0f, 0.0f, 0.8f}, {29, 1.0f, 1.0f, 0.7f},  {25, 0.5f, 0.0f, 0.7f},
                           {26, 1.0f, 0.2f, 0.5f}, {27, 1.0f, 0.7f, 0.5f},  {28, 1.0f, 0.5f, 0.5f}};

std::array<float, NUM_PARAMETERS> valuesOf(StateManager& s)
{
    std::array<float, NUM_PARAMETERS> v{};
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        v[(size_t)i] = s.getParameterValue((ParameterIndex)i);
    return v;
}

// Members are built in this order and destroyed in reverse: the sidebar needs the state, and the
// window goes first, while the control it hosts still exists.
struct SidebarRig
{
    explicit SidebarRig(unsigned char slot, TambColor::ACCENT_COLOR accent = TambColor::ACCENT_TWO)
        : sidebar(*rig, accent, slot)
    {
        // The control places itself 4 above the given y, so 24 gives a top edge of 20, the same
        // spot the window sets next.
        sidebar.setPosition(20, 24);
        window = std::make_unique<ControlWindow>(sidebar, juce::Point<int>(20, 20));
    }
    ManualAnimationClock clock;
    StateRig rig;
    OpSidebar sidebar;
    std::unique_ptr<ControlWindow> window;
};
} // namespace

TEST(OperatorSidebar, IsPlacedFourUnitsAboveItsRow)
{
    StateRig rig;
    OpSidebar sidebar(*rig, TambColor::ACCENT_TWO, 0);
    sidebar.setPosition(52, 52);
    EXPECT_EQ(sidebar.getBounds(), juce::Rectangle<int>(52, 48, 26, 94));
}

TEST(OperatorSidebar, TheRuleTablesAreSpelledOutWithResetWhenSkipped)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto rules = OpSidebar::rulesFor((unsigned char)slot);
        const Rule* expected = slot == 0 ? opTwoRules : opOneRules;
        // Has to stop the test on a mismatch, because the loop below indexes the expected array by
        // the control's own rule count.
        ASSERT_EQ(rules.size(), slot == 0 ? 10u : 15u);
        for (size_t i = 0; i < rules.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(rules[i].parameterIndex, expected[i].index);
            EXPECT_EQ(rules[i].probability, expected[i].probability);
            EXPECT_EQ(rules[i].anchor, expected[i].anchor);
            EXPECT_EQ(rules[i].exponent, expected[i].exponent);
            EXPECT_TRUE(rules[i].resetWhenSkipped);
        }
    }
    EXPECT_TRUE(OpSidebar::rulesFor(2).empty());
}

TEST(OperatorSidebar, TheDieRandomisesExactlyItsRowLikeAnIndependentReplayOfTheSameSeed)
{
    for (unsigned char slot = 0; slot < 3; ++slot)
        for (juce::int64 seed : {1, 42, 987654321})
        {
            SCOPED_TRACE(juce::String(slot) + " seed " + juce::String(seed));
            SidebarRig r(slot);
            StateRig replay;
            // Away from the defaults, so that a skipped rule's reset shows.
            setAllHostParametersTo(*r.rig, 0.37f);
            setAllHostParametersTo(*replay, 0.37f);
            const auto before = valuesOf(*r.rig);

            // Seeding comes right before the click, so draws made during setup cannot separate the
            // two generators.
            r.rig->getRandom().setSeed(seed);
            replay->getRandom().setSeed(seed);
            r.window->mouse.click(r.sidebar, {13, 10});

            // The arrays differ in length, 10 and 15, so both branches become spans to share one
            // type. Slot 2 has no rules, and its replay stays untouched.
            if (slot < 2)
                for (const auto& rule :
                     slot == 0 ? std::span<const Rule>(opTwoRules) : std::span<const Rule>(opOneRules))
                    replay->randomizeParameter(
                        RandomizeRule{(unsigned char)rule.index, rule.probability, rule.anchor, rule.exponent, true});

            const auto after = valuesOf(*r.rig);
            EXPECT_EQ(after, valuesOf(*replay));
            // An extra or missing draw shows up here even when the parameter values happen to
            // agree.
            EXPECT_EQ(r.rig->getRandom().nextInt(), replay->getRandom().nextInt()) << "the same number of draws";
            // Two states that both did nothing would also agree, so slots 0 and 1 must show at
            // least one changed value.
            int changed = 0;
            for (size_t i = 0; i < after.size(); ++i)
                changed += after[i] != before[i] ? 1 : 0;
            if (slot == 2)
                EXPECT_EQ(changed, 0);
            else
                EXPECT_GT(changed, 0);
        }
}

TEST(OperatorSidebar, TheDieAnswersOnlyInItsBand)
{
    // The band runs from y = 1 to 29 inclusive; 0 and 30 are the nearest misses.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {15, true}, {29, true}, {30, false}, {80, false}};
    for (const auto& [y, rolls] : cases)
    {
        SCOPED_TRACE(y);
        SidebarRig r(0);
        r.rig->getRandom().setSeed(7);
        // Same seed but not yet drawn from: its first number equals the state's next one if the
        // press rolled nothing.
        juce::Random fresh(7);
        // Any x and any button.
        r.window->mouse.press(r.sidebar, {2.0f, (float)y}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        r.window->mouse.release(r.sidebar, {2.0f, (float)y});
        EXPECT_EQ(r.rig->getRandom().nextInt() != fresh.nextInt(), rolls);
        // The zero-length frame starts the bounce; 40 ms later a rolled die is away from its rest.
        r.clock.advance(0.0);
        r.clock.advance(40.0);
        EXPECT_EQ(r.sidebar.getDiceOffset() != 0.0f, rolls);
    }
}

TEST(OperatorSidebar, TheDieBouncesForFourHundredMillisecondsAndComesToRest)
{
    SidebarRig r(1);
    r.window->mouse.click(r.sidebar, {13, 10});
    r.clock.advance(0.0);
    EXPECT_EQ(r.sidebar.getDiceOffset(), 0.0f);
    float largest = 0.0f, smallest = 0.0f;
    // 39 steps of 10 ms end at 390 ms, where the die must still be moving; one more step has to
    // bring it to exactly 0.
    for (int t = 0; t < 39; ++t)
    {
        r.clock.advance(10.0);
        largest = std::max(largest, r.sidebar.getDiceOffset());
        smallest = std::min(smallest, r.sidebar.getDiceOffset());
    }
    EXPECT_GT(largest, 0.9f) << "the die travels down about one offset";
    EXPECT_LT(smallest, 0.0f) << "the spring's overshoot lifts it above its rest";
    EXPECT_NE(r.sidebar.getDiceOffset(), 0.0f);
    r.clock.advance(10.0); // 400 ms
    EXPECT_EQ(r.sidebar.getDiceOffset(), 0.0f);

    // A second click during the bounce starts it again from the top.
    r.window->mouse.click(r.sidebar, {13, 10});
    r.clock.advance(0.0);
    r.clock.advance(40.0);
    const float early = r.sidebar.getDiceOffset();
    r.window->mouse.click(r.sidebar, {13, 12});
    r.clock.advance(0.0);
    EXPECT_EQ(r.sidebar.getDiceOffset(), 0.0f);
    // The same 40 ms after the second click must give the same offset as before. With the 360 ms
    // that follow, the restarted bounce gets its full 400 ms.
    r.clock.advance(40.0);
    EXPECT_FLOAT_EQ(r.sidebar.getDiceOffset(), early);
    r.clock.advance(360.0);
    EXPECT_EQ(r.sidebar.getDiceOffset(), 0.0f);
}

TEST(OperatorSidebar, ColoursComeFromItsThreeColourTableAndRefreshOnATheme)
{
    // Declared first so that it is destroyed last: the theme colours are globals, and the test
    // theme would otherwise leak into later tests.
    ThemeGuard theme;
    StateRig rig;
    OpSidebar two(*rig, TambColor::ACCENT_TWO, 0);
    OpSidebar one(*rig, TambColor::BRIGHT, 1);
    OpSidebar mid(*rig, TambColor::MID, 2);
    OpSidebar first(*rig, TambColor::ACCENT_ONE, 2);
    EXPECT_EQ(two.getBarColor(), TambColor::accentTwo);
    EXPECT_EQ(one.getBarColor(), TambColor::bright);
    EXPECT_EQ(first.getBarColor(), TambColor::accentOne);
    EXPECT_EQ(mid.getBarColor(), TambColor::bright) << "an accent past the table takes its last entry";

    const auto oldAccent = TambColor::accentTwo;
    ThemeGuard::applyTestTheme();
    // The control keeps the colour it took at construction, so a theme change shows after
    // refreshColors() and not before.
    EXPECT_EQ(two.getBarColor(), oldAccent);
    two.refreshColors();
    one.refreshColors();
    EXPECT_EQ(two.getBarColor(), TambColor::accentTwo);
    EXPECT_EQ(one.getBarColor(), TambColor::bright);

    // The top edge lands at 4 - 4 = 0. The pixels below are in the control's own coordinates, over
    // a background already filled with the dark colour.
    two.setPosition(0, 4);
    const auto image = renderOnBackground(two);
    EXPECT_EQ(image.getPixelAt(4, 8).getARGB(), TambColor::accentTwo.getARGB()) << "die";
    EXPECT_EQ(image.getPixelAt(9, 13).getARGB(), TambColor::dark.getARGB()) << "first pip";
    EXPECT_EQ(image.getPixelAt(16, 20).getARGB(), TambColor::dark.getARGB()) << "second pip";
    EXPECT_EQ(image.getPixelAt(12, 60).getARGB(), TambColor::accentTwo.getARGB()) << "bar";
    EXPECT_EQ(image.getPixelAt(12, 29).getARGB(), TambColor::dark.getARGB()) << "gap between die and bar";
}
