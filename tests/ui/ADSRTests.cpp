/*
 * Checks the envelope control by driving it with a simulated mouse, a hand-moved animation clock
 * and typed keys, then comparing its parameters, labels, colours and drawn shape with computed
 * values. A bench sets four stage values and creates the control; settle lets pending
 * notifications reach it, and animate moves its glides and fades forward. A stage number from 0 to
 * 3 ties parameters, labels and recorders together, while decay and sustain share one handle, the
 * knee. The tests read a parameter straight after a mouse event, but step the clock before they
 * judge the end of a glide or fade.
 */
#include "ui/controls/ADSR.h"

#include "tests/ui/PadEnvTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace EnvelopeShape;

// What tells one envelope from another: its four parameters, its accent and whether a full release
// turns into the infinite shape. A bench keeps its own copy, so tests can pass the constants below
// by reference or pointer.
struct EnvelopeKind
{
    // Kept in the order attack, decay, sustain, release, because stage numbers index straight into
    // it. With two entries swapped, a drag on one stage would be checked against another stage's
    // parameter.
    std::array<unsigned char, 4> indices;
    TambColor::ACCENT_COLOR accent;
    bool infiniteRelease;
};
// The one kind with the infinite release switched on, so the tests of that shape have to use it.
// The other two serve as the counter-check that a release of 100 changes nothing there.
const EnvelopeKind OP2{
    {ParamIndex::ATK_MOD, ParamIndex::DEC_MOD, ParamIndex::SUS_MOD, ParamIndex::REL_MOD}, TambColor::ACCENT_TWO, true};
const EnvelopeKind OP1{
    {ParamIndex::ATK_CAR, ParamIndex::DEC_CAR, ParamIndex::SUS_CAR, ParamIndex::REL_CAR}, TambColor::BRIGHT, false};
const EnvelopeKind FILTER{
    {ParamIndex::ATK_SVF, ParamIndex::DEC_SVF, ParamIndex::SUS_SVF, ParamIndex::REL_SVF}, TambColor::MID, false};

// Attack 40, decay 50, sustain 50, release 20: attack 11..33, decay 37..80, sustain 82..158,
// release 160..178.6, so the hover zones are 3..34, 40..81, 85..159 and 163..257.
constexpr std::array<float, 4> MIDDLE_VALUES{40, 50, 50, 20};

// Adds access by stage to the general control bench, so the tests can speak of stages instead of
// parameter numbers. The constructor and setStages take plain values, while value gives a
// normalised one: a sustain of 50 reads back as 0.5.
struct EnvelopeBench : ControlBench<ADSR>
{
    explicit EnvelopeBench(const EnvelopeKind& k = OP2, std::array<float, 4> values = MIDDLE_VALUES)
        : ControlBench<ADSR>({296, 132}), kind(k)
    {
        // The parameters are set before the control exists, so it opens with these values in
        // place. Hover zones follow later changes only at a press or release, so a control created
        // first would still have the zones of the default values under the pointer.
        for (int stage = 0; stage < 4; ++stage)
            set(index(stage), values[static_cast<size_t>(stage)]);
        create(k.indices, k.accent, k.infiniteRelease);
    }

    ADSR& env() { return *control; }
    ParameterIndex index(int stage) const { return kind.indices[static_cast<size_t>(stage)]; }
    float value(int stage) const { return normalized(index(stage)); }
    // Changes a control that is already open and settles, so the drawn shape is current
    // afterwards. The hover zones still belong to the earlier values until the next press.
    void setStages(float a, float d, float s, float r)
    {
        set(index(ATTACK), a);
        set(index(DECAY), d);
        set(index(SUSTAIN), s);
        set(index(RELEASE), r);
        settle();
    }

    // Runs a whole gesture from a height of 30, with each move counted from the previous position:
    // {10, 10} and then {-4, -20} end 6 pixels right and 10 up. The release comes at the last
    // position and adds no movement. An empty list makes a plain click.
    void drag(float pressX, std::initializer_list<juce::Point<int>> moves, bool shift = false)
    {
        juce::Point<float> p{pressX, 30.0f};
        mouse->press(env(), p, shift ? PeerMouse::leftWithShift() : PeerMouse::left());
        for (const auto& m : moves)
            mouse->drag(env(), p += m.toFloat());
        mouse->release(env(), p);
    }

    EnvelopeKind kind;
};

} // namespace

