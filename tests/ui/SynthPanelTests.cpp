/*
 * Builds the whole panel on a StateRig and checks its layout, the order of notifications and how
 * the filter switch and the theme colour its controls. Parameter changes are queued, so a test
 * sets values, calls deliverNotifications() and then steps the manual clock through the 200 ms
 * fades that follow. The filter state sets the active flag of five controls; their colours come
 * from that flag, and the key tracking control also depends on its own parameter. Values set
 * before the panel is built need neither a delivery nor a clock step, because construction applies
 * them directly. The screenshot test also writes images and samples a few pixels.
 */
#include "tests/ui/PanelTestRig.h"
#include "ui/ViewFM.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Parameters are addressed by index when set but reported by name: index 30 arrives at listeners
// as "Filter State".
constexpr ParameterIndex filterState = 30;
constexpr ParameterIndex keytrack = 31;

// Gives a colour in the same hexadecimal ARGB text that the controls' getColorValueText() returns,
// so the two can be compared as strings.
juce::String hexOf(juce::Colour c)
{
    return juce::String::toHexString((int)c.getARGB());
}

// Records what the fine ratio display had read when the panel heard of a change: the panel is
// registered before its controls, so it must hear first.
class ObservingPanel : public ViewFM
{
public:
    using ViewFM::ViewFM;
    void parameterChanged(const juce::String& id) override
    {
        // The display is read before the call is passed to the base class, so nothing the panel
        // does in its own handler can affect the recorded value.
        if (id == "OP 2 Fine")
            fineSeenByPanel.push_back(modRatioFine->getValue());
        ViewFM::parameterChanged(id);
    }
    std::vector<float> fineSeenByPanel;
};

struct FilterLook
{
    juce::Colour envelope, envDepth, form, plot, keytrack;
};

FilterLook lookOf(ViewFM& p)
{
    return {p.filterEnvelope->textColor, p.filterEnvDepth->getColor(), p.filterForm->getColor(), p.filterPlot->color,
            p.filterKeytrack->getColor()};
}

bool allAre(const FilterLook& l, juce::Colour c)
{
    return l.envelope == c && l.envDepth == c && l.form == c && l.plot == c && l.keytrack == c;
}

// Returns the flags in the same order as the fields of FilterLook, and as a vector so that a test
// can compare all five with one expected value.
std::vector<bool> activeFlags(ViewFM& p)
{
    return {p.filterEnvelope->active, p.filterEnvDepth->active, p.filterForm->active, p.filterPlot->active,
            p.filterKeytrack->active};
}
} // namespace

TEST(SynthPanel, BuildsItsTwentyControlsInOrderAtTheirBounds)
{
    StateRig rig;
    ViewFM panel(*rig);
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 800, 600));

    // The list order is the expected child order, which matters for more than drawing: where
    // controls overlap, such as modSync over modScope, the later child lies on top and gets the
    // mouse first.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected{
        {panel.modScope.get(), {178, 52, 144, 90}},       {panel.carScope.get(), {96, 164, 390, 90}},
        {panel.modSidebar.get(), {52, 48, 26, 94}},       {panel.carSidebar.get(), {52, 160, 26, 94}},
        {panel.modRatio.get(), {87, 52, 76, 59}},         {panel.modRatioFine.get(), {87, 122, 76, 20}},
        {panel.modLevel.get(), {337, 52, 76, 92}},        {panel.modFeedback.get(), {419, 52, 76, 92}},
        {panel.modSync.get(), {177, 119, 24, 24}},        {panel.modPhase.get(), {201, 119, 24, 24}},
        {panel.carSync.get(), {95, 231, 24, 24}},         {panel.carPhase.get(), {119, 231, 24, 24}},
        {panel.filterBypass.get(), {52, 276, 26, 19}},    {panel.filterKeytrack.get(), {52, 316, 26, 18}},
        {panel.filterPlot.get(), {87, 276, 244, 92}},     {panel.filterForm.get(), {337, 276, 76, 92}},
        {panel.filterEnvDepth.get(), {419, 276, 76, 92}}, {panel.modEnvelope.get(), {501, 52, 256, 92}},
        {panel.carEnvelope.get(), {501, 164, 256, 92}},   {panel.filterEnvelope.get(), {501, 276, 256, 92}},
    };
    // This has to be an ASSERT: with fewer children the loop below would dereference a null child.
    ASSERT_EQ(panel.getNumChildComponents(), 20);
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(panel.getChildComponent(i), expected[(size_t)i].first);
        EXPECT_EQ(panel.getChildComponent(i)->getBounds(), expected[(size_t)i].second);
        EXPECT_TRUE(panel.getChildComponent(i)->isVisible());
    }
}

