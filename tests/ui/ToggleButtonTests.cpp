/*
 * Tests the on/off switches, first through one suite that runs against each of four
 * configurations, then with separate tests for the initial state, the icons and a contact sheet. A
 * press writes the parameter at once, the switch's on state changes when deliverNotifications()
 * runs, and its colour then fades as the manual clock advances. Tests therefore follow that order:
 * input, delivery, clock, check. A fade takes its start time from the first frame, which is why
 * clock.advance(0.0) comes before the advance that is meant to pass time.
 */
#include "tests/ui/PanelTestRig.h"
#include "ui/controls/ToggleButtons.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// One row of the parameterised suite. The factory hides the concrete class, so the tests work
// through Button alone. PrintTo has to stay in this type's namespace, because gtest finds it by
// argument-dependent lookup.
struct ToggleCase
{
    const char* name;
    ParameterIndex index;
    int width;
    int height;
    std::function<std::unique_ptr<Button>(StateManager&, ParameterIndex, int, int)> make;
};

// Without it gtest prints the case byte by byte, padding included.
void PrintTo(const ToggleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The class is given explicitly at each use, which turns the template into a plain function that
// fits the make field.
template <typename T> std::unique_ptr<Button> makeToggle(StateManager& s, ParameterIndex i, int w, int h)
{
    return std::make_unique<T>(s, i, w, h);
}

// The first two rows use the same class with different parameters. The names end up in the test
// names, where gtest accepts only letters, digits and underscores, and they must be unique.
const ToggleCase toggleCases[] = {
    {"mod_reset", 10, 24, 24, makeToggle<OpSyncButton>},
    {"car_reset", 12, 24, 24, makeToggle<OpSyncButton>},
    {"svf_active", 30, 26, 19, makeToggle<SvfBypass>},
    {"svf_keytrack", 31, 26, 18, makeToggle<SvfKeytrack>},
};

// The member order matters: the clock exists before anything that might animate, and gestures
// needs a constructed rig. Destruction runs in reverse, so the rig and the clock outlive the
// button and the window.
class ToggleButtonTest : public ::testing::TestWithParam<ToggleCase>
{
protected:
    void SetUp() override
    {
        button = GetParam().make(*rig, GetParam().index, GetParam().width, GetParam().height);
        button->setPosition(20, 20);
        window = std::make_unique<ControlWindow>(*button);
    }
    void TearDown() override
    {
        // The window was built around a reference to the button, so it has to go first.
        window.reset();
        button.reset();
    }
    float value() { return rig->getParameterValue(GetParam().index); }
    juce::Point<float> centre() const { return button->getLocalBounds().getCentre().toFloat(); }

    ManualAnimationClock clock;
    StateRig rig;
    GestureLog gestures{rig.processor};
    std::unique_ptr<Button> button;
    std::unique_ptr<ControlWindow> window;
};
} // namespace

// SetUp has already placed the button at (20, 20). Moving it again must change only the position
// and keep the size given to the constructor.
TEST_P(ToggleButtonTest, SizeAndPlacementComeFromTheConstructor)
{
    button->setPosition(52, 276);
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(52, 276, GetParam().width, GetParam().height));
}

// The switch acts on the press, not the release. Begin and end of the gesture both belong to the
// press, so holding the button down leaves no gesture open at the host.
TEST_P(ToggleButtonTest, EveryPressFlipsTheValueInsideItsOwnGestureAndTheLookFollowsTheNotification)
{
    const std::string name = PARAMETER_SPECS[GetParam().index].name.toStdString();
    ASSERT_EQ(value(), 1.0f); // every switch defaults to on
    ASSERT_EQ(button->getColor(), TambColor::bright);

    window->mouse.press(*button, centre());
    EXPECT_EQ(value(), 0.0f);
    // The log writes a gesture's begin as "+" and its end as "-", followed by the parameter name.
    EXPECT_EQ(gestures.calls, (std::vector<std::string>{"+" + name, "-" + name}));
    // The look waits for the notification.
    EXPECT_TRUE(button->isOn());
    window->mouse.release(*button, centre());
    EXPECT_EQ(gestures.calls.size(), 2u) << "the release makes no gesture";

    deliverNotifications();
    EXPECT_FALSE(button->isOn());
    clock.advance(0.0); // the fade starts at the next frame
    // At 40 ms the fade must be strictly between the two colours; at 80 ms it is past its 75 ms
    // and must sit exactly on mid.
    clock.advance(40.0);
    EXPECT_NE(button->getColor(), TambColor::mid);
    EXPECT_NE(button->getColor(), TambColor::bright);
    clock.advance(40.0);
    EXPECT_EQ(button->getColor(), TambColor::mid) << "the value fade takes 75 ms";

    // Any button and modifier toggles.
    window->mouse.press(
        *button, centre(),
        juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier));
    window->mouse.release(*button, centre());
    EXPECT_EQ(value(), 1.0f);
}

