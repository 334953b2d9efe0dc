#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/ControlTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThemeTestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/EnvelopeShape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Everything the window sends the host, whatever the control and however it is used, keeps to
// the gesture rules that VST3 and CLAP hosts rely on (HostParameterRecorder::brokenGestureRules).
namespace
{
using Point = juce::Point<float>;
using Find = juce::Component& (*)(PluginEditor&);
using PressPoint = std::function<Point(juce::Component&)>;

// One control of the window: how to find it, where a press grabs it, what it edits.
struct ControlEntry
{
    std::string name;
    Find find;
    PressPoint press;
    std::vector<ParameterIndex> drives;
    std::vector<Point> valueBands; // where a click opens the number entry; none without one
    bool pressOnly = false;        // acts on the press alone
};

template <auto member> juce::Component& onPanel(PluginEditor& editor)
{
    return *(editor.getSynthPanel().*member);
}

template <size_t slot> juce::Component& onBottomRow(PluginEditor& editor)
{
    return *editor.getBottomRow()[slot];
}

PressPoint at(float x, float y)
{
    return [x, y](juce::Component&) { return Point{x, y}; };
}

PressPoint centre()
{
    return [](juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); };
}

// The middle of a stage's hover zone, above the value labels.
PressPoint stage(int s)
{
    return [s](juce::Component& c)
    {
        const auto& zones = dynamic_cast<ADSR&>(c).getStageZones();
        return Point{(zones.start[static_cast<size_t>(s)] + zones.end[static_cast<size_t>(s)]) / 2.0f, 30.0f};
    };
}

std::vector<ParameterIndex> randomisedBy(unsigned char operatorSlot)
{
    std::vector<ParameterIndex> indices;
    for (const auto& rule : OpSidebar::rulesFor(operatorSlot))
        indices.push_back(rule.parameterIndex);
    return indices;
}

// An envelope editor's three handles: attack, the knee (decay and sustain) and release.
template <auto member>
void addEnvelope(std::vector<ControlEntry>& rows, const std::string& name, std::array<ParameterIndex, 4> stages)
{
    using EnvelopeShape::ATTACK, EnvelopeShape::DECAY, EnvelopeShape::RELEASE;
    const Point attackBand{30, 78}, decayBand{95, 78}, sustainBand{161, 78}, releaseBand{230, 78};
    rows.push_back({name + " attack", onPanel<member>, stage(ATTACK), {stages[0]}, {attackBand}});
    rows.push_back({name + " knee", onPanel<member>, stage(DECAY), {stages[1], stages[2]}, {decayBand, sustainBand}});
    rows.push_back({name + " release", onPanel<member>, stage(RELEASE), {stages[3]}, {releaseBand}});
}

const std::vector<ControlEntry>& controls()
{
    using namespace ParamIndex;
    const Point dialBand{38, 78};
    static const std::vector<ControlEntry> all = [&]
    {
        std::vector<ControlEntry> rows{
            {"OP 2 level dial", onPanel<&ViewFM::modLevel>, at(38, 30), {MOD_LEVEL}, {dialBand}},
            {"OP 2 feedback dial", onPanel<&ViewFM::modFeedback>, at(38, 30), {MOD_FBK}, {dialBand}},
            {"filter mix dial", onPanel<&ViewFM::filterForm>, at(38, 30), {SVF_MIX}, {dialBand}},
            {"filter envelope depth dial", onPanel<&ViewFM::filterEnvDepth>, at(38, 30), {ENV_SVF_DEPTH}, {dialBand}},
            {"OP 2 phase offset", onPanel<&ViewFM::modPhase>, centre(), {MOD_OFFSET}},
            {"OP 1 phase offset", onPanel<&ViewFM::carPhase>, centre(), {CAR_OFFSET}},
            {"OP 2 phase reset switch", onPanel<&ViewFM::modSync>, centre(), {MOD_RESET}},
            {"OP 1 phase reset switch", onPanel<&ViewFM::carSync>, centre(), {CAR_RESET}},
            {"filter switch", onPanel<&ViewFM::filterBypass>, centre(), {SVF_ACTIVE}},
            {"filter key tracking switch", onPanel<&ViewFM::filterKeytrack>, centre(), {SVF_KEYTRACK}},
            {"filter pad", onPanel<&ViewFM::filterPlot>, at(122, 30), {CUTOFF, RESONANCE}, {{30, 78}, {214, 78}}},
            {"ratio", onPanel<&ViewFM::modRatio>, at(38, 30), {MOD_COARSE, MOD_FINE}},
            {"ratio fine read-out", onPanel<&ViewFM::modRatioFine>, centre(), {MOD_FINE}},
            {"voice count", onBottomRow<0>, centre(), {VOICE_COUNT}},
            {"unison", onBottomRow<1>, centre(), {UNISON_AMOUNT}},
            {"glide", onBottomRow<2>, centre(), {GLIDE_TIME}},
            {"stereo width", onBottomRow<3>, centre(), {CHORUS_DEPTH}},
            {"distortion", onBottomRow<4>, centre(), {DIST_AMOUNT}},
            {"main volume", onBottomRow<5>, centre(), {MAIN_VOLUME}},
            {"OP 2 side bar die", onPanel<&ViewFM::modSidebar>, at(13, 15), randomisedBy(0), {}, true},
        };
        addEnvelope<&ViewFM::modEnvelope>(rows, "OP 2 envelope", {ATK_MOD, DEC_MOD, SUS_MOD, REL_MOD});
        addEnvelope<&ViewFM::carEnvelope>(rows, "OP 1 envelope", {ATK_CAR, DEC_CAR, SUS_CAR, REL_CAR});
        addEnvelope<&ViewFM::filterEnvelope>(rows, "filter envelope", {ATK_SVF, DEC_SVF, SUS_SVF, REL_SVF});
        return rows;
    }();
    return all;
}

