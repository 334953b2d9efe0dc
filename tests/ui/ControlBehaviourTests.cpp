/*
 * Puts a table of twelve dials and mini-dials through shared checks of drag scale, wheel steps,
 * resets, fades and text entry. A test usually builds a bench around one table row, drives the
 * control with the simulated mouse and the manual clock, then reads the parameter, the drawn
 * value, the colour and the events a host would receive. The bench hides which family it holds,
 * and the tests of the value label skip the mini-dials. Text checks pump the message loop first,
 * because focus and the results of keys arrive through it.
 */
#include "core/params/ThemeColours.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/controls/ControlAnimation.h"
#include "ui/controls/Dials.h"
#include "ui/controls/MiniDials.h"
#include "ui/controls/ParameterBinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Every control class of the dial families, with the parameter the editor binds it to.
struct Subject
{
    const char* name;
    // Both the number handed to the control and the position in PARAMETER_SPECS, from which the
    // bench takes the range and default it expects.
    ParameterIndex index;
    // A factory rather than a finished control, because each bench needs a new one tied to its own
    // state manager.
    std::function<std::unique_ptr<juce::Component>(StateManager&, ParameterIndex)> make;
    bool coarse; // 100 pixels for the whole range, Shift ignored
};

// For classes whose constructor needs nothing beyond these two arguments, so each instance fits
// the signature of make directly.
template <typename T> std::unique_ptr<juce::Component> dial(StateManager& s, ParameterIndex i)
{
    return std::make_unique<T>(s, i);
}

// Size and coarseness are template arguments because make passes on just a state manager and an
// index. The flag repeats the row's coarse field; if the two disagree, the drag test expects 100
// pixels for the range where the control uses 200, or the reverse.
template <typename T, int W, int H, bool Coarse>
std::unique_ptr<juce::Component> mini(StateManager& s, ParameterIndex i)
{
    return std::make_unique<T>(s, i, W, H, Coarse);
}

// Built on first use and kept until the program ends, which matters because a bench stores a
// reference to its row. A new row joins the shared tests by itself. Position 0 has to stay a dial,
// since two tests take it and use its dial pointer without a check.
const std::vector<Subject>& subjects()
{
    static const std::vector<Subject> all{
        {"ModLevel", 8, dial<ModLevel>, false},
        {"Feedback", 9, dial<Feedback>, false},
        {"SvfForm", 24, dial<SvfForm>, false},
        {"EnvDepth", 29, dial<EnvDepth>, false},
        {"VoiceCount", 2, mini<VoiceCount, 60, 22, true>, true},
        {"UnisonControl", 32, mini<UnisonControl, 24, 22, false>, false},
        {"GlideControl", 3, mini<GlideControl, 26, 22, false>, false},
        {"WidthControl", 33, [](StateManager& s, ParameterIndex i) { return std::make_unique<WidthControl>(s, i); },
         false},
        {"DistControl", 34, mini<DistControl, 28, 22, false>, false},
        {"MainVolume", 5, mini<MainVolume, 22, 22, false>, false},
        {"OpPhase (OP 2)", 11,
         [](StateManager& s, ParameterIndex i) { return std::make_unique<OpPhase>(s, i, TambColor::ACCENT_TWO); },
         true},
        {"OpPhase (OP 1)", 13,
         [](StateManager& s, ParameterIndex i) { return std::make_unique<OpPhase>(s, i, TambColor::BRIGHT); }, true},
    };
    return all;
}

// One control on a window low on the screen, so that long upward drags stay on the display.
struct Bench
{
    // The casts find the family and leave one of the two pointers set. A control of neither family
    // would reach mini->setPosition with a null pointer, so each row's class must derive from Dial
    // or MiniDial.
    explicit Bench(const Subject& s)
        : subject(s), control(s.make(*rig, s.index)), dial(dynamic_cast<Dial*>(control.get())),
          mini(dynamic_cast<MiniDial*>(control.get()))
    {
        host.addAndMakeVisible(*control);
        if (dial != nullptr)
            dial->setPosition(20, 20);
        else
            mini->setPosition(20, 20);
    }

