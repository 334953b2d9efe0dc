/*
 * Drives the two-axis filter plot with simulated mouse, wheel, keyboard, automation and theme
 * input, then checks parameter values, pad state, pointer position and pixels. Each test builds
 * its own PadBench, and table-driven tests build a new one per case, so targets and positions left
 * by one drag cannot leak into the next case. Starting values go in first as plain 0..100 numbers,
 * the input follows, and results are read back either plain or normalised to 0..1. Work that
 * arrives through notifications, repaints or the message loop is flushed with settle() or
 * pumpMessages() before it is checked, while glides and fades are stepped with animate().
 */
#include "ui/controls/SvfPlot.h"

#include "tests/ui/PadEnvTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// These values also index PARAMETER_SPECS directly, so names and defaults in the checks come from
// the same table entry as the parameter under test.
constexpr auto CUTOFF = ParamIndex::CUTOFF;
constexpr auto RESONANCE = ParamIndex::RESONANCE;
constexpr auto MIX = ParamIndex::SVF_MIX;

// Counts paints, so a test can tell which notifications repaint the plot.
class CountingPlot : public SvfPlot
{
public:
    using SvfPlot::SvfPlot;
    void paint(juce::Graphics& g) override
    {
        // The call must still reach SvfPlot::paint, because the pixel and screenshot tests render
        // this subclass and need the real drawing.
        ++paints;
        SvfPlot::paint(g);
    }
    int paints = 0;
};

// One pad inside a host of 284 by 132. The pad keeps a margin of 20 on each side, which leaves 284
// - 40 = 244 by 132 - 40 = 92; the label and peak positions expected below all follow from that
// size.
struct PadBench : ControlBench<CountingPlot>
{
    PadBench() : ControlBench<CountingPlot>({284, 132}) { create(); }

    // Returns the base type, which hides the paint counter. A test that needs the count goes
    // through control instead.
    SvfPlot& pad() { return *control; }
    // The middle of the pad's drawing, away from the labels.
    static juce::Point<float> centre() { return {122.0f, 30.0f}; }

    // Runs one complete press, drag and release from the centre. Each move is an offset from the
    // previous position and makes one drag event, so {{30, 0}, {0, -30}} visits (152, 30) and then
    // (152, 0). How the moves are split matters, since the pad picks an axis per event.
    void drag(std::initializer_list<juce::Point<int>> moves, juce::ModifierKeys buttons = PeerMouse::left())
    {
        auto p = centre();
        mouse->press(pad(), p, buttons);
        for (const auto& m : moves)
        {
            p += m.toFloat();
            mouse->drag(pad(), p);
        }
        mouse->release(pad(), p);
    }
};
} // namespace