// Counts the mouse events that reach a control or its children, so that a row which missed its
// control cannot pass for one that kept the rules.
struct MouseWitness : juce::MouseListener
{
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    void mouseDoubleClick(const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int downs = 0, ups = 0, doubleClicks = 0, wheels = 0;
};

// The plug-in window on the desktop; closing it removes the window, then the editor.
struct EditorWindow
{
    explicit EditorWindow(PluginProcessor& processor) : editor(processor)
    {
        desktop = std::make_unique<OnDesktop>(editor, juce::Rectangle<int>(100, 100, 800, 480));
    }
    PluginEditor editor;
    std::unique_ptr<OnDesktop> desktop;
    PeerMouse mouse{editor};
};

class EditorGestureSession : public ::testing::Test
{
public:
    void SetUp() override
    {
        setDefaultThemeColours();
        outsideMouse.leave(outside);
    }
    // The controls put the real pointer back where their presses began; later windows open there.
    void TearDown() override { juce::Desktop::setMousePosition({1900, 1060}); }

    // One row: the window opens on known values, the action runs, the window closes.
    struct Row
    {
        Row(EditorGestureSession& s, const ControlEntry& e) : session(s), entry(e) {}
        ~Row() { close(); }

        void open(bool pointerLeavesFirst = true)
        {
            auto next = std::make_unique<EditorWindow>(session.processor);
            // JUCE would take a new window at the closed one's address for the same window.
            if (closedPeer != 0 && reinterpret_cast<std::uintptr_t>(next->editor.getPeer()) == closedPeer)
                next = std::make_unique<EditorWindow>(session.processor);
            window = std::move(next);
            if (pointerLeavesFirst)
                window->mouse.leave(window->editor);
            control = &entry.find(window->editor);
            control->addMouseListener(&witness, true);
        }
        void close()
        {
            if (window == nullptr)
                return;
            closedPeer = reinterpret_cast<std::uintptr_t>(window->editor.getPeer());
            window.reset();
            control = nullptr;
        }
        PeerMouse& mouse() { return window->mouse; }
        Point press() const { return entry.press(*control); }
        // Presses and drags, still holding the button; returns where the pointer is.
        Point drag(juce::ModifierKeys buttons)
        {
            auto p = press();
            mouse().press(*control, p, buttons);
            for (const auto step : dragSteps)
                mouse().drag(*control, p += step);
            return p;
        }

        // Up, then right: every control's drag moves something along one of them.
        static constexpr Point dragSteps[] = {{0, -5}, {0, -5}, {0, -5}, {5, 0}, {5, 0}, {5, 0}};

        EditorGestureSession& session;
        const ControlEntry& entry;
        MouseWitness witness;
        std::unique_ptr<EditorWindow> window;
        juce::Component* control = nullptr;
        std::uintptr_t closedPeer = 0;
    };

    // Every host parameter away from its default and from the ends of its range, on a step.
    void setStartValues()
    {
        auto& state = *processor.stateManager;
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            const auto& spec = PARAMETER_SPECS[i];
            if (!spec.isHostParameter)
                continue;
            const auto& range = spec.range;
            const float start = range.convertTo0to1(spec.defaultValue) < 0.5f ? 0.7f : 0.3f;
            state.setParameterValueNormalized(
                static_cast<ParameterIndex>(i),
                range.convertTo0to1(range.snapToLegalValue(range.convertFrom0to1(start))));
        }
    }

    // A release over another window (the host's), where the editor's controls never see it.
    void releaseOutside() { outsideMouse.release(outside, {20.0f, 20.0f}); }