    const ParameterSpec& spec() const { return PARAMETER_SPECS[subject.index]; }
    float normalized() { return spec().range.convertTo0to1(rig->getParameterValue(subject.index)); }
    void setNormalized(float v) { rig->setParameterValueNormalized(subject.index, v); }
    // The size of one step as a share of the range, or 0 for a continuous control, which the tests
    // use to tell the two apart. A range of 1 to 16 with interval 1 gives 1/15, about 0.067. The
    // division is right only for a range without skew.
    float step() const
    {
        const auto& r = spec().range;
        return r.interval > 0.0f ? r.interval / (r.end - r.start) : 0.0f;
    }
    // A legal value near the middle of the range.
    float middle() const
    {
        // Snapped so that whole steps from here land on legal values. In a range of 1 to 16 in
        // ones, 0.5 stands for 8.5, which snaps to 9 and comes back as 8/15, about 0.533.
        const auto& r = spec().range;
        return r.convertTo0to1(r.snapToLegalValue(r.convertFrom0to1(0.5f)));
    }
    // Where a press drags: above a dial's name band, the middle of a mini-dial.
    juce::Point<float> grab() const
    {
        // The dial's lower band takes clicks for text entry, so a point inside it would not drag.
        // The tests use heights of 78 and 80 when they want the band.
        return dial != nullptr ? juce::Point<float>(38.0f, 30.0f)
                               : juce::Point<float>(static_cast<float>(mini->width) / 2.0f,
                                                    static_cast<float>(mini->height) / 2.0f);
    }
    // This and the next methods forward to whichever family pointer is set, so the shared tests
    // need no branch of their own.
    juce::Colour color() const { return dial != nullptr ? dial->getColor() : mini->getColor(); }
    bool hovered() const { return dial != nullptr ? dial->isHovered() : mini->isHovered(); }
    bool animating() const { return dial != nullptr ? dial->isAnimating() : mini->isAnimating(); }
    float drawn() const { return dial != nullptr ? dial->drawnValue() : mini->drawnValue(); }
    void refreshColors()
    {
        if (dial != nullptr)
            dial->refreshColors();
        else
            mini->refreshColors();
    }

    // One press, a drag of dy pixels in steps of 10 (negative is upward), one release.
    void dragBy(float dy, juce::ModifierKeys buttons = PeerMouse::left())
    {
        const auto start = grab();
        mouse.press(*control, start, buttons);
        // Each position is worked out from the start and not added up, so rounding cannot build up
        // and the last one is the full dy. 95 pixels become 10 moves of 9.5. A dy of 0 gives no
        // moves, and the division in the loop is never reached.
        const int steps = static_cast<int>(std::ceil(std::abs(dy) / 10.0f));
        for (int i = 1; i <= steps; ++i)
            mouse.drag(*control,
                       start + juce::Point<float>(0.0f, dy * static_cast<float>(i) / static_cast<float>(steps)));
        mouse.release(*control, start + juce::Point<float>(0.0f, dy));
    }

    static juce::MouseInputSource pointer() { return juce::Desktop::getInstance().getMainMouseSource(); }

    // The order of these members is part of the setup: the rig must exist before the control made
    // from it, and the control before the two pointers cast from it. Destruction runs backwards,
    // so the recorder, mouse and window go first, then the control, while its host, rig and clock
    // still exist.
    const Subject& subject;
    ManualAnimationClock clock;
    StateRig rig;
    ControlHost host;
    std::unique_ptr<juce::Component> control;
    Dial* dial;
    MiniDial* mini;
    // With the window at y 700, a press on a dial lands at 700 + 20 + 30 = 750, which leaves room
    // above it for the 500-pixel drags of the Shift test.
    OnDesktop desktop{host, {800, 700, 160, 140}};
    PeerMouse mouse{host};
    HostParameterRecorder host_{*rig, subject.index};
};