// Each drag event moves one axis, the one with the larger distance, and drops the smaller part. An
// equal distance goes to x. The parameters, the pad's targets and the gesture counts are checked
// together, so the host and the drawing cannot drift apart unnoticed.
TEST(SvfPlot, DragMovesOnlyTheDominantAxisPerEventAndSendsBoth)
{
    struct Case
    {
        const char* name;
        float startCutoff, startResonance; // plain 0..100
        // One drag event per entry, in pixels from the previous position. Screen y grows
        // downwards, so a negative y raises the resonance.
        std::vector<juce::Point<int>> moves;
        bool shift;
        float cutoff, resonance; // normalised after the drag
    };
    // A plain drag covers the range in 200 px, which is 0.005 per pixel. In the alternating case
    // {5, -3} adds 0.025 to the cutoff, {3, -5} adds 0.025 to the resonance and {-4, 2} takes 0.02
    // off the cutoff, giving 0.505 and 0.525. With shift, 500 px at 0.0002 make 0.1. The clamped
    // cases overshoot on purpose: 0.9 + 40 * 0.005 would be 1.1.
    const Case cases[] = {
        {"right 10", 50, 50, {{10, 0}}, false, 0.55f, 0.5f},
        {"up 10 raises resonance", 50, 50, {{0, -10}}, false, 0.5f, 0.55f},
        {"down 10", 50, 50, {{0, 10}}, false, 0.5f, 0.45f},
        {"tie goes to x", 50, 50, {{10, -10}}, false, 0.55f, 0.5f},
        {"steeper than diagonal goes to y", 50, 50, {{3, -4}}, false, 0.5f, 0.52f},
        {"diagonal steps alternate", 50, 50, {{5, -3}, {3, -5}, {-4, 2}}, false, 0.505f, 0.525f},
        {"full range in 200 px", 0, 0, {{100, 0}, {100, 0}}, false, 1.0f, 0.0f},
        {"clamped at the top", 90, 95, {{40, 0}, {0, -40}}, false, 1.0f, 1.0f},
        {"clamped at the bottom", 10, 5, {{-40, 0}, {0, 40}}, false, 0.0f, 0.0f},
        {"shift: 0.0002 per pixel", 50, 50, {{250, 0}, {250, 0}, {0, 250}, {0, 250}}, true, 0.6f, 0.4f},
    };
    for (const auto& c : cases)
    {
        PadBench bench;
        bench.set(CUTOFF, c.startCutoff);
        bench.set(RESONANCE, c.startResonance);
        // Created after the starting values are set, so those changes cannot add to the counts
        // checked at the end.
        HostParameterRecorder cutoff(*bench.rig, CUTOFF), resonance(*bench.rig, RESONANCE);

        auto p = PadBench::centre();
        bench.mouse->press(bench.pad(), p, c.shift ? PeerMouse::leftWithShift() : PeerMouse::left());
        // The sum is formed before the call, so each event carries the new absolute position, and
        // the release below happens at the last one.
        for (const auto& m : c.moves)
            bench.mouse->drag(bench.pad(), p += m.toFloat());
        bench.mouse->release(bench.pad(), p);

        EXPECT_NEAR(bench.normalized(CUTOFF), c.cutoff, 1.0e-5f) << c.name;
        EXPECT_NEAR(bench.normalized(RESONANCE), c.resonance, 1.0e-5f) << c.name;
        // The targets are what the pad itself aims at. Comparing them with the same numbers as the
        // parameters shows that clamping and axis choice apply to both.
        EXPECT_NEAR(bench.pad().getTargetX(), c.cutoff, 1.0e-5f) << c.name;
        EXPECT_NEAR(bench.pad().getTargetY(), c.resonance, 1.0e-5f) << c.name;
        // One gesture per parameter per press, every value inside it.
        for (auto* r : {&cutoff, &resonance})
        {
            // Both parameters open and close a gesture even when the drag moved only one of them,
            // as in the first case.
            EXPECT_EQ(r->count(HostParameterRecorder::Event::begin), 1) << c.name;
            EXPECT_EQ(r->count(HostParameterRecorder::Event::end), 1) << c.name;
            EXPECT_EQ(r->valuesOutsideGestures(), 0) << c.name;
        }
    }
}

// A drag keeps its own value for both axes and sends the pair on each event, not just the axis
// that moved.
TEST(SvfPlot, EveryDragEventSendsBothAxes)
{
    PadBench bench;
    bench.set(CUTOFF, 50);
    bench.set(RESONANCE, 50);
    auto p = PadBench::centre();
    bench.mouse->press(bench.pad(), p);
    bench.mouse->drag(bench.pad(), p += {10.0f, 0.0f});
    // Automation moves the resonance mid-drag; the next horizontal step sends the drag's own
    // resonance again.
    bench.set(RESONANCE, 80);
    // Two steps of 10 px take the cutoff from 0.5 to 0.6. The resonance must read 0.5 again; if
    // only the moved axis were sent, the automated 0.8 would remain.
    bench.mouse->drag(bench.pad(), p += {10.0f, 0.0f});
    EXPECT_NEAR(bench.normalized(CUTOFF), 0.6f, 1.0e-5f);
    EXPECT_NEAR(bench.normalized(RESONANCE), 0.5f, 1.0e-5f);
    bench.mouse->release(bench.pad(), p);
}