TEST(SynthPanel, HearsOfEveryChangeBeforeItsControls)
{
    StateRig rig;
    ObservingPanel panel(*rig);
    rig->setParameterValue(7, 0.5f);
    deliverNotifications();
    // One change must give exactly one call; the assertion also protects the element access that
    // follows.
    ASSERT_EQ(panel.fineSeenByPanel.size(), 1u);
    EXPECT_EQ(panel.fineSeenByPanel[0], 0.0f) << "the control had not yet been told";
    EXPECT_EQ(panel.modRatioFine->getValue(), 0.5f);
}

TEST(SynthPanel, OpensWithTheFilterLookAppliedAtOnce)
{
    struct Case
    {
        const char* what;
        float filter, keytracking;
        juce::Colour others, keytrackColour;
    };
    // The key tracking control is bright only when the filter and its own switch are both on, so
    // the first case expects mid although key tracking is 1.
    const Case cases[] = {
        {"filter off", 0.0f, 1.0f, TambColor::mid, TambColor::mid},
        {"filter on, key tracking off", 1.0f, 0.0f, TambColor::bright, TambColor::mid},
        {"both on", 1.0f, 1.0f, TambColor::bright, TambColor::bright},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManualAnimationClock clock;
        StateRig rig;
        rig->setParameterValue(filterState, c.filter);
        rig->setParameterValue(keytrack, c.keytracking);
        // The parameters are set before this line and the clock is not stepped afterwards, so the
        // colours checked below must be applied by the constructor and not reached through a fade.
        ViewFM panel(*rig);
        const auto look = lookOf(panel);
        EXPECT_EQ(look.envelope, c.others);
        EXPECT_EQ(look.envDepth, c.others);
        EXPECT_EQ(look.form, c.others);
        EXPECT_EQ(look.plot, c.others);
        EXPECT_EQ(look.keytrack, c.keytrackColour);
        // All five flags follow the filter alone. With key tracking off and the filter on, the key
        // tracking control is active and yet drawn in mid.
        EXPECT_EQ(activeFlags(panel), std::vector<bool>(5, c.filter >= 0.5f));
        // The value labels keep their colour until the control's next fade or theme refresh.
        StateRig alone;
        // These controls stand outside any panel and so give the colour texts the panel's own
        // controls had when they were built. Matching them shows that the panel left the texts
        // alone.
        const EnvDepth depth(*alone, 29);
        const SvfForm form(*alone, 24);
        const SvfPlot plot(*alone);
        const ADSR envelope(*alone, {25, 26, 27, 28}, TambColor::MID, false);
        EXPECT_EQ(panel.filterEnvDepth->getColorValue().toString(), depth.getColorValue().toString());
        EXPECT_EQ(panel.filterForm->getColorValue().toString(), form.getColorValue().toString());
        EXPECT_EQ(panel.filterPlot->getColorValueText(), plot.getColorValueText());
        EXPECT_EQ(panel.filterEnvelope->getColorValueText(), envelope.getColorValueText());
        EXPECT_NE(panel.filterEnvDepth->getColorValue().toString(), hexOf(TambColor::mid));
        EXPECT_EQ(panel.filterBypass->isOn(), c.filter >= 0.5f);
    }
    EXPECT_TRUE(ViewFM::isFilterOn(0.5f)) << "exactly half counts as on";
    EXPECT_FALSE(ViewFM::isFilterOn(0.49999f));
}