float tolerance(const Bench& b)
{
    // A stepped control goes to the nearest legal value, which can lie half a step away from the
    // exact target; a continuous one only needs room for rounding. With a step of 1/15 the result
    // is about 0.033.
    return b.step() > 0.0f ? b.step() * 0.5f + 1e-4f : 1e-4f;
}
} // namespace

TEST(DialFamilies, DragCoversTheRangeInTheStatedPixelsAndClampsAtBothEnds)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        const float pixels = s.coarse ? 100.0f : 200.0f;

        b.setNormalized(0.0f);
        b.dragBy(-pixels / 2.0f);
        EXPECT_NEAR(b.normalized(), 0.5f, tolerance(b));
        b.setNormalized(0.0f);
        b.dragBy(-pixels);
        EXPECT_NEAR(b.normalized(), 1.0f, 1e-4f);

        // Past the top the value holds; moving back changes it at once.
        const auto start = b.grab();
        // The press starts at 1, so the first move asks for more than the range holds and that
        // excess is dropped. At 200 pixels for the range, going back from -100 to -50 then gives
        // 0.75 at once; had the excess been stored, the value would still stand at 1. The lower
        // end is tested in the same way.
        b.mouse.press(*b.control, start);
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -100.0f));
        EXPECT_NEAR(b.normalized(), 1.0f, 1e-4f);
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -100.0f + pixels * 0.25f));
        EXPECT_NEAR(b.normalized(), 0.75f, tolerance(b));
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, pixels * 1.5f));
        EXPECT_NEAR(b.normalized(), 0.0f, 1e-4f);
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, pixels * 1.5f - pixels * 0.25f));
        EXPECT_NEAR(b.normalized(), 0.25f, tolerance(b));
        b.mouse.release(*b.control, start);

        // Shift: 5000 pixels for the range, or no change of scale for the coarse controls.
        b.setNormalized(0.0f);
        // 200 of 5000 pixels make 0.04. A coarse control ignores Shift, so the same drag is twice
        // its whole range and clamps at 1.
        b.dragBy(-200.0f, PeerMouse::leftWithShift());
        EXPECT_NEAR(b.normalized(), s.coarse ? 1.0f : 0.04f, tolerance(b));
        if (!s.coarse)
        {
            b.setNormalized(0.0f);
            // Nine drags of 500 pixels make 4500 of 5000, which is 0.9, and the tenth completes
            // the range. The distance is split because a single drag of that length would leave
            // the display. The tolerance is wider here, as the value is the sum of many small
            // moves.
            for (int i = 0; i < 9; ++i)
                b.dragBy(-500.0f, PeerMouse::leftWithShift());
            EXPECT_NEAR(b.normalized(), 0.9f, 1e-3f);
            b.dragBy(-500.0f, PeerMouse::leftWithShift());
            EXPECT_NEAR(b.normalized(), 1.0f, 1e-4f);
        }

        // Shift pressed during a drag takes effect from the next event on.
        b.setNormalized(0.0f);
        b.mouse.press(*b.control, start);
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -20.0f));
        // This sends no event itself. The first 20 pixels have counted as 0.1 and the next 20 add
        // 20/5000 = 0.004, making 0.104. Rescaling the whole drag would give 0.008 instead. A
        // coarse control simply sees 40 of 100 pixels.
        b.mouse.hold(PeerMouse::leftWithShift());
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -40.0f));
        b.mouse.release(*b.control, start + juce::Point<float>(0.0f, -40.0f));
        EXPECT_NEAR(b.normalized(), s.coarse ? 0.4f : 0.1f + 20.0f / 5000.0f, tolerance(b));
    }
}