// The order of the three drags matters: the left one leaves targets of 0.6 and 0.5 behind, the
// right one must neither use nor replace them, and the middle one must start from the current
// parameter values instead.
TEST(SvfPlot, ARightButtonDragMovesNothingWhileAMiddleButtonDragMovesLikeTheLeft)
{
    PadBench bench;
    bench.set(CUTOFF, 50);
    bench.set(RESONANCE, 50);
    // An earlier drag leaves its targets and last position behind.
    bench.drag({{20, 0}});
    ASSERT_NEAR(bench.normalized(CUTOFF), 0.6f, 1.0e-5f);
    // The parameters now differ from the old targets, so a drag that starts from stale targets
    // gives a different number from one that starts at the current values.
    bench.set(CUTOFF, 30);
    bench.set(RESONANCE, 70);

    {
        // The block ends these recorders before the middle-button drag, which gets a fresh one for
        // its own gesture check.
        HostParameterRecorder cutoff(*bench.rig, CUTOFF), resonance(*bench.rig, RESONANCE);
        // The three moves add up to (30 - 50, -30 + 10) = (-20, -20), the offset from the centre
        // used for the pointer check below.
        bench.drag({{30, 0}, {0, -30}, {-50, 10}}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        EXPECT_FLOAT_EQ(bench.normalized(CUTOFF), 0.3f);
        EXPECT_FLOAT_EQ(bench.normalized(RESONANCE), 0.7f);
        // The gestures still open and close; nothing is sent in between.
        EXPECT_EQ(cutoff.count(HostParameterRecorder::Event::begin), 1);
        EXPECT_EQ(resonance.count(HostParameterRecorder::Event::end), 1);
        EXPECT_EQ(cutoff.count(HostParameterRecorder::Event::value), 0);
        EXPECT_EQ(resonance.count(HostParameterRecorder::Event::value), 0);
        // A press that moved nothing leaves the pointer where it was let go, not over stale targets.
        EXPECT_EQ(realPointer(), bench.toScreen(PadBench::centre() + juce::Point<float>(-20.0f, -20.0f)));
    }
    // The right press kept the old targets; a middle press takes the current values and its
    // drag and release behave as the left button's.
    EXPECT_NEAR(bench.pad().getTargetX(), 0.6f, 1.0e-5f);
    HostParameterRecorder cutoff(*bench.rig, CUTOFF);
    bench.drag({{10, 0}}, juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier));
    // The current 0.3 plus 10 px * 0.005 is 0.35. Starting from the stale target would have given
    // 0.65.
    EXPECT_NEAR(bench.normalized(CUTOFF), 0.35f, 1.0e-5f);
    EXPECT_NEAR(bench.normalized(RESONANCE), 0.7f, 1.0e-5f);
    EXPECT_EQ(cutoff.valuesOutsideGestures(), 0);
    // Only x is compared. The return position takes its height from the argument, so the 0 passed
    // here has no bearing on the result.
    const auto peak = bench.pad().pointerReturnPosition(0);
    EXPECT_EQ(realPointer().x, bench.toScreen({static_cast<float>(peak.x), 0.0f}).x);
}