// Pins the drag scale and the parameters a drag may touch. 200 pixels cover the whole range, so 20
// pixels take the attack from 0.4 to 0.5; with Shift it takes 5000, so 100 pixels add just 0.02.
// Sideways movement drives attack, decay and release, and upward movement raises the sustain.
TEST(ADSR, StageDragsMoveTheirParametersOnly)
{
    struct Case
    {
        const char* name;
        float pressX;
        std::vector<juce::Point<int>> moves;
        bool shift;
        // The stage the press should report. Decay and sustain stay distinct here although both
        // move the knee, since the zone under the pointer decides which one is named.
        int grabbed;
        float a, d, s, r; // normalised afterwards
    };
    // Each case starts from 0.4, 0.5, 0.5 and 0.2. The diagonal moves add up to 6 right and 10 up,
    // giving 0.5 + 6/200 = 0.53 and 0.5 + 10/200 = 0.55. The clamp cases ask for values outside
    // the range: 240 pixels on the release would make 1.4, and 160 down on the sustain would make
    // -0.3.
    const Case cases[] = {
        {"attack ignores vertical movement", 20, {{20, 30}, {0, -60}}, false, ATTACK, 0.5f, 0.5f, 0.5f, 0.2f},
        {"attack with shift", 20, {{50, 0}, {50, 0}}, true, ATTACK, 0.42f, 0.5f, 0.5f, 0.2f},
        {"knee across from the decay zone", 60, {{10, 0}}, false, DECAY, 0.4f, 0.55f, 0.5f, 0.2f},
        {"knee up from the sustain zone", 120, {{0, -10}}, false, SUSTAIN, 0.4f, 0.5f, 0.55f, 0.2f},
        {"knee diagonal", 60, {{10, 10}, {-4, -20}}, false, DECAY, 0.4f, 0.53f, 0.55f, 0.2f},
        {"release ignores vertical movement", 200, {{-20, -40}}, false, RELEASE, 0.4f, 0.5f, 0.5f, 0.1f},
        {"release clamped at the top", 200, {{120, 0}, {120, 0}}, false, RELEASE, 0.4f, 0.5f, 0.5f, 1.0f},
        {"attack clamped at 0", 20, {{-100, 0}}, false, ATTACK, 0.0f, 0.5f, 0.5f, 0.2f},
        {"sustain clamped at 0", 120, {{0, 80}, {0, 80}}, false, SUSTAIN, 0.4f, 0.5f, 0.0f, 0.2f},
        {"the gap after the attack grabs nothing", 36, {{30, -30}}, false, NO_STAGE, 0.4f, 0.5f, 0.5f, 0.2f},
        {"the left two pixels grab nothing", 1, {{30, 0}}, false, NO_STAGE, 0.4f, 0.5f, 0.5f, 0.2f},
    };
    for (const auto& c : cases)
    {
        EnvelopeBench bench;
        // One recorder per stage also shows that a drag opens no gesture on the parameters it
        // should leave alone. The recorders are declared after the bench, so they are destroyed
        // before the rig they were given.
        std::vector<std::unique_ptr<HostParameterRecorder>> recorders;
        for (int stage = 0; stage < 4; ++stage)
            recorders.push_back(std::make_unique<HostParameterRecorder>(*bench.rig, bench.index(stage)));

        juce::Point<float> p{c.pressX, 30.0f};
        // The gesture is written out here because the grabbed stage has to be read between the
        // press and the first move.
        bench.mouse->press(bench.env(), p, c.shift ? PeerMouse::leftWithShift() : PeerMouse::left());
        EXPECT_EQ(bench.env().getGrabbedStage(), c.grabbed) << c.name;
        for (const auto& m : c.moves)
            bench.mouse->drag(bench.env(), p += m.toFloat());
        bench.mouse->release(bench.env(), p);

        const float expected[] = {c.a, c.d, c.s, c.r};
        for (int stage = 0; stage < 4; ++stage)
        {
            EXPECT_NEAR(bench.value(stage), expected[stage], 1.0e-5f) << c.name << " stage " << stage;
            // Holding the knee opens a gesture on both decay and sustain, even when the drag
            // changes just one of them, as in the purely horizontal case. The comparison relies on
            // the stages being numbered in order, and on NO_STAGE lying outside 0 to 3.
            const bool moved = c.grabbed == stage ||
                               (c.grabbed >= DECAY && c.grabbed <= SUSTAIN && (stage == DECAY || stage == SUSTAIN));
            const auto& r = *recorders[static_cast<size_t>(stage)];
            EXPECT_EQ(r.count(HostParameterRecorder::Event::begin), moved ? 1 : 0) << c.name << " stage " << stage;
            EXPECT_EQ(r.count(HostParameterRecorder::Event::end), moved ? 1 : 0) << c.name << " stage " << stage;
            // Hosts use the begin and end marks to tell a user's touch from playback, so a value
            // sent outside them could be lost or overwritten while automation is being written.
            EXPECT_EQ(r.valuesOutsideGestures(), 0) << c.name << " stage " << stage;
        }
    }
}