TEST(DialFamilies, EachPressIsOneGestureThePointerHidesAndComesBackWhereThePressBegan)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        b.setNormalized(0.0f);
        // Cleared after the starting value is set, so the counts below belong to the drag alone.
        b.host_.clear();

        const auto start = b.grab();
        b.mouse.press(*b.control, start);
        // In this JUCE mode a drag can go on past the edge of the screen while the pointer is
        // hidden. It has to end with the release, or the user would be left without a normal
        // pointer.
        EXPECT_TRUE(Bench::pointer().isUnboundedMouseMovementEnabled());
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -30.0f));
        b.mouse.drag(*b.control, start + juce::Point<float>(0.0f, -60.0f));
        EXPECT_TRUE(Bench::pointer().isUnboundedMouseMovementEnabled());
        // The release lies 7 pixels to the side of the press and 60 above it, so a pointer left
        // where the button came up fails the position check below. Its height equals that of the
        // last drag, so no third value is sent.
        b.mouse.release(*b.control, start + juce::Point<float>(7.0f, -60.0f));
        EXPECT_FALSE(Bench::pointer().isUnboundedMouseMovementEnabled());

        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::begin), 1);
        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::end), 1);
        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::value), 2);
        EXPECT_EQ(b.host_.valuesOutsideGestures(), 0);
        ASSERT_FALSE(b.host_.events.empty());
        EXPECT_EQ(b.host_.events.front().kind, HostParameterRecorder::Event::begin);
        EXPECT_EQ(b.host_.events.back().kind, HostParameterRecorder::Event::end);

        const auto pressedAt = b.control->localPointToGlobal(start).roundToInt();
        EXPECT_EQ(juce::Desktop::getMousePosition(), pressedAt);
    }
}

TEST(DialFamilies, WheelStepsAreShortGesturesAndSteppedControlsMoveOneStepPerNotchOfTravel)
{
    constexpr float notch = WheelNotches::notch;
    // One movement of the wheel, made of one or more deltas, with the whole steps it should
    // produce and their direction.
    struct Turn
    {
        const char* name;
        std::vector<float> deltas;
        bool reversed;
        int steps;
    };
    // Run in order on one control: the wheel's leftover travel carries over from turn to turn.
    const std::vector<Turn> turns{
        {"one notch", {notch}, false, 1},
        {"twelve small deltas make one notch", std::vector<float>(12, notch / 12.0f), false, 1},
        {"a reversed wheel", {notch}, true, -1},
        {"three notches in one delta", {3.0f * notch}, false, 3},
        {"half a notch", std::vector<float>(6, notch / 12.0f), false, 0},
    };

    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        const auto at = b.grab();
        const float mid = b.middle();
        b.host_.clear();

        // Stepped controls collect travel until a full notch is reached. Continuous ones take each
        // delta straight as a share of the range, so 0.1 adds 0.1 and a reversed wheel takes it
        // back.
        if (b.step() > 0.0f)
        {
            // The earlier turns each use up whole notches and leave nothing over. The half notch
            // has to stay last, because its remainder would shift the result of any turn placed
            // after it.
            for (const auto& turn : turns)
            {
                SCOPED_TRACE(turn.name);
                b.setNormalized(mid);
                b.host_.clear();
                for (const float delta : turn.deltas)
                    b.mouse.wheel(*b.control, at, delta, turn.reversed);
                EXPECT_NEAR(b.normalized(), mid + static_cast<float>(turn.steps) * b.step(), 1e-4f);
                // Each change is one short gesture with one on-grid value.
                const int changes = turn.steps == 0 ? 0 : 1;
                // Three notches in one delta still count as a single change: the value jumps three
                // steps within one gesture. In the turn of twelve small deltas, the first eleven
                // send nothing.
                EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::begin), changes);
                EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::end), changes);
                EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::value), changes);
                EXPECT_EQ(b.host_.valuesOutsideGestures(), 0);
            }
        }
        else
        {
            b.setNormalized(mid);
            b.host_.clear();
            b.mouse.wheel(*b.control, at, 0.1f);
            EXPECT_NEAR(b.normalized(), mid + 0.1f, 1e-4f);
            b.mouse.wheel(*b.control, at, 0.1f, true);
            EXPECT_NEAR(b.normalized(), mid, 1e-4f);
            // PeerMouse::wheel does not set the modifiers, unlike the button and move calls, so
            // Shift is set globally and cleared right after. It cuts the delta to a quarter: 0.1
            // becomes 0.025.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
            b.mouse.wheel(*b.control, at, 0.1f);
            juce::ModifierKeys::currentModifiers = {};
            EXPECT_NEAR(b.normalized(), mid + 0.025f, 1e-4f);
            EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::begin), 3);
            EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::end), 3);
            EXPECT_EQ(b.host_.valuesOutsideGestures(), 0);
        }

        // Clamped at both ends, where a step sends nothing at all.
        b.setNormalized(1.0f);
        b.host_.clear();
        b.mouse.wheel(*b.control, at, notch);
        EXPECT_FLOAT_EQ(b.normalized(), 1.0f);
        b.setNormalized(0.0f);
        b.host_.clear();
        // At the lower end not even an empty begin and end pair may appear, since a host could
        // take that for a touch.
        b.mouse.wheel(*b.control, at, -notch);
        EXPECT_FLOAT_EQ(b.normalized(), 0.0f);
        EXPECT_TRUE(b.host_.events.empty());
    }
}