// The wheel delta is added to the normalised resonance as it is, so 0.1 moves 0.5 to 0.6. Only the
// resonance read-out appears, because the cutoff is not touched.
TEST(SvfPlot, WheelMovesResonanceOnly)
{
    struct Case
    {
        const char* name;
        float deltaY;
        bool reversed, shift;
        float startResonance, resonance;
    };
    // Shift divides the step by four: 0.1 / 4 = 0.025, hence 0.525. A reversed wheel flips the
    // sign, so 0.1 lowers 0.5 to 0.4. The clamped case would reach 0.8 + 0.5 = 1.3 and stops at 1.
    const Case cases[] = {
        {"one step up", 0.1f, false, false, 50, 0.6f},      {"one step down", -0.1f, false, false, 50, 0.4f},
        {"reversed wheel", 0.1f, true, false, 50, 0.4f},    {"shift: a quarter", 0.1f, false, true, 50, 0.525f},
        {"a Linux notch", 0.195f, false, false, 0, 0.195f}, {"clamped", 0.5f, false, false, 80, 1.0f},
    };
    for (const auto& c : cases)
    {
        PadBench bench;
        bench.set(CUTOFF, 40);
        bench.set(RESONANCE, c.startResonance);
        HostParameterRecorder resonance(*bench.rig, RESONANCE);
        // The wheel call takes no modifiers, so shift goes in through JUCE's static current
        // modifiers. That state outlives the bench and must be cleared right after the event, or
        // later cases and tests would run with shift held.
        juce::ModifierKeys::currentModifiers =
            c.shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        bench.mouse->wheel(bench.pad(), PadBench::centre(), c.deltaY, c.reversed);
        juce::ModifierKeys::currentModifiers = {};

        EXPECT_NEAR(bench.normalized(RESONANCE), c.resonance, 1.0e-5f) << c.name;
        EXPECT_NEAR(bench.pad().getTargetY(), c.resonance, 1.0e-5f) << c.name;
        EXPECT_FLOAT_EQ(bench.normalized(CUTOFF), 0.4f) << c.name;
        // One short gesture around the one value.
        EXPECT_EQ(resonance.count(HostParameterRecorder::Event::begin), 1) << c.name;
        EXPECT_EQ(resonance.count(HostParameterRecorder::Event::end), 1) << c.name;
        EXPECT_EQ(resonance.valuesOutsideGestures(), 0) << c.name;
        EXPECT_TRUE(bench.pad().isYLabelShown()) << c.name;
        EXPECT_FALSE(bench.pad().isXLabelShown()) << c.name;
    }
}

// The read-out lies on top of the pad, so one wheel event over it could be handled by the label
// and again by the pad.
TEST(SvfPlot, WheelOverTheVisibleResonanceReadOutCountsOnce)
{
    PadBench bench;
    bench.set(RESONANCE, 50);
    bench.mouse->wheel(bench.pad(), PadBench::centre(), 0.1f);
    // The first wheel step is what brings the read-out up. If it were hidden, the second step
    // would not test the overlap at all, hence an assertion that stops the test.
    ASSERT_TRUE(bench.pad().getYLabel().getEditor().isVisible());
    const auto overLabel = bench.pad().getYLabel().getBounds().getCentre().toFloat();
    bench.mouse->wheel(bench.pad(), overLabel, 0.1f);
    // Two steps of 0.1 from 0.5 give 0.7. Counting the second one twice would give 0.8.
    EXPECT_NEAR(bench.normalized(RESONANCE), 0.7f, 1.0e-5f);
}