// The press at x 100 lies in the sustain zone, 85 to 159, yet both parameters have to follow. One
// drag event of 6 right and 8 up gives 0.5 + 6/200 = 0.53 and 0.5 + 8/200 = 0.54, and each
// recorder must see exactly one value from it.
TEST(ADSR, TheKneeMovesDecayAndSustainInTheSameEvent)
{
    EnvelopeBench bench;
    HostParameterRecorder decay(*bench.rig, bench.index(DECAY)), sustain(*bench.rig, bench.index(SUSTAIN));
    juce::Point<float> p{100.0f, 30.0f};
    bench.mouse->press(bench.env(), p);
    bench.mouse->drag(bench.env(), p += {6.0f, -8.0f});
    EXPECT_NEAR(bench.value(DECAY), 0.53f, 1.0e-5f);
    EXPECT_NEAR(bench.value(SUSTAIN), 0.54f, 1.0e-5f);
    EXPECT_EQ(decay.count(HostParameterRecorder::Event::value), 1);
    EXPECT_EQ(sustain.count(HostParameterRecorder::Event::value), 1);
    // Both read-outs show while the knee is held, the others stay names.
    EXPECT_TRUE(bench.env().isLabelShown(DECAY));
    EXPECT_TRUE(bench.env().isLabelShown(SUSTAIN));
    EXPECT_FALSE(bench.env().isLabelShown(ATTACK));
    EXPECT_FALSE(bench.env().isLabelShown(RELEASE));
    // Compared with the parameter's current text, so a read-out that stayed at the value of the
    // press would fail.
    EXPECT_EQ(bench.env().getLabel(SUSTAIN).getEditor().getText(),
              bench.rig->getParameterText(bench.index(SUSTAIN), 4));
    bench.mouse->release(bench.env(), p);
    EXPECT_TRUE(bench.env().isTimerRunning());
    // Called by hand in place of waiting. The release starts the timer, and its firing turns the
    // read-outs back into names.
    bench.env().timerCallback();
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_FALSE(bench.env().getLabel(stage).getEditor().isVisible());
}

TEST(ADSR, APressGrabsTheStageUnderItWithZonesComputedThen)
{
    EnvelopeBench bench;
    // Hover the decay at x 60, then automation lengthens the attack over that spot. The zones
    // follow only at a press, which must then find the attack under the pointer.
    bench.mouse->move(bench.env(), {60.0f, 30.0f});
    ASSERT_EQ(bench.env().getHoveredStage(), DECAY);
    bench.set(bench.index(ATTACK), 100);
    bench.settle();
    // The drag starts from the automated value, so 20 pixels to the left give 1.0 - 20/200 = 0.9.
    // An unchanged decay shows that the old zone was not used. The grabbed stage is read after the
    // release, so the control has to keep it beyond the gesture.
    bench.drag(60.0f, {{-20, 0}});
    EXPECT_EQ(bench.env().getGrabbedStage(), ATTACK);
    EXPECT_NEAR(bench.value(ATTACK), 0.9f, 1.0e-5f);
    EXPECT_NEAR(bench.value(DECAY), 0.5f, 1.0e-5f);
}