TEST(DialFamilies, DoubleClickResetsToTheDefaultInsideItsOwnGestureAndAnimates)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        const float defaultNormalized = b.spec().range.convertTo0to1(b.spec().defaultValue);
        // Picks the end that is further from the default, at least half the range away, so the
        // glide is long enough for the check at its middle.
        const float other = defaultNormalized > 0.5f ? 0.0f : 1.0f;
        b.setNormalized(other);
        b.host_.clear();

        b.mouse.doubleClick(*b.control, b.grab());
        EXPECT_NEAR(b.normalized(), defaultNormalized, 1e-5f);
        // Two presses and the reset: three gestures, and the reset's value lies inside the last.
        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::begin), 3);
        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::end), 3);
        EXPECT_EQ(b.host_.valuesOutsideGestures(), 0);
        ASSERT_GE(b.host_.events.size(), 3u);
        // Counting from the end passes over the gestures of the two presses, which hold no value
        // because the mouse does not move.
        const auto n = b.host_.events.size();
        EXPECT_EQ(b.host_.events[n - 3].kind, HostParameterRecorder::Event::begin);
        EXPECT_EQ(b.host_.events[n - 2].kind, HostParameterRecorder::Event::value);
        EXPECT_EQ(b.host_.events[n - 1].kind, HostParameterRecorder::Event::end);

        // The drawing moves from the old value to the default over 200 ms.
        EXPECT_TRUE(b.animating());
        // The step of 0 lets no time pass. 100 ms then reach the middle of the glide, where the
        // drawing must be clear of both ends, and 150 more go past its end at 200.
        b.clock.advance(0.0);
        b.clock.advance(100.0);
        EXPECT_GT(std::abs(b.drawn() - other), 0.05f);
        EXPECT_GT(std::abs(b.drawn() - defaultNormalized), 0.05f);
        b.clock.advance(150.0);
        EXPECT_FALSE(b.animating());
        EXPECT_NEAR(b.drawn(), defaultNormalized, 1e-5f);

        // Already at the default: still animates (drawing no change), no value is sent.
        b.host_.clear();
        b.mouse.doubleClick(*b.control, b.grab());
        EXPECT_TRUE(b.animating());
        EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::value), 0);
        b.clock.advance(0.0);
        b.clock.advance(250.0);
        EXPECT_FALSE(b.animating());
    }
}