// The parameters jump to their defaults at once, while the drawn point glides there from where it
// was. The final checks show the defaults as 1 for the cutoff and 0 for the resonance on the
// normalised scale.
TEST(SvfPlot, DoubleClickResetsBothAndGlidesThere)
{
    PadBench bench;
    bench.set(CUTOFF, 20);
    bench.set(RESONANCE, 60);
    HostParameterRecorder cutoff(*bench.rig, CUTOFF), resonance(*bench.rig, RESONANCE);
    bench.mouse->doubleClick(bench.pad(), PadBench::centre());

    EXPECT_FLOAT_EQ(bench.rig->getParameterValue(CUTOFF), PARAMETER_SPECS[CUTOFF].defaultValue);
    EXPECT_FLOAT_EQ(bench.rig->getParameterValue(RESONANCE), PARAMETER_SPECS[RESONANCE].defaultValue);
    // The reset comes after the second release and still reaches the host inside a gesture.
    EXPECT_EQ(cutoff.valuesOutsideGestures(), 0);
    EXPECT_EQ(resonance.valuesOutsideGestures(), 0);

    ASSERT_TRUE(bench.pad().isAnimating());
    // No animation time has passed yet, so the drawing still stands at the old cutoff of 20.
    EXPECT_NEAR(bench.pad().getDrawnX(), 0.2f, 1.0e-5f);
    bench.animate(100.0);
    // The bounds only show that the glide is under way, well clear of both ends, and leave the
    // easing curve free to change.
    EXPECT_GT(bench.pad().getDrawnX(), 0.25f);
    EXPECT_LT(bench.pad().getDrawnX(), 0.99f);
    EXPECT_LT(bench.pad().getDrawnY(), 0.55f);
    EXPECT_GT(bench.pad().getDrawnY(), 0.01f);

    // A second reset while it runs changes the targets and lets the glide carry on.
    bench.set(CUTOFF, 10);
    bench.mouse->doubleClick(bench.pad(), PadBench::centre());
    EXPECT_TRUE(bench.pad().isAnimating());
    // The first glide has used 100 of its time, so 100 more must finish it. If the second reset
    // restarted the glide, it would still be animating here.
    bench.animate(100.0);
    EXPECT_FALSE(bench.pad().isAnimating());
    EXPECT_FLOAT_EQ(bench.pad().getDrawnX(), 1.0f);
    EXPECT_FLOAT_EQ(bench.pad().getDrawnY(), 0.0f);
}

// Releasing the first click moves the pointer to the peak, so the two clicks of a double-click can
// land far apart. The pad has to accept the second click at the returned position, but only within
// the double-click time.
TEST(SvfPlot, ADoubleClickAwayFromThePeakResetsWhenItsSecondClickLandsWhereThePointerReturned)
{
    for (const bool inTime : {true, false})
    {
        SCOPED_TRACE(inTime ? "within the double-click time" : "too late");
        PadBench bench;
        bench.set(CUTOFF, 20);
        bench.set(RESONANCE, 60);
        HostParameterRecorder cutoff(*bench.rig, CUTOFF);
        bench.mouse->click(bench.pad(), PadBench::centre());
        // The release put the pointer above the peak, far from the first click: the second click
        // lands there, as a person's does.
        const auto returned = bench.pad().getLocalPoint(nullptr, realPointer().toFloat());
        // With the cutoff at 20 the pointer returns to x = 47 + 150 * 0.2 = 77 at the same height,
        // 45 px from the centre at 122. The assertion keeps the clicks far enough apart for the
        // case to mean something.
        ASSERT_GT(returned.getDistanceFrom(PadBench::centre()), 20.0f);
        if (!inTime)
            bench.mouse->wait(juce::MouseEvent::getDoubleClickTimeout() + 1);
        bench.mouse->click(bench.pad(), returned);

        const float cutoffAfter = inTime ? PARAMETER_SPECS[CUTOFF].defaultValue : 20.0f;
        const float resonanceAfter = inTime ? PARAMETER_SPECS[RESONANCE].defaultValue : 60.0f;
        EXPECT_FLOAT_EQ(bench.rig->getParameterValue(CUTOFF), cutoffAfter);
        EXPECT_FLOAT_EQ(bench.rig->getParameterValue(RESONANCE), resonanceAfter);
        EXPECT_EQ(cutoff.valuesOutsideGestures(), 0);
        EXPECT_EQ(bench.pad().isAnimating(), inTime);
    }
}