// Four stages share three handles: decay and sustain both light the knee, which is handle 1. Each
// case runs the fade in and the fade out, and the two handles that are not hovered must stay at
// the bright colour throughout.
TEST(ADSR, HoverZonesPickTheHandleThatLightsUp)
{
    struct Case
    {
        float x;
        int stage;
        int handle;
    };
    const Case cases[] = {{20, ATTACK, 0}, {60, DECAY, 1}, {120, SUSTAIN, 1}, {200, RELEASE, 2}, {250, RELEASE, 2}};
    for (const auto& c : cases)
    {
        EnvelopeBench bench;
        bench.mouse->move(bench.env(), {c.x, 30.0f});
        EXPECT_EQ(bench.env().getHoveredStage(), c.stage) << c.x;
        // The colours are compared exactly, so the step has to cover the whole 200 ms fade.
        bench.animate(200.0);
        for (int h = 0; h < 3; ++h)
            EXPECT_EQ(bench.env().getHandleColor(h), h == c.handle ? TambColor::hover : TambColor::bright)
                << c.x << " handle " << h;
        EXPECT_EQ(bench.env().textColor, TambColor::hover) << c.x;

        bench.mouse->leave(bench.env());
        EXPECT_EQ(bench.env().getHoveredStage(), NO_STAGE);
        bench.animate(200.0);
        for (int h = 0; h < 3; ++h)
            EXPECT_EQ(bench.env().getHandleColor(h), TambColor::bright) << c.x << " handle " << h;
        EXPECT_EQ(bench.env().textColor, TambColor::bright);
    }

    // In the gaps the last stage stays lit.
    EnvelopeBench bench;
    // x 30 lies in the attack zone, 3 to 34, and 37 in the gap before the decay zone at 40; 83
    // lies in the gap between 81 and 85. Hovering keeps the last stage in such a gap, whereas a
    // press there grabs nothing.
    bench.mouse->move(bench.env(), {30.0f, 30.0f});
    bench.mouse->move(bench.env(), {37.0f, 30.0f});
    EXPECT_EQ(bench.env().getHoveredStage(), ATTACK);
    bench.mouse->move(bench.env(), {60.0f, 30.0f});
    bench.mouse->move(bench.env(), {83.0f, 30.0f});
    EXPECT_EQ(bench.env().getHoveredStage(), DECAY);
}

// The control moves the real pointer on release, and the simulated mouse does not track that, so
// the result is read from the desktop. The attack and release handles fix only x and keep the
// pointer's height, while the knee fixes both axes.
TEST(ADSR, ReleaseSnapsThePointerOntoTheGrabbedHandle)
{
    struct Case
    {
        const char* name;
        float pressX;
        juce::Point<int> move;
    };
    const Case cases[] = {{"attack", 20, {22, 10}}, {"knee", 120, {14, -24}}, {"release", 200, {-30, 5}}};
    for (const auto& c : cases)
    {
        EnvelopeBench bench;
        juce::Point<float> p{c.pressX, 30.0f};
        bench.mouse->press(bench.env(), p);
        bench.mouse->drag(bench.env(), p += c.move.toFloat());
        bench.mouse->release(bench.env(), p);

        // Rebuilt from the final parameter values, so the expected handle follows what the drag
        // produced. The knee case ends with decay 0.5 + 14/200 = 0.57 and sustain 0.5 + 24/200 =
        // 0.62.
        const auto shape =
            computePoints(bench.value(ATTACK), bench.value(DECAY), bench.value(SUSTAIN), bench.value(RELEASE), 0.0f);
        juce::Point<float> handle;
        if (juce::String(c.name) == "attack")
            handle = {shape.attackPeakX, p.y};
        else if (juce::String(c.name) == "knee")
            handle = {shape.kneeX, shape.sustainY};
        else
            handle = {shape.releaseEndX, p.y};
        const auto expected = bench.toScreen(handle);
        const auto pointer = realPointer();
        // The shape is computed in fractions while the pointer sits on whole pixels, so each axis
        // may be off by one.
        EXPECT_LE(std::abs(pointer.x - expected.x), 1) << c.name;
        EXPECT_LE(std::abs(pointer.y - expected.y), 1) << c.name;
    }
}