TEST(DialFamilies, HoverFadesTheColourAndActiveOffHoldsDialsAtMid)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        EXPECT_EQ(b.color(), TambColor::bright);
        b.mouse.move(*b.control, b.grab());
        EXPECT_TRUE(b.hovered());
        b.clock.advance(0.0);
        // Partway through, the colour only has to differ from Bright. After 220 ms in all the fade
        // is over and Hover is required exactly.
        b.clock.advance(100.0);
        EXPECT_NE(b.color(), TambColor::bright);
        b.clock.advance(120.0);
        EXPECT_EQ(b.color(), TambColor::hover);
        // A dial also holds its colour as text in a value object, and that copy has to agree with
        // the colour itself.
        if (b.dial != nullptr)
            EXPECT_EQ(b.dial->getColorValue().toString(), ControlAnimation::colourText(TambColor::hover));

        // A theme refresh jumps to Bright even while hovered.
        b.refreshColors();
        EXPECT_EQ(b.color(), TambColor::bright);

        // This aims at a point 1000 pixels above and to the left of the host, so the exit reaches
        // the control through JUCE's own routing.
        b.mouse.leave(b.host);
        EXPECT_FALSE(b.hovered());
        b.clock.advance(0.0);
        b.clock.advance(250.0);
        EXPECT_EQ(b.color(), TambColor::bright);

        if (b.dial != nullptr)
        {
            // The fade is started by hand after the flag is assigned. From then on the flag must
            // win over hovering, so the fade begun by the mouse below has to end on Mid as well.
            b.dial->active = false;
            b.dial->startColorFade();
            b.clock.advance(0.0);
            b.clock.advance(250.0);
            EXPECT_EQ(b.color(), TambColor::mid);
            b.mouse.move(*b.control, b.grab());
            b.clock.advance(0.0);
            b.clock.advance(250.0);
            EXPECT_EQ(b.color(), TambColor::mid);
            b.dial->refreshColors();
            EXPECT_EQ(b.dial->getColorValue().toString(), ControlAnimation::colourText(TambColor::mid));
        }
    }
}

TEST(Dial, TheValueShowsWhileWorkedAndTheNameReturnsWhenTheTimerFires)
{
    for (const auto& s : subjects())
    {
        Bench b(s);
        // The family is known only after the control is built and cast, so the bench has to come
        // before this test.
        if (b.dial == nullptr)
            continue;
        SCOPED_TRACE(s.name);
        auto& d = *b.dial;
        auto& editor = d.getLabel().getEditor();
        EXPECT_FALSE(d.isLabelShown());
        EXPECT_FALSE(editor.isVisible());

        const auto start = b.grab();
        b.mouse.press(d, start);
        EXPECT_TRUE(d.isLabelShown());
        EXPECT_TRUE(editor.isVisible());
        // During a drag the editor is a display only. Typing becomes possible after a click in the
        // name band.
        EXPECT_TRUE(editor.isReadOnly());
        EXPECT_FALSE(d.isTimerRunning());
        b.mouse.drag(d, start + juce::Point<float>(0.0f, -20.0f));
        EXPECT_EQ(editor.getText(), b.rig->getParameterText(s.index, 5));
        b.mouse.release(d, start);
        EXPECT_TRUE(d.isLabelShown());
        EXPECT_TRUE(d.isTimerRunning());
        EXPECT_EQ(d.getTimerInterval(), 500);
        // Called by hand in place of waiting 500 ms. A JUCE timer repeats until it is stopped, so
        // the callback has to stop it as well as hide the value.
        d.timerCallback();
        EXPECT_FALSE(d.isLabelShown());
        EXPECT_FALSE(editor.isVisible());
        EXPECT_FALSE(d.isTimerRunning());

        // A wheel step shows the value and starts the timer.
        b.mouse.wheel(d, start, 0.05f);
        EXPECT_TRUE(d.isLabelShown());
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(d.getTimerInterval(), 500);
        d.timerCallback();

        // A timer left from an earlier release does not hide the value while the button is held.
        b.mouse.click(d, start);
        EXPECT_TRUE(d.isTimerRunning());
        // A press has to cancel the countdown, not just show the value again, or the name would
        // return in the middle of a long hold.
        b.mouse.press(d, start);
        EXPECT_FALSE(d.isTimerRunning());
        b.mouse.release(d, start);
        d.timerCallback();

        // Text entry stops the timer; its end starts it again.
        const juce::Point<float> band(38.0f, 78.0f);
        // The click gives the editor the keyboard focus through the message loop, so the loop must
        // run before the editing state is read. The end of the entry after Escape arrives the same
        // way.
        b.mouse.click(d, band);
        pumpMessages(5);
        EXPECT_TRUE(d.getLabel().isEditing());
        EXPECT_TRUE(d.isLabelShown());
        EXPECT_FALSE(d.isTimerRunning());
        pressKey(b.host, juce::KeyPress::escapeKey);
        pumpMessages(20);
        EXPECT_TRUE(d.isTimerRunning());
        EXPECT_EQ(d.getTimerInterval(), 500);
    }
}