// After a release the pointer's x follows the cutoff target, whatever x the drag ended at, while y
// stays where the button was let go.
TEST(SvfPlot, ReleaseReturnsThePointerAboveThePeak)
{
    struct Case
    {
        float startCutoff;
        int dx;
        float targetX;
    };
    // The peak runs from x = 47 at cutoff 0 to 197 at cutoff 1, centred on the pad's 244 px. The
    // last case combines a start and a drag: 0.2 + 40 * 0.005 = 0.4, so x = 47 + 60 = 107.
    const Case cases[] = {{0, 0, 0.0f}, {50, 0, 0.5f}, {100, 0, 1.0f}, {20, 40, 0.4f}};
    for (const auto& c : cases)
    {
        PadBench bench;
        bench.set(CUTOFF, c.startCutoff);
        auto p = PadBench::centre();
        bench.mouse->press(bench.pad(), p);
        bench.mouse->drag(bench.pad(), p += {static_cast<float>(c.dx), 0.0f});
        bench.mouse->release(bench.pad(), p);

        // Back at the height where it was let go, above the curve's peak.
        const auto expected = bench.toScreen({47.0f + 150.0f * c.targetX, p.y});
        EXPECT_EQ(realPointer(), expected) << c.startCutoff << " + " << c.dx;
        EXPECT_EQ(bench.pad().pointerReturnPosition(44), juce::Point<int>(juce::roundToInt(47 + 150 * c.targetX), 44));
    }
}

// A press shows both read-outs, and the release starts the timer that hides them.
TEST(SvfPlot, ReadOutsShowWhileWorkedAndHideWhenTheTimerFires)
{
    PadBench bench;
    EXPECT_FALSE(bench.pad().getXLabel().getEditor().isVisible());
    auto p = PadBench::centre();
    bench.mouse->press(bench.pad(), p);
    EXPECT_TRUE(bench.pad().isXLabelShown());
    EXPECT_TRUE(bench.pad().isYLabelShown());
    EXPECT_TRUE(bench.pad().getXLabel().getEditor().isVisible());
    EXPECT_TRUE(bench.pad().getYLabel().getEditor().isVisible());
    bench.mouse->drag(bench.pad(), p += {-10.0f, 0.0f});
    bench.mouse->release(bench.pad(), p);
    EXPECT_TRUE(bench.pad().isTimerRunning());
    EXPECT_EQ(bench.pad().getXLabel().getEditor().getText(), bench.rig->getParameterText(CUTOFF, 5));

    // Called directly, so the test need not wait for real time. The callback must also stop the
    // timer, or it would keep firing with nothing left to hide.
    bench.pad().timerCallback();
    EXPECT_FALSE(bench.pad().isXLabelShown());
    EXPECT_FALSE(bench.pad().getYLabel().getEditor().isVisible());
    EXPECT_FALSE(bench.pad().isTimerRunning());
}

// Both labels start at y = 64 and are 32 high, so they reach 96, four pixels below the pad's
// height of 92. The right one ends flush with the pad: 168 + 76 = 244.
TEST(SvfPlot, LabelsSitAtTheLowerCorners)
{
    PadBench bench;
    EXPECT_EQ(bench.pad().getBounds(), juce::Rectangle<int>(20, 20, 244, 92));
    EXPECT_EQ(bench.pad().getXLabel().getBounds(), juce::Rectangle<int>(0, 64, 76, 32));
    EXPECT_EQ(bench.pad().getYLabel().getBounds(), juce::Rectangle<int>(168, 64, 76, 32));
}

// The mix is not an axis of the pad but changes the curve, so it must repaint too. The last two
// cases guard against repainting on any notification that comes in.
TEST(SvfPlot, RepaintsForItsParametersAndTheFilterMixOnly)
{
    PadBench bench;
    auto& peer = bench.desktop->peer();
    struct Case
    {
        ParameterIndex index;
        float value;
        bool repaints;
    };
    const Case cases[] = {{CUTOFF, 30, true},
                          {RESONANCE, 30, true},
                          {MIX, 30, true},
                          {ParamIndex::MOD_LEVEL, 30, false},
                          {ParamIndex::ATK_SVF, 30, false}};
    // A fade still running repaints on every frame; let it end first.
    bench.animate(300.0);
    for (const auto& c : cases)
    {
        // Flushing notifications and repaints before the count is read keeps earlier work from
        // being credited to this case. The same two steps after the change make its own repaint
        // happen before the comparison.
        bench.settle();
        peer.performAnyPendingRepaintsNow();
        const int before = bench.control->paints;
        bench.set(c.index, c.value);
        bench.settle();
        peer.performAnyPendingRepaintsNow();
        // Only tests whether a paint happened, because several invalidations may be merged into
        // one paint.
        EXPECT_EQ(bench.control->paints > before, c.repaints) << PARAMETER_SPECS[c.index].name;
    }
    // Automation shows at once, without a glide, and reaches both read-outs.
    EXPECT_FALSE(bench.pad().isAnimating());
    EXPECT_FLOAT_EQ(bench.pad().getDrawnX(), 0.3f);
    EXPECT_EQ(bench.pad().getXLabel().getEditor().getText(), bench.rig->getParameterText(CUTOFF, 5));
    EXPECT_EQ(bench.pad().getYLabel().getEditor().getText(), bench.rig->getParameterText(RESONANCE, 5));
}