    TemporaryUserFolder folder;
    ThemeColoursGuard colours;
    ManualAnimationClock clock;
    PluginProcessor processor;
    HostParameterRecorder host{processor};
    ControlHost outside;
    OnDesktop outsideDesktop{outside, {1300, 800, 200, 120}};
    PeerMouse outsideMouse{outside};
};

using Row = EditorGestureSession::Row;

struct SessionAction
{
    const char* name;
    std::function<void(Row&)> run;
    bool forTyping;     // only for controls with a value band
    bool changesValues; // the row must send some value of the control's parameters
    // The row reached its control as the action means to.
    std::function<bool(const MouseWitness&)> reached;
};

const std::vector<SessionAction>& actions()
{
    // Empty panel between the side bars and the filter switch.
    static const Point emptyPanel{20, 200};
    static const std::vector<SessionAction> all{
        {"press, drag and release",
         [](Row& r)
         {
             const auto p = r.drag(PeerMouse::left());
             r.mouse().release(*r.control, p);
         },
         false, true, [](const MouseWitness& w) { return w.downs == 1 && w.ups == 1; }},
        {"press and drag with Shift",
         [](Row& r)
         {
             const auto p = r.drag(PeerMouse::leftWithShift());
             r.mouse().release(*r.control, p);
         },
         false, true, [](const MouseWitness& w) { return w.downs == 1 && w.ups == 1; }},
        {"double-click", [](Row& r) { r.mouse().doubleClick(*r.control, r.press()); }, false, true,
         [](const MouseWitness& w) { return w.doubleClicks == 1; }},
        {"one wheel notch", [](Row& r) { r.mouse().wheel(*r.control, r.press(), 50.0f / 256.0f); }, false, false,
         [](const MouseWitness& w) { return w.wheels == 1; }},
        {"small wheel steps",
         [](Row& r)
         {
             for (int i = 0; i < 4; ++i)
                 r.mouse().wheel(*r.control, r.press(), 0.015f);
         },
         false, false, [](const MouseWitness& w) { return w.wheels == 4; }},
        {"typed value",
         [](Row& r)
         {
             for (const auto band : r.entry.valueBands)
             {
                 r.mouse().click(*r.control, band);
                 typeKeys(r.window->editor, "42");
                 pressKey(r.window->editor, juce::KeyPress::returnKey);
                 pumpMessages(5); // the text editor reports Return through the message loop
             }
         },
         true, true, [](const MouseWitness& w) { return w.downs >= 1; }},
        {"closed mid-drag",
         [](Row& r)
         {
             r.drag(PeerMouse::left());
             r.close();
             r.session.releaseOutside();
         },
         false, true, [](const MouseWitness& w) { return w.downs == 1 && w.ups == 0; }},
        {"stale button after reopening",
         [](Row& r)
         {
             EXPECT_EQ(r.window->editor.getComponentAt(emptyPanel.toInt()), &r.window->editor.getSynthPanel());
             r.mouse().press(r.window->editor, emptyPanel);
             r.close();
             // The button comes up outside every window: JUCE still believes it is down, so the
             // new window's first press is no press, but its release reaches the control.
             r.open(false);
             r.mouse().hold(PeerMouse::left());
             r.mouse().drag(*r.control, r.press());
             r.mouse().release(*r.control, r.press());
         },
         false, false, [](const MouseWitness& w) { return w.downs == 0 && w.ups == 1; }},
    };
    return all;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "\n    " + line;
    return text;
}

TEST_F(EditorGestureSession, EveryControlAndActionKeepsTheHostGestureRules)
{
    for (const auto& entry : controls())
        for (const auto& action : actions())
        {
            if ((action.forTyping && entry.valueBands.empty()) || (entry.pressOnly && &action != &actions().front()))
                continue;
            const std::string row = std::string(entry.name) + " / " + action.name;

            setStartValues();
            processor.stateManager->getRandom().setSeed(7);
            host.clear();
            Row r(*this, entry);
            r.open();
            action.run(r);
            r.close();

            EXPECT_TRUE(action.reached(r.witness))
                << row << ": the action missed its control (downs " << r.witness.downs << ", ups " << r.witness.ups
                << ", double clicks " << r.witness.doubleClicks << ", wheels " << r.witness.wheels << ")";
            if (action.changesValues)
            {
                int sent = 0;
                for (const auto& e : host.events)
                    for (const auto index : entry.drives)
                        sent += e.kind == HostParameterRecorder::Event::value &&
                                e.parameter == processor.stateManager->getParameter(index)->getParameterIndex();
                EXPECT_GT(sent, 0) << row << ": the action changed none of the control's parameters";
            }
            const auto broken = host.brokenGestureRules();
            EXPECT_TRUE(broken.empty()) << row << ":" << joined(broken);
        }
}
} // namespace