TEST(Dial, WheelOverTheVisibleValueEditorCountsOnce)
{
    // Both wheel steps fall on the same spot, but different components receive them. If the editor
    // and the dial each handled the second one, the result would be 0.8 and not 0.7.
    Bench b(subjects()[0]);
    auto& d = *b.dial;
    b.setNormalized(0.5f);
    const juce::Point<float> band(38.0f, 78.0f);
    b.mouse.wheel(d, band, 0.1f); // the band shows the name: the label passes the step up
    EXPECT_NEAR(b.normalized(), 0.6f, 1e-4f);
    ASSERT_TRUE(d.getLabel().getEditor().isVisible());
    b.mouse.wheel(d, band, 0.1f); // now over the editor
    EXPECT_NEAR(b.normalized(), 0.7f, 1e-4f);
}

TEST(Dial, TypedValuesApplyThroughTheBandAndAnimateFromTheOldValue)
{
    struct Case
    {
        const char* typed;
        int key;
        float plain; // expected plain value; the dial starts at 25
    };
    // Reading stops at the first character that cannot belong to a number, so 1.2.3 gives 1.2 and
    // 8x gives 8, while a lone minus counts as 0. Numbers that are too large end at 100, and
    // Escape keeps the 25 from before.
    const Case cases[] = {
        {"50", juce::KeyPress::returnKey, 50.0f},     {"50", juce::KeyPress::escapeKey, 25.0f},
        {"1.2.3", juce::KeyPress::returnKey, 1.2f},   {"-", juce::KeyPress::returnKey, 0.0f},
        {"99999", juce::KeyPress::returnKey, 100.0f}, {"123456", juce::KeyPress::returnKey, 100.0f},
        {"8x", juce::KeyPress::returnKey, 8.0f},
    };
    for (const auto& s : subjects())
    {
        for (const auto& c : cases)
        {
            Bench b(s);
            // Leaves the loop over the cases, since each of them would meet the same mini-dial
            // again.
            if (b.dial == nullptr)
                break;
            SCOPED_TRACE(juce::String(s.name) + " " + c.typed);
            auto& d = *b.dial;
            // Delivered before the click, so the drawing already stands at 0.25, where the glide
            // has to begin. The cases take the dials to run from 0 to 100, both for the clamp and
            // for the division by 100 below; a dial with another range would need its own cases.
            b.rig->setParameterValue(s.index, 25.0f);
            deliverNotifications();
            b.mouse.click(d, {38.0f, 78.0f});
            pumpMessages(5);
            typeKeys(b.host, c.typed);
            pressKey(b.host, c.key);
            pumpMessages(20);
            EXPECT_NEAR(b.rig->getParameterValue(s.index), c.plain, 1e-4f);
            EXPECT_FALSE(d.getLabel().isEditing());
            if (c.key == juce::KeyPress::returnKey)
            {
                EXPECT_TRUE(d.isAnimating());
                b.clock.advance(0.0);
                EXPECT_NEAR(d.drawnValue(), 0.25f, 1e-4f);
                b.clock.advance(250.0);
                EXPECT_FALSE(d.isAnimating());
                EXPECT_NEAR(d.drawnValue(), c.plain / 100.0f, 1e-4f);
            }
            // A press on the dial abandons a new entry without applying it.
            b.mouse.click(d, {38.0f, 78.0f});
            pumpMessages(5);
            typeKeys(b.host, "77");
            // The parameter would read 77 if losing the focus applied the text.
            b.mouse.click(d, b.grab());
            pumpMessages(20);
            EXPECT_NEAR(b.rig->getParameterValue(s.index), c.plain, 1e-4f);
            EXPECT_FALSE(d.getLabel().isEditing());
        }
    }
}

