/*
 * Tests the Ratio and RatioFine controls: how drags, wheel steps and double clicks turn into
 * parameter values and host gestures, and how both controls are drawn. The interaction tests use
 * RatioRig, which puts both controls in one window over a shared state manager and logs gestures;
 * the drawing tests render controls, text or glyph paths without a window. Values set from outside
 * reach the controls through notifications, so tests deliver these before they send input. Fades
 * run on a manual clock and move only when a test advances it.
 */
#include "tests/ui/PanelTestRig.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/Ratio.h"
#include "ui/controls/RatioFine.h"
#include "ui/controls/RatioGlyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Holds whole steps from 0 to 32; step 0 is drawn as 1/2 and step 1 is ratio 1.
constexpr ParameterIndex coarseIndex = 6;
// Runs from 0 to 1 and is shown as three decimals.
constexpr ParameterIndex fineIndex = 7;

// Both ratio controls on one window, stacked as in the panel.
struct RatioRig
{
    RatioRig()
    {
        host.setSize(120, 160);
        host.addAndMakeVisible(ratio);
        host.addAndMakeVisible(fine);
        ratio.setBounds(20, 10, 76, 59);
        fine.setBounds(20, 80, 76, 20);
        // Comes last, so the host already has its size and both children when it goes on the
        // desktop.
        window = std::make_unique<ControlWindow>(host, juce::Point<int>(0, 0), 200);
    }
    ~RatioRig()
    {
        // The window goes first, while the host it shows still exists; then the host lets go of
        // the two controls, which it does not own.
        window.reset();
        host.removeAllChildren();
    }

    float coarse() { return rig->getParameterValue(coarseIndex); }
    float fineValue() { return rig->getParameterValue(fineIndex); }

    // Drags in events of `step` pixels, delivering each change's notification before the next
    // event, as the message loop does between slow mouse moves.
    void dragBy(juce::Component& c, int pixels, int step, bool shift, bool notify = true)
    {
        const juce::Point<float> start(38.0f, 10.0f);
        window->mouse.press(c, start, shift ? PeerMouse::leftWithShift() : PeerMouse::left());
        float y = start.y;
        // Sends events until the distance is covered, so `step` should divide `pixels`: -103 with
        // step 103 is one event, and with step 1 it is 103 events. The number of events matters
        // because RatioFine counts events, not distance.
        for (int moved = 0; moved < std::abs(pixels); moved += step)
        {
            y += pixels < 0 ? -(float)step : (float)step;
            window->mouse.drag(c, {start.x, y});
            if (notify)
            {
                // Calls the listener directly instead of waiting for the notification timer. The
                // cast is to a reference, so a component that is no ParameterListener throws
                // std::bad_cast.
                auto& listener = dynamic_cast<ParameterListener&>(c);
                listener.parameterChanged(PARAMETER_SPECS[coarseIndex].name);
                // Both names are sent whichever control is dragged, since a Shift drag on the
                // Ratio changes the fine parameter.
                listener.parameterChanged(PARAMETER_SPECS[fineIndex].name);
            }
        }
        window->mouse.release(c, {start.x, y});
    }

    // Declared before the controls so that the manual clock is in place when they are built and
    // outlives them.
    ManualAnimationClock clock;
    StateRig rig;
    // Listens to the processor inside rig, so it must come after rig and be destroyed before it.
    GestureLog gestures{rig.processor};
    juce::Component host;
    Ratio ratio{*rig, coarseIndex, fineIndex};
    RatioFine fine{*rig, fineIndex};
    std::unique_ptr<ControlWindow> window;
};
} // namespace