TEST(SynthPanel, SwitchingTheFilterFadesTheFiveFilterControls)
{
    ManualAnimationClock clock;
    StateRig rig;
    ViewFM panel(*rig);
    // The defaults have both the filter and key tracking on; without that the fade to mid below
    // would prove nothing.
    ASSERT_TRUE(allAre(lookOf(panel), TambColor::bright));

    rig->setParameterValue(filterState, 0.0f);
    deliverNotifications();
    // The flags switch as soon as the notification arrives, before the clock moves. Only the
    // colours take the 200 ms.
    EXPECT_EQ(activeFlags(panel), std::vector<bool>(5, false));
    clock.advance(0.0);
    clock.advance(100.0);
    EXPECT_FALSE(allAre(lookOf(panel), TambColor::mid)) << "a fade, not a jump";
    clock.advance(100.0);
    EXPECT_TRUE(allAre(lookOf(panel), TambColor::mid));
    EXPECT_EQ(panel.filterEnvelope->getHandleColor(0), TambColor::mid);
    EXPECT_EQ(panel.filterBypass->getColor(), TambColor::mid) << "the switch follows its own value";

    // Other parameters, key tracking among them, leave the flags alone.
    rig->setParameterValue(keytrack, 0.0f);
    rig->setParameterValue(22, 30.0f);
    deliverNotifications();
    EXPECT_EQ(activeFlags(panel), std::vector<bool>(5, false));

    // Key tracking was turned off above, so it must be restored as well. With the filter alone
    // back on, its control would stay in mid and the final check would fail.
    rig->setParameterValue(keytrack, 1.0f);
    rig->setParameterValue(filterState, 1.0f);
    deliverNotifications();
    clock.advance(0.0);
    clock.advance(200.0);
    EXPECT_TRUE(allAre(lookOf(panel), TambColor::bright));
}

TEST(SynthPanel, EveryFilterStateNotificationRestartsTheFades)
{
    ManualAnimationClock clock;
    StateRig rig;
    ViewFM panel(*rig);
    rig->setParameterValue(filterState, 0.0f);
    deliverNotifications();
    clock.advance(0.0);
    clock.advance(100.0);

    // The same value again: no crossing, but the fades start over.
    panel.parameterChanged("Filter State");
    clock.advance(0.0);
    // This is 200 ms after the first fade began, when it would have ended. The colours are still
    // on their way because the repeated notification set the fade back to its start; 100 ms more
    // completes it.
    clock.advance(100.0);
    EXPECT_FALSE(allAre(lookOf(panel), TambColor::mid)) << "restarted 100 ms ago";
    clock.advance(100.0);
    EXPECT_TRUE(allAre(lookOf(panel), TambColor::mid));
}

TEST(SynthPanel, ThemeChangeRecoloursTheListedControlsButNotTheScopes)
{
    ThemeGuard theme;
    for (float filter : {1.0f, 0.0f})
    {
        SCOPED_TRACE(filter);
        StateRig rig;
        rig->setParameterValue(filterState, filter);
        ViewFM panel(*rig);
        // The theme changes after the panel is built, so the controls hold the old colours until
        // refreshColors() runs. No clock step follows, which means the refresh must not fade.
        ThemeGuard::applyTestTheme();
        panel.refreshColors();
        // Key tracking stays at its default, which is on, so its control takes the same colour as
        // the other filter controls in both rounds.
        const auto filterColour = filter >= 0.5f ? TambColor::bright : TambColor::mid;

        EXPECT_EQ(panel.modSidebar->getBarColor(), TambColor::accentTwo);
        EXPECT_EQ(panel.carSidebar->getBarColor(), TambColor::bright);
        EXPECT_EQ(panel.modLevel->getColor(), TambColor::bright);
        EXPECT_EQ(panel.modFeedback->getColor(), TambColor::bright);
        EXPECT_EQ(panel.modPhase->getColor(), TambColor::bright);
        EXPECT_EQ(panel.carPhase->getColor(), TambColor::bright);
        EXPECT_EQ(panel.modSync->getColor(), TambColor::bright);
        EXPECT_EQ(panel.carSync->getColor(), TambColor::bright);
        EXPECT_EQ(panel.modRatio->color, TambColor::bright);
        EXPECT_EQ(panel.modRatioFine->color, TambColor::bright);
        EXPECT_EQ(panel.filterBypass->getColor(), filter >= 0.5f ? TambColor::bright : TambColor::mid);
        EXPECT_EQ(panel.filterKeytrack->getColor(), filterColour);
        EXPECT_EQ(panel.filterForm->getColor(), filterColour);
        EXPECT_EQ(panel.filterEnvDepth->getColor(), filterColour);
        EXPECT_EQ(panel.filterPlot->color, filterColour);
        EXPECT_EQ(panel.filterPlot->getColorValueText(), hexOf(filterColour));
        EXPECT_EQ(panel.filterEnvelope->textColor, filterColour);
        EXPECT_EQ(panel.modEnvelope->textColor, TambColor::bright);
        EXPECT_EQ(panel.carEnvelope->getHandleColor(1), TambColor::bright);
    }
}