TEST(DialFamilies, NotificationsRepaintAndRefreshTheValueText)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        Bench b(s);
        // Set from outside and not with the mouse. The drawing has to stand at 1 without any clock
        // step, so such a change must not glide.
        b.setNormalized(1.0f);
        deliverNotifications();
        EXPECT_NEAR(b.drawn(), 1.0f, 1e-5f);
        if (b.dial != nullptr)
            EXPECT_EQ(b.dial->getLabel().getEditor().getText(), b.rig->getParameterText(s.index, 5));
    }
}

TEST(VoiceCount, ShowsEveryVoiceNumberFromOneToSixteen)
{
    // Each number goes to the normalised form and back. The way back has to round, because a float
    // can return slightly below the whole number, and cutting it off would show one voice too few.
    const auto& range = PARAMETER_SPECS[2].range;
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(VoiceCount::voicesFor(range.convertTo0to1(static_cast<float>(n))), n);
}

TEST(DialFamilies, DestroyingAControlWhileItsColourNotificationIsPendingIsClean)
{
    for (const auto& s : subjects())
    {
        SCOPED_TRACE(s.name);
        // Held by pointer so that the test can destroy the whole bench, clock and window included,
        // while the message is still queued.
        auto b = std::make_unique<Bench>(s);
        b->mouse.move(*b->control, b->grab());
        b->clock.advance(0.0);
        b->clock.advance(50.0); // a colour change is now queued for the label
        b.reset();
        // The queue runs after the control is gone, so a notification that still referred to it
        // would touch freed memory here.
        pumpMessages(10);
    }
}

TEST(Dial, TheNameBandSetsAndClearsHoveredWithoutAFadeOfItsOwn)
{
    Bench b(subjects()[0]);
    auto& d = *b.dial;
    const juce::Point<float> band(38.0f, 80.0f);

    // From the dial into the band: the dial's exit restarts the fade, the band's enter sets the
    // flag again before the next frame, so the colour ends on Hover.
    b.mouse.move(d, b.grab());
    b.clock.advance(0.0);
    b.clock.advance(250.0);
    ASSERT_EQ(d.getColor(), TambColor::hover);
    // Only one fade runs for this move although two areas take part, and its target is read from
    // the flag when the frame comes, not when the pointer left the dial.
    b.mouse.move(d, band);
    EXPECT_TRUE(d.isHovered());
    b.clock.advance(0.0);
    b.clock.advance(250.0);
    EXPECT_EQ(d.getColor(), TambColor::hover);

    // Leaving through the band clears the flag but starts no fade.
    b.mouse.leave(b.host);
    EXPECT_FALSE(d.isHovered());
    b.clock.advance(0.0);
    b.clock.advance(250.0);
    EXPECT_EQ(d.getColor(), TambColor::hover);

    // Presses and double clicks in the band edit text, never the value.
    b.setNormalized(0.3f);
    // On the dial's body the same double click would open three gestures and reset the value. Here
    // no gesture may begin at all.
    b.mouse.doubleClick(d, band);
    pumpMessages(5);
    EXPECT_NEAR(b.normalized(), 0.3f, 1e-5f);
    EXPECT_EQ(b.host_.count(HostParameterRecorder::Event::begin), 0);
}