// Each press of a double-click is an ordinary toggle: 1 to 0 and back to 1, with two complete
// gestures and no special handling of the pair.
TEST_P(ToggleButtonTest, ADoubleClickTogglesTwiceAndLeavesTheValueWhereItWas)
{
    const std::string name = PARAMETER_SPECS[GetParam().index].name.toStdString();
    window->mouse.doubleClick(*button, centre());
    EXPECT_EQ(value(), 1.0f);
    EXPECT_EQ(gestures.calls, (std::vector<std::string>{"+" + name, "-" + name, "+" + name, "-" + name}));
}

// The hover colour applies only to a switch that is on. One that is off keeps mid under the
// pointer, so it cannot be mistaken for one that is on.
TEST_P(ToggleButtonTest, HoverFadesAnOnSwitchToHoverAndBackButLeavesAnOffSwitchMid)
{
    window->mouse.move(*button, centre());
    clock.advance(0.0);
    clock.advance(100.0);
    EXPECT_NE(button->getColor(), TambColor::hover);
    clock.advance(100.0);
    EXPECT_EQ(button->getColor(), TambColor::hover) << "the hover fade takes 200 ms";

    window->mouse.leave(*button);
    clock.advance(0.0);
    clock.advance(200.0);
    EXPECT_EQ(button->getColor(), TambColor::bright);

    rig->setParameterValue(GetParam().index, 0.0f);
    deliverNotifications();
    clock.advance(0.0);
    // 100 ms is more than the 75 ms value fade, so the switch has settled on mid before the hover
    // is tried.
    clock.advance(100.0);
    ASSERT_EQ(button->getColor(), TambColor::mid);
    window->mouse.move(*button, centre());
    clock.advance(0.0);
    clock.advance(200.0);
    EXPECT_EQ(button->getColor(), TambColor::mid);
}

// The switch has to filter by parameter name and react only when the value crosses between on and
// off. The resonance change must leave it alone.
TEST_P(ToggleButtonTest, HostChangesActLikeClicksAndOtherParametersChangeNothing)
{
    rig->setParameterValueNormalized(GetParam().index, 0.0f);
    rig->setParameterValue(23, 50.0f); // resonance
    deliverNotifications();
    EXPECT_FALSE(button->isOn());
    clock.advance(0.0);
    clock.advance(75.0);
    EXPECT_EQ(button->getColor(), TambColor::mid);

    // A notification that stays on the same side starts no fast fade: with the theme changed
    // behind the switch's back, a fade would show by moving to the new Mid.
    ThemeGuard theme;
    // Copied before the test theme overwrites the static colour, as this is the shade the switch
    // must still show if no fade ran.
    const auto oldMid = TambColor::mid;
    ThemeGuard::applyTestTheme();
    // Called directly, so the switch gets notifications without any change of value behind them:
    // first for its own parameter, then for a foreign one.
    button->parameterChanged(PARAMETER_SPECS[GetParam().index].name);
    button->parameterChanged("Resonance");
    clock.advance(0.0);
    clock.advance(75.0);
    EXPECT_FALSE(button->isOn());
    EXPECT_EQ(button->getColor(), oldMid);
    // A crossing does fade.
    rig->setParameterValueNormalized(GetParam().index, 1.0f);
    deliverNotifications();
    clock.advance(0.0);
    clock.advance(75.0);
    // This compares with the new theme's bright, so the fade reads its target colour when the
    // crossing happens and not from a copy made at construction.
    EXPECT_EQ(button->getColor(), TambColor::bright);
}

// Being inactive affects the colour only. The on state stays true and a click still writes the
// parameter.
TEST_P(ToggleButtonTest, AnInactiveSwitchShowsMidWhileOnAndStillToggles)
{
    button->active = false;
    // Changing active starts no fade by itself, so one is requested after each change.
    button->startColorAnimation();
    clock.advance(0.0);
    clock.advance(200.0);
    EXPECT_EQ(button->getColor(), TambColor::mid);
    EXPECT_TRUE(button->isOn());

    window->mouse.click(*button, centre());
    EXPECT_EQ(value(), 0.0f);
    // With the pointer still over it, the switch would end on the hover colour once it is on and
    // active again, and the last check would fail.
    window->mouse.leave(*button);

    rig->setParameterValue(GetParam().index, 1.0f);
    deliverNotifications();
    button->active = true;
    button->startColorAnimation();
    clock.advance(0.0);
    clock.advance(200.0);
    EXPECT_EQ(button->getColor(), TambColor::bright);
}

// The colour is checked with no clock step after the refresh, so it has to be set directly and not
// through a fade.
TEST_P(ToggleButtonTest, ThemeRefreshSetsBrightOrMidAtOnceIgnoringHover)
{
    ThemeGuard theme;
    window->mouse.move(*button, centre());
    clock.advance(0.0);
    clock.advance(200.0);
    ASSERT_EQ(button->getColor(), TambColor::hover);

    ThemeGuard::applyTestTheme();
    button->refreshColors();
    EXPECT_EQ(button->getColor(), TambColor::bright) << "a hovered switch shows Bright until the pointer moves";

    button->active = false;
    button->refreshColors();
    EXPECT_EQ(button->getColor(), TambColor::mid);
}