TEST(RatioControls, DragsCoverTheirRangeInTheirOwnSteps)
{
    struct Case
    {
        const char* what;
        bool onFine;
        bool shift;
        float coarseStart, fineStart;
        int pixels, step; // negative pixels move up
        float coarseAfter, fineAfter;
    };
    // A coarse step takes 330 / 32 = 10.3125 pixels, rounded to the nearest step: 33 pixels are
    // 3.2 steps, so 5 becomes 8, and 103 pixels are 9.99 steps, so 10. Shift on the Ratio moves
    // the fine value by 1/8 per pixel, so 4 pixels give 0.5. RatioFine adds 0.025 per event, or
    // 0.001 with Shift, whatever the distance: 40 events make 1, and 250 Shift events make 0.25.
    const Case cases[] = {
        {"coarse: 330 pixels cover the 32 steps", false, false, 0, 0, -330, 1, 32, 0},
        {"coarse: 33 pixels up from a step raise it by 3", false, false, 5, 0, -33, 1, 8, 0},
        {"coarse: a slow drag keeps its remainder, one step per 10.3 pixels", false, false, 0, 0, -103, 1, 10, 0},
        {"coarse: the same in large events", false, false, 0, 0, -103, 103, 10, 0},
        {"coarse: moving down lowers it", false, false, 32, 0, 165, 1, 16, 0},
        {"fine with Shift: 8 pixels cover 0 to 1", false, true, 1, 0, -8, 1, 1, 1},
        {"fine with Shift: down again", false, true, 1, 1, 4, 1, 1, 0.5f},
        {"fine control: 40 events of one pixel cover the range", true, false, 1, 0, -40, 1, 1, 1},
        {"fine control: one step per event however far", true, false, 1, 0, -100, 100, 1, 0.025f},
        {"fine control with Shift: 0.001 per event", true, true, 1, 0, -100, 100, 1, 0.001f},
        {"fine control with Shift: 250 small events", true, true, 1, 0.5f, 250, 1, 1, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RatioRig r;
        r.rig->setParameterValue(coarseIndex, c.coarseStart);
        r.rig->setParameterValue(fineIndex, c.fineStart);
        // The controls were built before these values were set, so they must hear of them before
        // the drag starts.
        deliverNotifications();
        r.dragBy(c.onFine ? static_cast<juce::Component&>(r.fine) : r.ratio, c.pixels, c.step, c.shift);
        EXPECT_EQ(r.coarse(), c.coarseAfter);
        // Fine values are sums of many small float steps and need a tolerance; coarse values are
        // whole numbers and are compared exactly.
        EXPECT_NEAR(r.fineValue(), c.fineAfter, 1.0e-4f);
    }
}

TEST(RatioControls, ASlowDragThroughRealNotificationsStepsAtTheStatedRate)
{
    RatioRig r;
    r.rig->setParameterValue(coarseIndex, 0.0f);
    deliverNotifications();
    r.window->mouse.press(r.ratio, {38, 30});
    for (int i = 1; i <= 31; ++i)
    {
        r.window->mouse.drag(r.ratio, {38.0f, 30.0f - (float)i});
        // Waits a little longer than the notification interval, so the change from each event
        // comes back to the control before the next event.
        pumpMessages(StateManager::notificationIntervalMs + 5);
    }
    r.window->mouse.release(r.ratio, {38, -1});
    // 31 / 10.3125 is just over 3. A drag that started again from the rounded value at each
    // notification would count half a step as a whole one and run too fast.
    EXPECT_EQ(r.coarse(), 3.0f) << "31 pixels are three steps of 10.3, not six";
}

TEST(RatioControls, ValuesStopAtBothEndsAndComeBackAtOnce)
{
    RatioRig r;
    r.rig->setParameterValue(coarseIndex, 32.0f);
    deliverNotifications();
    r.window->mouse.press(r.ratio, {38, 30});
    r.window->mouse.drag(r.ratio, {38, -20}); // 50 pixels beyond the top
    // getCoarseValue() is normalized, so 1 stands for step 32.
    EXPECT_EQ(r.ratio.getCoarseValue(), 1.0f);
    r.window->mouse.drag(r.ratio, {38, -9}); // 11 down
    r.window->mouse.release(r.ratio, {38, -9});
    // The 11 pixels down count from the limit: 32 - 1.07 rounds to 31. If the 50 pixels of
    // overshoot had been stored, the value would still be at 32.
    EXPECT_EQ(r.coarse(), 31.0f);

    r.rig->setParameterValue(fineIndex, 0.0f);
    deliverNotifications();
    r.window->mouse.press(r.fine, {38, 10});
    for (int i = 1; i <= 5; ++i)
        r.window->mouse.drag(r.fine, {38.0f, 10.0f + (float)i});
    EXPECT_EQ(r.fine.getValue(), 0.0f);
    // One pixel up after five events against the lower end. It must raise the value by a full
    // 0.025 at once, with no stored overshoot to work off first.
    r.window->mouse.drag(r.fine, {38, 14});
    r.window->mouse.release(r.fine, {38, 14});
    EXPECT_NEAR(r.fineValue(), 0.025f, 1.0e-6f);
}

TEST(RatioControls, EachWheelStepIsOneShortGestureOfTheValueItMoves)
{
    struct Case
    {
        const char* what;
        bool onFine;
        bool shift;
        float deltaY;
        bool reversed;
        float coarseAfter, fineAfter; // from coarse 4, fine 0.5
    };
    // The amount added per unit of deltaY depends on the control. The Ratio adds 0.75 of it to the
    // normalized coarse value: for -0.1, 4/32 - 0.075 = 0.05, times 32 is 1.6, rounded to 2. With
    // Shift either control adds half of it to the fine value, so 0.2 turns 0.5 into 0.6. RatioFine
    // without Shift adds all of it, giving 0.7. A reversed wheel flips the sign.
    const Case cases[] = {
        {"coarse up", false, false, 0.2f, false, 9, 0.5f}, // 4/32 + 0.15 -> 8.8 -> 9
        {"coarse down", false, false, -0.1f, false, 2, 0.5f},
        {"coarse reversed", false, false, 0.1f, true, 2, 0.5f},
        {"Shift moves the fine value only", false, true, 0.2f, false, 4, 0.6f},
        {"Shift reversed", false, true, 0.2f, true, 4, 0.4f},
        {"fine control", true, false, 0.2f, false, 4, 0.7f},
        {"fine control with Shift", true, true, -0.2f, false, 4, 0.4f},
        {"fine control reversed", true, false, 0.2f, true, 4, 0.3f},
        {"fine control clamps", true, false, 5.0f, false, 4, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RatioRig r;
        r.rig->setParameterValue(coarseIndex, 4.0f);
        r.rig->setParameterValue(fineIndex, 0.5f);
        deliverNotifications();
        auto& target = c.onFine ? static_cast<juce::Component&>(r.fine) : r.ratio;
        // The modifiers are a static of juce::ModifierKeys, so they are set just for the wheel
        // event and cleared after it; otherwise Shift would carry over into the next case.
        juce::ModifierKeys::currentModifiers =
            c.shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        r.window->mouse.wheel(target, {30, 10}, c.deltaY, c.reversed);
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_EQ(r.coarse(), c.coarseAfter);
        EXPECT_NEAR(r.fineValue(), c.fineAfter, 1.0e-5f);
        // The log holds parameter IDs. Shift on the Ratio moves the fine parameter, so the gesture
        // must carry that name and not the coarse one.
        const std::string moved = c.onFine || c.shift ? "OP 2 Fine" : "OP 2 Coarse";
        EXPECT_EQ(r.gestures.calls, (std::vector<std::string>{"+" + moved, "-" + moved}));
    }
}

TEST(RatioControls, EachPressMakesTheStatedGesturesAndADoubleClickResetsInItsOwn)
{
    RatioRig r;
    r.rig->setParameterValue(coarseIndex, 5.0f);
    r.rig->setParameterValue(fineIndex, 0.3f);
    deliverNotifications();

    r.window->mouse.click(r.ratio, {10, 50}); // far enough from the next clicks to stay a single click
    // A press on the Ratio opens gestures for both parameters, as Shift decides which of them a
    // drag moves. Both close on release, even though nothing changed.
    EXPECT_EQ(r.gestures.calls, (std::vector<std::string>{"+OP 2 Coarse", "+OP 2 Fine", "-OP 2 Coarse", "-OP 2 Fine"}));

    r.gestures.calls.clear();
    r.window->mouse.doubleClick(r.ratio, {30, 30});
    EXPECT_EQ(r.coarse(), 1.0f) << "the coarse step goes back to ratio 1";
    EXPECT_NEAR(r.fineValue(), 0.3f, 1.0e-6f) << "the fine value stays";
    // Checks the control's own normalized copy as well as the parameter, so the display cannot lag
    // behind the reset.
    EXPECT_EQ(r.ratio.getCoarseValue(), PARAMETER_SPECS[coarseIndex].range.convertTo0to1(1.0f));
    const std::vector<std::string> press{"+OP 2 Coarse", "+OP 2 Fine", "-OP 2 Coarse", "-OP 2 Fine"};
    std::vector<std::string> expected = press;
    expected.insert(expected.end(), press.begin(), press.end());
    expected.insert(expected.end(), {"+OP 2 Coarse", "-OP 2 Coarse"}); // the reset, after the second release
    EXPECT_EQ(r.gestures.calls, expected);

    r.gestures.calls.clear();
    r.window->mouse.doubleClick(r.fine, {30, 10});
    EXPECT_EQ(r.fineValue(), 0.0f);
    EXPECT_EQ(r.fine.getValue(), 0.0f);
    // RatioFine has one parameter, so each press makes one pair: two for the two clicks and a
    // third for the reset.
    EXPECT_EQ(r.gestures.calls, (std::vector<std::string>{"+OP 2 Fine", "-OP 2 Fine", "+OP 2 Fine", "-OP 2 Fine",
                                                          "+OP 2 Fine", "-OP 2 Fine"}));
}

TEST(RatioControls, ThePointerIsHiddenWhileHeldAndReturnsToThePress)
{
    for (int which = 0; which < 2; ++which)
    {
        RatioRig r;
        juce::Component& c = which == 0 ? static_cast<juce::Component&>(r.ratio) : r.fine;
        // A MouseInputSource is a light handle on JUCE's live pointer state, so this copy shows
        // the change made by the later release.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> pressAt(30, 10);
        r.window->mouse.press(c, pressAt);
        // Unbounded movement is the JUCE mode that hides the pointer and lets a drag run past the
        // screen edge. It must be on from the press itself, before any drag.
        EXPECT_TRUE(source.isUnboundedMouseMovementEnabled());
        r.window->mouse.drag(c, {30, 40});
        r.window->mouse.drag(c, {50, 80});
        // Released 20 pixels right of and 70 below the press, so a pointer left where the drag
        // ended fails the checks below.
        r.window->mouse.release(c, {50, 80});
        EXPECT_FALSE(source.isUnboundedMouseMovementEnabled());
        const auto expected = c.localPointToGlobal(pressAt);
        const auto actual = juce::Desktop::getInstance().getMousePosition().toFloat();
        // The pointer may land on a whole pixel, hence the tolerance of one.
        EXPECT_NEAR(actual.x, expected.x, 1.0f);
        EXPECT_NEAR(actual.y, expected.y, 1.0f);
    }
}

TEST(RatioControls, AShiftWheelOnTheRatioContinuesFromAFineValueSetElsewhere)
{
    RatioRig r;
    r.rig->setParameterValue(fineIndex, 0.0f);
    deliverNotifications();
    r.window->mouse.press(r.fine, {38, 10});
    for (int i = 1; i <= 8; ++i)
        r.window->mouse.drag(r.fine, {38.0f, 10.0f - (float)i});
    r.window->mouse.release(r.fine, {38, 2});
    ASSERT_NEAR(r.fineValue(), 0.2f, 1.0e-5f);
    // The Ratio did not make this change itself and has to be told of it before the wheel event.
    deliverNotifications();

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    r.window->mouse.wheel(r.ratio, {30, 30}, 0.2f);
    juce::ModifierKeys::currentModifiers = {};
    // Half of the 0.2 wheel delta is added to the 0.2 that eight drag events of 0.025 left. A
    // Ratio still working from its old fine value of 0 would give 0.1.
    EXPECT_NEAR(r.fineValue(), 0.3f, 1.0e-5f);
}

TEST(RatioControls, HoverFadesToHoverInTwoHundredMillisecondsAndBack)
{
    RatioRig r;
    for (int which = 0; which < 2; ++which)
    {
        juce::Component& c = which == 0 ? static_cast<juce::Component&>(r.ratio) : r.fine;
        auto colour = [&] { return which == 0 ? r.ratio.color : r.fine.color; };
        ASSERT_EQ(colour(), TambColor::bright);
        r.window->mouse.move(c, {30, 10});
        // Starts the fade at the frozen time. The next 100 ms are the halfway point, where the
        // colour must not have arrived yet, and another 100 ms finish it.
        r.clock.advance(0.0);
        r.clock.advance(100.0);
        EXPECT_NE(colour(), TambColor::hover);
        r.clock.advance(100.0);
        EXPECT_EQ(colour(), TambColor::hover);
        // The fade back must end at Bright before the loop goes on, as the second pass uses the
        // same rig.
        r.window->mouse.leave(c);
        r.clock.advance(0.0);
        r.clock.advance(200.0);
        EXPECT_EQ(colour(), TambColor::bright);
    }
}

TEST(RatioControls, TheFineTextNeverShowsFourDigits)
{
    // The text has no digit before the point, so values are held at .999: 1 and 0.9995 would
    // otherwise need "1.000". At the other end 0.0004 is too small for three decimals and reads
    // .000.
    const std::pair<float, const char*> cases[] = {{0.0f, ".000"},    {0.05f, ".050"}, {0.25f, ".250"},
                                                   {0.9995f, ".999"}, {1.0f, ".999"},  {0.0004f, ".000"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(RatioFine::textFor(v), text) << v;
}

TEST(RatioControls, TheWidestFineTextFitsItsBoxInTheInterfaceFont)
{
    const juce::Font font(getInterfaceFont().withHeight(28.0f));
    // 76 is the width both controls get in these tests, and 28 is the text height.
    for (const char* text : {".999", ".000", ".888", ".050"})
        EXPECT_LE(juce::GlyphArrangement::getStringWidth(font, text), 76.0f) << text;

    // Every glyph the two controls can draw exists in the typeface.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, ".0123456789", 0.0f, 0.0f);
    // The point and ten digits make 11. An ASSERT is used because with fewer glyphs the loop below
    // would check less, or nothing, and still pass.
    ASSERT_EQ(glyphs.getNumGlyphs(), 11);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        glyphs.getGlyph(i).createPath(outline);
        EXPECT_FALSE(outline.isEmpty()) << i;
    }
}

TEST(RatioControls, TheGlyphsSitAtTheirStatedPlaces)
{
    struct Case
    {
        float coarse;
        int left, right; // lit columns (a 2-unit stroke reaches one unit outside the outline)
    };
    // The limits follow from place, width and stroke. The 1/2 runs from x 12 to 12 + 53 = 65, and
    // the stroke adds one unit on each side, so pixels are lit from column 11 up to column 65.
    const Case cases[] = {
        {0, 11, 65},  // 1/2 at x 12, 53 wide
        {1, 22, 39},  // wide 1 at x 23
        {9, 23, 53},  // wide 9 at x 24
        {10, 11, 65}, // narrow 1 at x 12, narrow 0 at x 41
        {32, 11, 65}, // narrow 3 at x 12, narrow 2 at x 41 (a flat end on the base)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.coarse);
        StateRig rig;
        rig->setParameterValue(coarseIndex, c.coarse);
        Ratio ratio(*rig, coarseIndex, fineIndex);
        ratio.setSize(76, 59);
        const auto area = litArea(renderOnBackground(ratio), TambColor::dark);
        // getRight() is one past the last lit column, hence the - 1 below. One pixel of tolerance
        // covers soft edges, which litArea() counts only when they differ enough from the
        // background.
        EXPECT_NEAR(area.getX(), c.left, 1);
        EXPECT_NEAR(area.getRight() - 1, c.right, 1);
        EXPECT_NEAR(area.getY(), 3, 1);
        // Column 38 lies inside the stem, whose lit area ends at 39, so this pixel is fully
        // covered and its colour can be compared exactly.
        if (c.coarse == 1.0f)
            EXPECT_EQ(renderOnBackground(ratio).getPixelAt(38, 30).getARGB(), TambColor::bright.getARGB())
                << "the stem of the wide 1 in Bright";
    }
}

TEST(RatioControls, TheTwosPeakAtTheirStatedPlaces)
{
    // The highest point of a glyph's outline as it is stroked.
    auto peak = [](const juce::Path& glyph)
    {
        // Starts below any real point, so the first point of the outline replaces it.
        juce::Point<float> top(0.0f, std::numeric_limits<float>::max());
        // Flattening turns curves into short lines whose end points are compared, so the result is
        // a point on the curve and not a control point. Of equally high points the first is kept.
        for (juce::PathFlatteningIterator it(glyph); it.next();)
            for (const juce::Point<float> point : {juce::Point<float>(it.x1, it.y1), juce::Point<float>(it.x2, it.y2)})
                if (point.y < top.y)
                    top = point;
        return top;
    };
    const struct
    {
        const char* set;
        juce::Path two;
        float peakX;
    } cases[] = {{"narrow", RatioGlyphs::makeNarrowDigits()[2], 13.0f},
                 {"wide", RatioGlyphs::makeWideDigits()[2], 15.0f}};
    for (const auto& c : cases)
    {
        const auto top = peak(c.two);
        // The coordinates are the glyph's own, before a control moves it into place.
        EXPECT_NEAR(top.x, c.peakX, 1.0e-4f) << c.set;
        EXPECT_NEAR(top.y, 1.0f, 1.0e-4f) << c.set;
    }
}

TEST(RatioControls, ContactSheet)
{
    // Rows: coarse steps with fine values; columns: normal and hovered; at scales 1 and 2.
    const std::pair<float, float> values[] = {{0, 0},     {1, 0.05f},    {2, 0.1f},  {3, 0.2f},   {4, 0.25f},
                                              {5, 0.3f},  {6, 0.4f},     {7, 0.45f}, {8, 0.5f},   {9, 0.55f},
                                              {10, 0.6f}, {14, 0.65f},   {15, 0.7f}, {16, 0.75f}, {17, 0.8f},
                                              {18, 0.9f}, {19, 0.9995f}, {23, 1.0f}, {28, 0.01f}, {32, 0.333f}};
    // Twenty pairs give a sheet of 1800 by 200 pixels at scale 1 and twice that each way at scale
    // 2.
    constexpr int columns = static_cast<int>(std::size(values));
    for (float scale : {1.0f, 2.0f})
    {
        const int cellW = 90, cellH = 100;
        juce::Image sheet(juce::Image::ARGB, juce::roundToInt(cellW * columns * scale),
                          juce::roundToInt(cellH * 2 * scale), true);
        juce::Graphics g(sheet);
        g.fillAll(TambColor::dark);
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < 2; ++row)
            {
                // Each cell gets its own clock, state and controls, so no value or colour carries
                // over from the cell before.
                ManualAnimationClock clock;
                StateRig rig;
                rig->setParameterValue(coarseIndex, values[column].first);
                rig->setParameterValue(fineIndex, values[column].second);
                juce::Component host;
                host.setSize(76, 90);
                Ratio ratio(*rig, coarseIndex, fineIndex);
                RatioFine fine(*rig, fineIndex);
                host.addAndMakeVisible(ratio);
                host.addAndMakeVisible(fine);
                ratio.setBounds(0, 0, 76, 59);
                fine.setBounds(0, 70, 76, 20);
                // The hover colour is set directly, which needs neither a window nor a pointer nor
                // a fade to run out.
                if (row == 1)
                {
                    ratio.color = TambColor::hover;
                    fine.color = TambColor::hover;
                }
                const auto cell = renderOnBackground(host, scale);
                // The 76 by 90 host is centred in its 90 by 100 cell, leaving 7 units at each side
                // and 5 above and below. The offsets are scaled together with the cell.
                g.drawImageAt(cell, juce::roundToInt((column * cellW + 7) * scale),
                              juce::roundToInt((row * cellH + 5) * scale));
            }
        // Writes one picture per scale for judging by eye; the test itself makes no checks.
        writePng(sheet, "ratio-controls-x" + juce::String((int)scale) + ".png");
    }
}