// Walks one pad through its colours in sequence: bright at rest, hover under the pointer, mid when
// inactive. Being inactive changes only the look, so a drag still edits the parameters.
TEST(SvfPlot, HoverAndInactiveFadesAndTheInactivePadStaysEditable)
{
    PadBench bench;
    auto& pad = bench.pad();
    EXPECT_EQ(pad.color, TambColor::bright);

    bench.mouse->move(pad, PadBench::centre());
    EXPECT_TRUE(pad.isHovered());
    // Two steps of 100 make the whole fade; the first must leave it part way.
    bench.animate(100.0);
    EXPECT_NE(pad.color, TambColor::hover);
    bench.animate(100.0);
    EXPECT_EQ(pad.color, TambColor::hover);
    EXPECT_EQ(pad.getColorValueText(), juce::String::toHexString(static_cast<int>(TambColor::hover.getARGB())));

    // Onto a label: the pad's exit starts a fade, the label keeps the pad hovered.
    bench.mouse->move(pad, pad.getXLabel().getBounds().getCentre().toFloat());
    EXPECT_TRUE(pad.isHovered());
    bench.animate(200.0);
    EXPECT_EQ(pad.color, TambColor::hover);

    bench.mouse->leave(pad);
    // Setting the field alone starts nothing, so the fade is started by hand here. The pointer
    // leaves first, so the colour depends on the inactive state without hover mixed in.
    pad.active = false;
    pad.hoverAnimation_.start();
    bench.animate(200.0);
    EXPECT_EQ(pad.color, TambColor::mid);
    // The label's text colour is checked only after settling, whereas the pad's own colour can be
    // read as soon as the fade ends.
    bench.settle();
    EXPECT_EQ(pad.getXLabel().getTextColor(), TambColor::mid);

    bench.set(CUTOFF, 50);
    bench.drag({{10, 0}});
    EXPECT_NEAR(bench.normalized(CUTOFF), 0.55f, 1.0e-5f);
}

// The pad holds its current colour in a field, so a new theme reaches it through refreshColors(),
// which sets the colour at once without a fade.
TEST(SvfPlot, ThemeChangeRecoloursThroughRefresh)
{
    // The theme colours are static and shared by all controls. The guard is declared before the
    // bench and therefore outlives it.
    ThemeColourGuard guard;
    PadBench bench;
    auto& pad = bench.pad();
    TambColor::bright = juce::Colour(0xff10e020);
    TambColor::mid = juce::Colour(0xff203040);
    pad.refreshColors();
    EXPECT_EQ(pad.color, juce::Colour(0xff10e020));
    EXPECT_EQ(pad.getColorValueText(), "ff10e020");
    bench.settle();
    EXPECT_EQ(pad.getXLabel().getTextColor(), juce::Colour(0xff10e020));
    EXPECT_EQ(pad.getYLabel().getTextColor(), juce::Colour(0xff10e020));

    // The drawing reads the theme when it paints: grid in Mid, curve in the pad's colour.
    bench.set(CUTOFF, 50);
    bench.set(RESONANCE, 0);
    bench.set(MIX, 0);
    // At scale 1 an image pixel equals a pad coordinate. Cutoff 50 puts the peak at x = 122, so x
    // = 50 lies well inside the pass band. The exact comparison needs pixels that the line covers
    // fully, since a blended edge would differ.
    const auto image = pad.createComponentSnapshot(pad.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(11, 30), juce::Colour(0xff203040));
    EXPECT_EQ(image.getPixelAt(50, 3), juce::Colour(0xff10e020)); // the pass band at height 3

    pad.active = false;
    pad.refreshColors();
    EXPECT_EQ(pad.color, juce::Colour(0xff203040));
    EXPECT_EQ(pad.getColorValueText(), "ff203040");
}