// A double click resets a handle rather than a single parameter: decay and sustain both return to
// their defaults, whichever half of the knee was hit. At x 1 nothing is grabbed, so no value may
// change and no glide may start.
TEST(ADSR, DoubleClickResetsTheGrabbedStageAndGlidesThoughThePointerMovedToTheHandleBetweenTheClicks)
{
    struct Case
    {
        const char* name;
        float x;
        std::array<bool, 4> reset;
    };
    const Case cases[] = {{"attack", 20, {true, false, false, false}},
                          {"knee by decay", 60, {false, true, true, false}},
                          {"knee by sustain", 120, {false, true, true, false}},
                          {"release", 200, {false, false, false, true}},
                          {"nothing", 1, {false, false, false, false}}};
    for (const auto& c : cases)
    {
        EnvelopeBench bench;
        // Taken before the clicks, because it serves twice: as the expected value of the untouched
        // stages and as the starting point of the glide.
        std::array<float, 4> before{};
        for (int stage = 0; stage < 4; ++stage)
            before[static_cast<size_t>(stage)] = bench.value(stage);
        std::vector<std::unique_ptr<HostParameterRecorder>> recorders;
        for (int stage = 0; stage < 4; ++stage)
            recorders.push_back(std::make_unique<HostParameterRecorder>(*bench.rig, bench.index(stage)));

        // The first release puts the pointer on the grabbed handle, and the second click lands
        // there, wherever the first one was.
        bench.mouse->click(bench.env(), {c.x, 30.0f});
        // A null source makes getLocalPoint convert from screen coordinates. Clicking at the old x
        // again would leave the pointer's jump out of the test.
        bench.mouse->click(bench.env(), bench.env().getLocalPoint(nullptr, realPointer().toFloat()));
        const bool any = c.reset[0] || c.reset[1] || c.reset[2] || c.reset[3];
        EXPECT_EQ(bench.env().isAnimating(), any) << c.name;
        for (int stage = 0; stage < 4; ++stage)
        {
            const auto i = static_cast<size_t>(stage);
            const float expected = c.reset[i] ? PARAMETER_SPECS[bench.index(stage)].range.convertTo0to1(
                                                    PARAMETER_SPECS[bench.index(stage)].defaultValue)
                                              : before[i];
            EXPECT_NEAR(bench.value(stage), expected, 1.0e-5f) << c.name << " stage " << stage;
            // The glide starts from the old shape.
            EXPECT_NEAR(bench.env().getDrawnValue(stage), any ? before[i] : expected, 1.0e-5f) << c.name;
            EXPECT_EQ(recorders[i]->valuesOutsideGestures(), 0) << c.name << " stage " << stage;
        }
        // Halfway through the 200 ms the drawn attack must have left 0.4 by more than 0.05, which
        // rules out a drawing that waits and jumps at the end. The second half has to bring every
        // stage onto its parameter.
        bench.animate(100.0);
        if (c.reset[0])
            EXPECT_LT(bench.env().getDrawnValue(ATTACK), before[0] - 0.05f) << c.name;
        bench.animate(100.0);
        EXPECT_FALSE(bench.env().isAnimating()) << c.name;
        for (int stage = 0; stage < 4; ++stage)
            EXPECT_NEAR(bench.env().getDrawnValue(stage), bench.value(stage), 1.0e-5f) << c.name;
    }
}

// Takes the release across the threshold in both directions and follows the phase, which is 0 for
// the normal shape and 1 for the infinite one.
TEST(ADSR, InfiniteReleaseShowsOnOp2OnlyAbove99PercentOver250ms)
{
    EnvelopeBench bench(OP2);
    bench.setStages(0, 25, 50, 50);
    ASSERT_FALSE(bench.env().isInfiniteShown());

    // 99 % is below the engine's threshold: no infinite shape.
    bench.set(bench.index(RELEASE), 99);
    bench.settle();
    EXPECT_FALSE(bench.env().isInfiniteShown());

    bench.set(bench.index(RELEASE), 100);
    bench.settle();
    EXPECT_TRUE(bench.env().isInfiniteShown());
    // A step of 0 lets no time pass, so the change must still be at its start. The steps after it
    // add up to exactly 250 ms: halfway at 125, unfinished at 225, complete at 250.
    bench.animate(0.0);
    EXPECT_FLOAT_EQ(bench.env().getInfinitePhase(), 0.0f);
    bench.animate(125.0);
    EXPECT_NEAR(bench.env().getInfinitePhase(), 0.5f, 0.1f);
    bench.animate(100.0);
    EXPECT_LT(bench.env().getInfinitePhase(), 1.0f);
    bench.animate(25.0);
    EXPECT_FLOAT_EQ(bench.env().getInfinitePhase(), 1.0f);

    // Back below: the release falls to the baseline again, also over 250 ms.
    bench.set(bench.index(RELEASE), 99);
    bench.settle();
    EXPECT_FALSE(bench.env().isInfiniteShown());
    // At 150 of 250 ms the shape is still on its way back, and the next 100 finish the return.
    bench.animate(150.0);
    EXPECT_GT(bench.env().getInfinitePhase(), 0.1f);
    bench.animate(100.0);
    EXPECT_FLOAT_EQ(bench.env().getInfinitePhase(), 0.0f);

    // A release of 100 on the other two kinds must leave the phase at 0, even after more than the
    // full 250 ms.
    for (const auto* kind : {&OP1, &FILTER})
    {
        EnvelopeBench other(*kind);
        other.set(other.index(RELEASE), 100);
        other.settle();
        other.animate(300.0);
        EXPECT_FALSE(other.env().isInfiniteShown());
        EXPECT_FLOAT_EQ(other.env().getInfinitePhase(), 0.0f);
    }
}