INSTANTIATE_TEST_SUITE_P(Switches, ToggleButtonTest, ::testing::ValuesIn(toggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is turned off before the switch exists and no notification is delivered, so the
// constructor itself must read the value and choose the colour.
TEST(ToggleButtons, AnOffParameterAtConstructionStartsMidWithoutAFade)
{
    StateRig rig;
    rig->setParameterValue(30, 0.0f);
    SvfBypass bypass(*rig, 30, 26, 19);
    EXPECT_FALSE(bypass.isOn());
    EXPECT_EQ(bypass.getColor(), TambColor::mid);
}

// Compares single pixels exactly, at spots inside a shape or a gap, away from blended edges. All
// three parameters are left at their default of on, so the icons draw in bright.
TEST(ToggleButtons, IconsDrawInTheirColourWhereTheyBelong)
{
    StateRig rig;
    OpSyncButton sync(*rig, 10, 24, 24);
    SvfBypass bypass(*rig, 30, 26, 19);
    SvfKeytrack key(*rig, 31, 26, 18);
    // Repeats the sizes passed to the constructors: 24 by 24, 26 by 19 and 26 by 18.
    for (juce::Component* c : {static_cast<juce::Component*>(&sync), static_cast<juce::Component*>(&bypass),
                               static_cast<juce::Component*>(&key)})
        c->setBounds(0, 0, c == &sync ? 24 : 26, c == &sync ? 24 : (c == &bypass ? 19 : 18));

    const auto syncImage = renderOnBackground(sync);
    EXPECT_EQ(syncImage.getPixelAt(4, 4).getARGB(), TambColor::bright.getARGB()) << "inner square";
    // The stem is a gap in the bright square, so the background must show through.
    EXPECT_EQ(syncImage.getPixelAt(12, 8).getARGB(), TambColor::dark.getARGB()) << "arrow stem";
    EXPECT_EQ(syncImage.getPixelAt(15, 15).getARGB(), TambColor::bright.getARGB());

    const auto bypassImage = renderOnBackground(bypass);
    EXPECT_EQ(bypassImage.getPixelAt(12, 5).getARGB(), TambColor::bright.getARGB()) << "power stem";
    EXPECT_EQ(bypassImage.getPixelAt(12, 15).getARGB(), TambColor::bright.getARGB()) << "ring bottom";
    EXPECT_EQ(bypassImage.getPixelAt(12, 11).getARGB(), TambColor::dark.getARGB()) << "inside the ring";

    const auto keyImage = renderOnBackground(key);
    EXPECT_EQ(keyImage.getPixelAt(6, 8).getARGB(), TambColor::bright.getARGB()) << "key body";
    EXPECT_EQ(keyImage.getPixelAt(12, 8).getARGB(), TambColor::dark.getARGB()) << "beside the key";
}

TEST(ToggleButtons, ContactSheet)
{
    // Columns: off, on, on and hovered, on but inactive, off and hovered; rows: the four switches.
    for (float scale : {1.0f, 2.0f})
    {
        // Five columns by four rows make 200 by 160 pixels at scale 1 and 400 by 320 at scale 2.
        // The largest icon, drawn from offset (7, 10), ends at 33 across or 34 down and so stays
        // inside its cell.
        const int cell = 40;
        juce::Image sheet(juce::Image::ARGB, juce::roundToInt(cell * 5 * scale), juce::roundToInt(cell * 4 * scale),
                          true);
        juce::Graphics g(sheet);
        g.fillAll(TambColor::dark);
        // The row count must match toggleCases; a higher number would read past the end of the
        // array.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 5; ++column)
            {
                const auto& c = toggleCases[row];
                // Each cell gets its own clock, rig and button, so the hover or value of one cell
                // cannot affect the next.
                ManualAnimationClock clock;
                StateRig rig;
                rig->setParameterValue(c.index, (column == 0 || column == 4) ? 0.0f : 1.0f);
                auto button = c.make(*rig, c.index, c.width, c.height);
                button->setPosition(0, 0);
                // There is no window here to route a pointer through, so the enter event is built
                // by hand and passed straight to the button.
                if (column == 2 || column == 4)
                    button->mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                                        0.0f, 0.0f, 0.0f, 0.0f, button.get(), button.get(),
                                                        juce::Time(), {}, juce::Time(), 1, false));
                // The state has to be complete before the fade starts; the clock then runs the
                // full 200 ms, so the image shows the final colour.
                button->active = column != 3;
                button->startColorAnimation();
                clock.advance(0.0);
                clock.advance(200.0);
                const auto image = renderOnBackground(*button, scale);
                g.drawImageAt(image, juce::roundToInt((column * cell + 7) * scale),
                              juce::roundToInt((row * cell + 10) * scale));
            }
        writePng(sheet, "toggle-buttons-x" + juce::String((int)scale) + ".png");
    }
}