TEST(SynthPanel, Screenshots)
{
    struct Shot
    {
        const char* name;
        float filter;
        bool sounding; // a few values away from the defaults, so the scopes show something
    };
    for (const auto& shot :
         {Shot{"defaults", 1.0f, false}, Shot{"filter-off", 0.0f, false}, Shot{"level-50-feedback-30", 1.0f, true}})
    {
        ManualAnimationClock clock;
        StateRig rig;
        rig->setParameterValue(filterState, shot.filter);
        if (shot.sounding)
        {
            rig->setParameterValue(8, 50.0f);
            rig->setParameterValue(9, 30.0f);
            rig->setParameterValue(6, 3.0f);
            rig->setParameterValue(7, 0.25f);
            rig->setParameterValue(24, 50.0f);
            rig->setParameterValue(23, 60.0f);
        }
        ViewFM panel(*rig);
        clock.advance(0.0);
        // 250 ms is more than the 200 ms fade, so the images show settled colours.
        clock.advance(250.0);
        for (float scale : {1.0f, 2.0f})
        {
            // The panel is 800 by 600 but the image covers only its upper 400 rows; the lowest
            // controls end at 276 + 92 = 368.
            juce::Image image(juce::Image::ARGB, juce::roundToInt(800 * scale), juce::roundToInt(400 * scale), true);
            juce::Graphics g(image);
            g.fillAll(TambColor::dark);
            g.addTransform(juce::AffineTransform::scale(scale));
            panel.paintEntireComponent(g, true);
            writePng(image, juce::String("panel-") + shot.name + "-x" + juce::String((int)scale) + ".png");

            // The sample points are in unscaled panel coordinates, so they fit only the 1x image.
            // Point (60, 90), for example, lies inside the side bar at (52, 48) with size 26 by
            // 94.
            if (scale == 1.0f && juce::String(shot.name) == "defaults")
            {
                // A few pixels where the controls put the theme colours.
                EXPECT_EQ(image.getPixelAt(60, 90).getARGB(), TambColor::accentTwo.getARGB()) << "OP 2 side bar";
                EXPECT_EQ(image.getPixelAt(60, 200).getARGB(), TambColor::bright.getARGB()) << "OP 1 side bar";
                EXPECT_EQ(image.getPixelAt(182, 124).getARGB(), TambColor::bright.getARGB()) << "OP 2 reset switch";
            }
        }
    }
}

TEST(SynthPanel, ClosingWithANotificationPendingIsClean)
{
    ManualAnimationClock clock;
    StateRig rig;
    {
        // The inner scope destroys the panel while two changes are still undelivered. The delivery
        // and clock step after it must then reach neither the panel nor its controls.
        ViewFM panel(*rig);
        rig->setParameterValue(filterState, 0.0f);
        rig->setParameterValue(8, 40.0f);
        clock.advance(0.0);
    }
    deliverNotifications();
    clock.advance(200.0);
    RecordingListener after(*rig);
    rig->addListener(&after);
    rig->setParameterValue(filterState, 1.0f);
    deliverNotifications();
    rig->removeListener(&after);
    // A listener added afterwards hears of the one new change and nothing else, so the rig still
    // delivers and does not replay the changes made while the panel existed.
    EXPECT_EQ(after.names(), std::vector<juce::String>{"Filter State"});
}