// Writes images to be looked at and compares nothing: six combinations of mix and resonance, then
// an active and an inactive pad during a drag.
TEST(SvfPlot, Screenshots)
{
    std::vector<std::pair<juce::String, juce::Image>> cells;
    for (const float mix : {0.0f, 50.0f, 100.0f})
    {
        for (const float resonance : {0.0f, 100.0f})
        {
            PadBench bench;
            bench.set(CUTOFF, 40);
            bench.set(RESONANCE, resonance);
            bench.set(MIX, mix);
            bench.settle();
            const auto name = "mix " + juce::String(mix / 100.0f) + " res " + juce::String(resonance / 100.0f);
            cells.emplace_back(name, snapshot(bench.host, "svfplot-" + name.replace(" ", "-") + ".png", 2.0f));
        }
    }
    for (const bool active : {true, false})
    {
        PadBench bench;
        bench.set(CUTOFF, 70);
        bench.set(RESONANCE, 60);
        bench.set(MIX, 25);
        bench.control->active = active;
        bench.control->refreshColors();
        bench.settle();
        // A drag shows the read-outs in the pad's colour.
        auto p = PadBench::centre();
        bench.mouse->press(bench.pad(), p);
        bench.mouse->drag(bench.pad(), p += {1.0f, 0.0f});
        bench.settle();
        // The snapshot is taken while the button is still held, which keeps both read-outs on
        // screen; the release follows afterwards.
        cells.emplace_back(active ? "active, dragged" : "inactive, dragged",
                           snapshot(bench.host, active ? "svfplot-active.png" : "svfplot-inactive.png", 2.0f));
        bench.mouse->release(bench.pad(), p);
    }
    writeContactSheet(cells, "svfplot-sheet.png", 2);
    SUCCEED();
}

// A typed value glides like a reset, unlike automation, which shows at once. Opening the editor
// shows only its own read-out, and the hide timer stays off until the entry is finished.
TEST(SvfPlot, TypedValueGlidesAndTheReadOutsHideHalfASecondLater)
{
    PadBench bench;
    bench.set(CUTOFF, 20);
    bench.settle();
    auto& label = bench.pad().getXLabel();
    bench.mouse->click(label, label.getLocalBounds().getCentre().toFloat());
    pumpMessages(5); // the keyboard focus arrives through the message loop
    EXPECT_TRUE(bench.pad().isXLabelShown());
    EXPECT_FALSE(bench.pad().isYLabelShown());
    EXPECT_TRUE(label.getEditor().isVisible());
    EXPECT_FALSE(bench.pad().isTimerRunning());

    typeKeys(bench.host, "80");
    pressKey(bench.host, juce::KeyPress::returnKey);
    pumpMessages(20); // the editor reports Return through the message loop
    EXPECT_FLOAT_EQ(bench.rig->getParameterValue(CUTOFF), 80.0f);
    ASSERT_TRUE(bench.pad().isAnimating());
    // The parameter is already at 80 while the drawing still stands at the old 0.2.
    EXPECT_NEAR(bench.pad().getDrawnX(), 0.2f, 1.0e-5f);
    EXPECT_TRUE(bench.pad().isTimerRunning());
    bench.animate(200.0);
    EXPECT_FALSE(bench.pad().isAnimating());
    EXPECT_FLOAT_EQ(bench.pad().getDrawnX(), 0.8f);
}