// Reaches the threshold with the mouse and without settling, so the change has to show during the
// drag itself. From 0.9, moves of 2, 16 and 2 pixels add 0.01, 0.08 and 0.01; rounding in that sum
// must not lift 0.99 over the limit.
TEST(ADSR, DraggingTheReleaseToTheTopShowsTheInfiniteShape)
{
    EnvelopeBench bench(OP2);
    bench.setStages(0, 25, 50, 90);
    juce::Point<float> p{240.0f, 30.0f};
    bench.mouse->press(bench.env(), p);
    bench.mouse->drag(bench.env(), p += {2.0f, 0.0f}); // 0.91
    EXPECT_FALSE(bench.env().isInfiniteShown());
    bench.mouse->drag(bench.env(), p += {16.0f, 0.0f}); // 0.99
    EXPECT_FALSE(bench.env().isInfiniteShown());
    bench.mouse->drag(bench.env(), p += {2.0f, 0.0f}); // 1
    EXPECT_TRUE(bench.env().isInfiniteShown());
    bench.mouse->release(bench.env(), p);
}

// Painting may happen at any time and any number of times, so a change started from there would
// depend on how often the window is redrawn.
TEST(ADSR, PaintNeverStartsTheInfiniteShape)
{
    EnvelopeBench bench(OP2);
    bench.set(bench.index(RELEASE), 100);
    // Drawn before the notification arrives: the drawing only reads.
    bench.env().createComponentSnapshot(bench.env().getLocalBounds());
    EXPECT_FALSE(bench.env().isInfiniteShown());
    bench.settle();
    EXPECT_TRUE(bench.env().isInfiniteShown());
}

// A control opened on a full release must show the finished shape without playing the transition.
// The clock is under manual control and never advanced here, so a phase of 1 cannot come from time
// passing.
TEST(ADSR, OpensWithTheInfiniteShapeInPlace)
{
    StateRig rig;
    ManualAnimationClock clock;
    rig->setParameterValue(ParamIndex::REL_MOD, 100);
    ADSR env(*rig, OP2.indices, OP2.accent, true);
    EXPECT_TRUE(env.isInfiniteShown());
    EXPECT_FLOAT_EQ(env.getInfinitePhase(), 1.0f);

    ADSR carrier(*rig, OP1.indices, OP1.accent, false);
    rig->setParameterValue(ParamIndex::REL_CAR, 100);
    ADSR carrierAt100(*rig, OP1.indices, OP1.accent, false);
    // Built while the release already stands at 100, and still finite because its flag is false.
    EXPECT_FALSE(carrierAt100.isInfiniteShown());
}

// Two animations overlap here. The shape change has had 100 of its 250 ms when the reset starts,
// so another 170 complete it while the 200 ms glide still has 30 to go. If the end of one also
// stopped the other, the attack would drop to 0 too early.
TEST(ADSR, TheInfiniteShapeChangeDoesNotCutAValueGlideShort)
{
    EnvelopeBench bench(OP2);
    bench.setStages(40, 25, 50, 50);
    bench.set(bench.index(RELEASE), 100);
    bench.settle();
    ASSERT_TRUE(bench.env().isInfiniteShown());
    bench.animate(100.0);

    // A reset of the attack glides for 200 ms; the shape change ends 150 ms into it.
    bench.mouse->doubleClick(bench.env(), {20.0f, 30.0f});
    ASSERT_TRUE(bench.env().isAnimating());
    bench.animate(170.0);
    EXPECT_FLOAT_EQ(bench.env().getInfinitePhase(), 1.0f);
    EXPECT_TRUE(bench.env().isAnimating());
    EXPECT_GT(bench.env().getDrawnValue(ATTACK), 0.0f);
    bench.animate(30.0);
    EXPECT_FALSE(bench.env().isAnimating());
    EXPECT_FLOAT_EQ(bench.env().getDrawnValue(ATTACK), 0.0f);
}

// The control keeps 20 pixels free on each side of the 296 by 132 host. The label boxes are
// mirrored about its middle: the first starts at 5 and the last ends at 183 + 68 = 251, 5 short of
// 256; the second starts at 61 and the third ends at 195, 61 short.
TEST(ADSR, LabelsSitUnderTheirStagesWithFourCharacters)
{
    EnvelopeBench bench;
    bench.setStages(100, 100, 100, 100);
    EXPECT_EQ(bench.env().getBounds(), juce::Rectangle<int>(20, 20, 256, 92));
    const int xs[] = {5, 61, 127, 183};
    const juce::Justification justifications[] = {juce::Justification::left, juce::Justification::centred,
                                                  juce::Justification::centred, juce::Justification::right};
    for (int stage = 0; stage < 4; ++stage)
    {
        auto& label = bench.env().getLabel(stage);
        EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(xs[stage], 65, 68, 32)) << stage;
        EXPECT_EQ(label.getEditor().getJustificationType().getFlags(), justifications[stage].getFlags()) << stage;
        EXPECT_EQ(label.getMaxLength(), 4) << stage;
        EXPECT_EQ(label.getEditor().getText(), bench.rig->getParameterText(bench.index(stage), 4)) << stage;
        EXPECT_LE(label.getEditor().getText().length(), 4) << stage;
    }
}

// A change from outside jumps to 0.7 without a glide, unlike a reset or a typed value, so the
// drawing does not trail behind automation that keeps moving.
TEST(ADSR, AutomationRedrawsAtOnceAndRefreshesOnlyThatLabel)
{
    EnvelopeBench bench;
    const auto zonesBefore = bench.env().getStageZones();
    const auto decayText = bench.env().getLabel(DECAY).getEditor().getText();
    bench.set(bench.index(ATTACK), 70);
    bench.settle();
    EXPECT_FALSE(bench.env().isAnimating());
    EXPECT_NEAR(bench.env().getDrawnValue(ATTACK), 0.7f, 1.0e-5f);
    EXPECT_EQ(bench.env().getLabel(ATTACK).getEditor().getText(), bench.rig->getParameterText(bench.index(ATTACK), 4));
    EXPECT_EQ(bench.env().getLabel(DECAY).getEditor().getText(), decayText);
    // Hover zones keep their extents until the next press or release.
    EXPECT_FLOAT_EQ(bench.env().getStageZones().end[ATTACK], zonesBefore.end[ATTACK]);
}

TEST(ADSR, InactiveDimsNamesLabelsAndHandlesAndStaysEditable)
{
    EnvelopeBench bench(FILTER);
    // Assigning the flag is followed by starting both fades by hand, and 200 ms bring them to
    // their end.
    bench.env().active = false;
    bench.env().hoverAnimation_.start();
    bench.env().handleAnimation_.start();
    bench.animate(200.0);
    EXPECT_EQ(bench.env().textColor, TambColor::mid);
    for (int h = 0; h < 3; ++h)
        EXPECT_EQ(bench.env().getHandleColor(h), TambColor::mid);
    // The label takes its colour through a notification, so it is read after settling.
    bench.settle();
    EXPECT_EQ(bench.env().getLabel(ATTACK).getTextColor(), TambColor::mid);

    // Hovering does not light anything while inactive.
    bench.mouse->move(bench.env(), {20.0f, 30.0f});
    bench.animate(200.0);
    EXPECT_EQ(bench.env().getHandleColor(0), TambColor::mid);
    EXPECT_EQ(bench.env().textColor, TambColor::mid);

    // Inactive changes the look alone: 20 pixels still move the attack from 0.4 to 0.5.
    bench.drag(20.0f, {{20, 0}});
    EXPECT_NEAR(bench.value(ATTACK), 0.5f, 1.0e-5f);
}

TEST(ADSR, ThemeChangeRecoloursThroughRefresh)
{
    // Declared outside the loop so that it outlives each bench. The assignments below overwrite
    // colours that the whole test program shares.
    ThemeColourGuard guard;
    for (const auto* kind : {&OP2, &OP1, &FILTER})
    {
        EnvelopeBench bench(*kind, {0, 0, 50, 0});
        // The colours all differ from one another, so a part that reads the wrong theme entry
        // cannot pass by chance.
        TambColor::accentOne = juce::Colour(0xff112233);
        TambColor::accentTwo = juce::Colour(0xff445566);
        TambColor::bright = juce::Colour(0xff778899);
        TambColor::mid = juce::Colour(0xffaabbcc);
        TambColor::dark = juce::Colour(0xff010203);
        // In the first round the control was built under the old colours. It has to show the new
        // ones without a clock step, so this is a jump and not a fade.
        bench.env().refreshColors();

        const juce::Colour fill = kind->accent == TambColor::ACCENT_TWO ? TambColor::accentTwo
                                  : kind->accent == TambColor::BRIGHT   ? TambColor::bright
                                                                        : TambColor::mid;
        EXPECT_EQ(bench.env().getFillColor(), fill);
        EXPECT_EQ(bench.env().textColor, TambColor::bright);
        EXPECT_EQ(bench.env().getColorValueText(), "ff778899");
        for (int h = 0; h < 3; ++h)
            EXPECT_EQ(bench.env().getHandleColor(h), TambColor::bright);
        bench.settle();
        EXPECT_EQ(bench.env().getLabel(RELEASE).getTextColor(), TambColor::bright);

        // Painted: the sustain area in the fill, the knee handle dark with its bright centre.
        const auto image = bench.env().createComponentSnapshot(bench.env().getLocalBounds(), true, 1.0f);
        // With a sustain of 0.5 the point at x 120, y 50 lies inside the filled area. The handle's
        // corner is rounded to whole pixels; 1 pixel in from the left is still the dark frame, and
        // 6 pixels in both ways is the bright centre.
        EXPECT_EQ(image.getPixelAt(120, 50), fill);
        const auto knee = handleCorners(computePoints(0, 0, 0.5f, 0, 0))[1].roundToInt();
        EXPECT_EQ(image.getPixelAt(knee.x + 1, knee.y + 6), TambColor::dark);
        EXPECT_EQ(image.getPixelAt(knee.x + 6, knee.y + 6), TambColor::bright);

        bench.env().active = false;
        bench.env().refreshColors();
        EXPECT_EQ(bench.env().textColor, TambColor::mid);
        EXPECT_EQ(bench.env().getHandleColor(1), TambColor::mid);
        EXPECT_EQ(bench.env().getColorValueText(), "ffaabbcc");
    }
}

// Renders the shapes for a person to look at and compares them with nothing, so a change of look
// does not fail here. The rows at release 99 and 100 put both sides of the infinite threshold next
// to each other.
TEST(ADSR, Screenshots)
{
    struct Shot
    {
        const char* name;
        const EnvelopeKind* kind;
        float a, d, s, r;
        bool hoverKnee;
    };
    const Shot shots[] = {
        {"op2-defaults", &OP2, 0, 25, 100, 50, false},           {"op1-defaults", &OP1, 0, 25, 100, 50, false},
        {"filter-defaults", &FILTER, 0, 25, 100, 50, false},     {"op1-a0-d0-s0-r0", &OP1, 0, 0, 0, 0, false},
        {"op1-all-100", &OP1, 100, 100, 100, 100, false},        {"op2-s50-release-99", &OP2, 30, 40, 50, 99, false},
        {"op2-s50-release-100", &OP2, 30, 40, 50, 100, false},   {"op1-s50-release-100", &OP1, 30, 40, 50, 100, false},
        {"op2-a0-d0-s0-release-100", &OP2, 0, 0, 0, 100, false}, {"op2-knee-hovered", &OP2, 30, 40, 60, 40, true},
    };
    std::vector<std::pair<juce::String, juce::Image>> cells;
    for (const auto& shot : shots)
    {
        EnvelopeBench bench(*shot.kind, {shot.a, shot.d, shot.s, shot.r});
        if (shot.hoverKnee)
        {
            bench.mouse->move(bench.env(), {80.0f, 30.0f});
            // Longer than the 200 ms fade, so the picture shows the final hover colour.
            bench.animate(300.0);
        }
        cells.emplace_back(shot.name, snapshot(bench.host, juce::String("adsr-") + shot.name + ".png", 2.0f));
    }
    writeContactSheet(cells, "adsr-sheet.png", 2);
    SUCCEED();
}

// The timer has to stand still during text entry, or the label could turn back into its name
// halfway through typing. Return ends the entry and starts the timer again.
TEST(ADSR, TypedValueGlidesTheWholeShape)
{
    EnvelopeBench bench;
    auto& label = bench.env().getLabel(SUSTAIN);
    bench.mouse->click(label, label.getLocalBounds().getCentre().toFloat());
    pumpMessages(5); // the keyboard focus arrives through the message loop
    EXPECT_TRUE(bench.env().isLabelShown(SUSTAIN));
    EXPECT_FALSE(bench.env().isLabelShown(DECAY));
    EXPECT_FALSE(bench.env().isTimerRunning());

    typeKeys(bench.host, "90");
    pressKey(bench.host, juce::KeyPress::returnKey);
    pumpMessages(20); // the editor reports Return through the message loop
    EXPECT_FLOAT_EQ(bench.rig->getParameterValue(bench.index(SUSTAIN)), 90.0f);
    ASSERT_TRUE(bench.env().isAnimating());
    // The parameter is already at 90 while the drawing still starts from 0.5, and it arrives at
    // 0.9 after 200 ms. The attack was not edited and must come out of the glide unchanged.
    EXPECT_NEAR(bench.env().getDrawnValue(SUSTAIN), 0.5f, 1.0e-5f);
    EXPECT_TRUE(bench.env().isTimerRunning());
    bench.animate(200.0);
    EXPECT_FALSE(bench.env().isAnimating());
    EXPECT_FLOAT_EQ(bench.env().getDrawnValue(SUSTAIN), 0.9f);
    EXPECT_NEAR(bench.env().getDrawnValue(ATTACK), 0.4f, 1.0e-5f);
}
