/*
 * Drives a real PluginEditor over a real PluginProcessor to check how the window opens, resizes,
 * stacks its children, takes theme colours, loads host state and closes. The size tests run in a
 * loop: a scale goes into the state manager, the editor turns it into a size when it is built, and
 * a later resize writes width / 800 back for the test to read. Each test gets its own fixture and
 * processor, but the theme colours are global and so are reset before each one. Work that the
 * editor queues, such as removing the badge, takes effect only once pumpMessages runs, so the
 * place of that call matters.
 */
#include "core/params/ThemeColours.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThemeTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <typeinfo>

namespace
{
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { setDefaultThemeColours(); }
    // Menus close through the message loop, so the messages are pumped here, while the processor
    // and the other members still exist; they are destroyed only after TearDown.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(20);
    }

    float storedScale(PluginProcessor& p) const { return p.stateManager->getParameterValue(ParamIndex::UI_SCALE); }

    // The scale has to be stored before the editor is built, because the constructor takes its
    // size from it. The processor must outlive the returned editor.
    std::unique_ptr<PluginEditor> openAt(PluginProcessor& p, float scale)
    {
        p.stateManager->setParameterValue(ParamIndex::UI_SCALE, scale);
        return std::make_unique<PluginEditor>(p);
    }

    // Wraps the given COLOR elements in a THEME root and writes them to the Themes folder of the
    // temporary user folder. The check is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value.
    juce::File writeTheme(const juce::String& name, const juce::String& colours)
    {
        const auto file = folder.userFolder().getChildFile("Themes").getChildFile(name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText("<THEME>" + colours + "</THEME>"));
        return file;
    }

    // Declared before the processor, so the temporary folder is in place when the processor is
    // constructed and goes away only after it is destroyed.
    TemporaryUserFolder folder;
    ThemeColoursGuard colours;
    PluginProcessor processor;
};

TEST_F(EditorTest, ProcessorHandsOutThisEditor)
{
    EXPECT_TRUE(processor.hasEditor());
    // createEditor hands ownership to the caller, so the raw pointer goes straight into a
    // unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_NE(dynamic_cast<PluginEditor*>(editor.get()), nullptr);
}

TEST_F(EditorTest, OpensAtTheStoredScaleWithinItsRange)
{
    struct Case
    {
        float stored;
        int width, height;
        float scaleAfter;
    };
    // Stored scale, expected size, and the scale left in the state afterwards. Inside the range
    // the size is 800 x 480 times the scale, so 1.25 gives 1000 x 600. Outside it the scale ends
    // at the nearer limit: 0.3 and -2 read back as 0.5, 5 and 1e30 as 2. A window may open 400
    // wide, although a host resize stops at 500.
    const Case cases[] = {
        {1.0f, 800, 480, 1.0f},  {0.75f, 600, 360, 0.75f}, {1.25f, 1000, 600, 1.25f}, {1.5f, 1200, 720, 1.5f},
        {2.0f, 1600, 960, 2.0f}, {0.5f, 400, 300, 0.5f},   {0.3f, 400, 300, 0.5f},    {0.0f, 400, 300, 0.5f},
        {-2.0f, 400, 300, 0.5f}, {5.0f, 1600, 960, 2.0f},  {1e30f, 1600, 960, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        auto editor = openAt(processor, c.stored);
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
        EXPECT_EQ(storedScale(processor), c.scaleAfter);
    }

    // The state manager never stores a value that is not a number; the window would still open.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities fall back to 1 like NaN instead of being clamped to a limit, unlike the large but
    // finite 1e30 above.
    for (const float stored : {nan, inf, -inf})
        EXPECT_EQ(PluginEditor::usableScale(stored), 1.0f);
    EXPECT_EQ(PluginEditor::sizeForScale(0.7f), juce::Point<int>(560, 336));
}

TEST_F(EditorTest, EveryWidthReopensAtExactlyThatWidth)
{
    // A stored width / 800 must give the same width again: rounding, not truncation, which
    // loses a pixel at some widths.
    std::vector<int> truncationLoses;
    // These are the widths a host resize can reach. The round trip is checked on the static
    // functions alone, so all 1101 widths can be covered without opening a window for each.
    for (int width = 500; width <= 1600; ++width)
    {
        const float s = static_cast<float>(width) / 800.0f;
        ASSERT_EQ(PluginEditor::sizeForScale(PluginEditor::usableScale(s)).x, width);
        if (static_cast<int>(800.0f * s) != width)
            truncationLoses.push_back(width);
    }
    // Without a width that truncation gets wrong, the loop below would open nothing and pass
    // without testing anything.
    ASSERT_FALSE(truncationLoses.empty());
    // The step is more than a quarter of the list, so at most four real windows are opened, spread
    // over it. With 10 widths the step is 3 and the indices are 0, 3, 6 and 9.
    for (size_t i = 0; i < truncationLoses.size(); i += truncationLoses.size() / 4 + 1)
    {
        const int width = truncationLoses[i];
        auto editor = openAt(processor, static_cast<float>(width) / 800.0f);
        EXPECT_EQ(editor->getWidth(), width);
        EXPECT_EQ(storedScale(processor), static_cast<float>(width) / 800.0f);
    }
}

TEST_F(EditorTest, HostResizesAreHeldToTheLimitsAndTheRatioAndStoreTheScale)
{
    auto editor = openAt(processor, 1.0f);
    struct Case
    {
        int askW, askH;
        int width, height;
    };
    // Too small a request grows to 500 x 300, which stores 0.625, and too large a one shrinks to
    // 1600 x 960. 1600 x 1200 is within the width limit but too tall for 5:3, so only its height
    // gives way.
    const Case cases[] = {
        {560, 336, 560, 336},    {1000, 600, 1000, 600},  {100, 60, 500, 300},  {300, 180, 500, 300},
        {4000, 2400, 1600, 960}, {1600, 1200, 1600, 960}, {800, 480, 800, 480},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.askW) + " x " + juce::String(c.askH));
        editor->setBoundsConstrained({0, 0, c.askW, c.askH});
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
        EXPECT_EQ(storedScale(processor), static_cast<float>(c.width) / 800.0f);
    }
    editor->setBoundsConstrained({0, 0, 560, 336});
    EXPECT_EQ(storedScale(processor), 0.7f);

    // Any request ends inside the limits at 5:3 (within a pixel of rounding).
    juce::Random random(3);
    // The seed is fixed, so a failing request comes up again on the next run. At 500 wide, one
    // pixel of height moves the ratio by about 0.0056, which the tolerance of 0.01 allows.
    for (int i = 0; i < 200; ++i)
    {
        editor->setBoundsConstrained({0, 0, random.nextInt({1, 3000}), random.nextInt({1, 3000})});
        const int w = editor->getWidth(), h = editor->getHeight();
        ASSERT_GE(w, 500);
        ASSERT_LE(w, 1600);
        ASSERT_GE(h, 300);
        ASSERT_LE(h, 960);
        ASSERT_NEAR(static_cast<double>(w) / h, 5.0 / 3.0, 0.01) << w << " x " << h;
    }
}

TEST_F(EditorTest, EveryChildIsScaledAsOneAndAZeroWidthIsIgnored)
{
    auto editor = openAt(processor, 1.5f);
    ASSERT_GT(editor->getNumChildComponents(), 2);
    // The scale is a transform on each child, and getBounds reports the bounds before it. The
    // layout numbers below are therefore those of the 800 x 480 window even at 1.5, where the
    // preset controls appear at x 615 rather than 410.
    for (auto* child : editor->getChildren())
        EXPECT_EQ(child->getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(editor->getPresetControls().getBounds(), juce::Rectangle<int>(410, 402, 270, 38));
    EXPECT_EQ(editor->getInterfaceMenu().getBounds(), juce::Rectangle<int>(689, 405, 24, 24));

    // setSize bypasses the resize limits, so the zero width really reaches the editor. Storing 0 /
    // 800 would lose the user's scale.
    editor->setSize(0, 0);
    EXPECT_EQ(storedScale(processor), 1.5f);
}

TEST_F(EditorTest, ChildrenStackInTheirFixedOrderWithTheBadgeAtTheBottom)
{
    auto editor = openAt(processor, 1.0f);
    auto* badge = editor->getVersionBadge();
    ASSERT_NE(badge, nullptr);
    const auto row = editor->getBottomRow();
    // Listed from back to front, as JUCE orders children: index 0 is painted first and lies under
    // the rest. The last bottom row control comes after the preset controls and the menu, so the
    // row is not one unbroken run of children.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected{
        {badge, {760, 10, 26, 43}},
        {&editor->getSynthPanel(), {0, 0, 800, 600}},
        {row[0], {53, 407, 60, 22}},
        {row[1], {113, 407, 24, 22}},
        {row[2], {149, 407, 26, 22}},
        {row[3], {203, 407, 38, 22}},
        {row[4], {252, 407, 28, 22}},
        {&editor->getPresetControls(), {410, 402, 270, 38}},
        {&editor->getInterfaceMenu(), {689, 405, 24, 24}},
        {row[5], {726, 406, 22, 22}},
    };
    ASSERT_EQ(editor->getNumChildComponents(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(editor->getChildComponent(static_cast<int>(i)), expected[i].first) << i;
        EXPECT_EQ(expected[i].first->getBounds(), expected[i].second) << i;
    }
    // Callers pick a bottom row control by its slot number, so the type in each slot is fixed here
    // as well as its place.
    EXPECT_NE(dynamic_cast<VoiceCount*>(row[0]), nullptr);
    EXPECT_NE(dynamic_cast<UnisonControl*>(row[1]), nullptr);
    EXPECT_NE(dynamic_cast<GlideControl*>(row[2]), nullptr);
    EXPECT_NE(dynamic_cast<WidthControl*>(row[3]), nullptr);
    EXPECT_NE(dynamic_cast<DistControl*>(row[4]), nullptr);
    EXPECT_NE(dynamic_cast<MainVolume*>(row[5]), nullptr);
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i]->isCoarse(), i == 0) << i;
}

// The flag lives in the processor, not in the editor or in a global: it survives closing the
// window, while a second processor starts with its own.
TEST_F(EditorTest, TheBadgeShowsOncePerInstance)
{
    EXPECT_FALSE(processor.versionShown.load());
    {
        auto first = openAt(processor, 1.0f);
        EXPECT_NE(first->getVersionBadge(), nullptr);
    }
    EXPECT_TRUE(processor.versionShown.load());
    for (int i = 0; i < 3; ++i)
    {
        auto again = openAt(processor, 1.0f);
        EXPECT_EQ(again->getVersionBadge(), nullptr);
        again->setSize(1000, 600); // resizing skips the missing badge
    }

    PluginProcessor otherInstance;
    auto other = std::make_unique<PluginEditor>(otherInstance);
    EXPECT_NE(other->getVersionBadge(), nullptr);
}

TEST_F(EditorTest, TheFadedBadgeLeavesTheWindowButStaysOwnedAndScaled)
{
    ManualAnimationClock clock;
    auto editor = openAt(processor, 1.0f);
    OnDesktop desktop(*editor, {100, 100, 800, 480});
    auto* badge = editor->getVersionBadge();
    ASSERT_NE(badge, nullptr);

    // The timer callback is called by hand and the clock moved by the test, so the fade runs to
    // its end without real waiting.
    badge->timerCallback();
    clock.advance(0.0);
    clock.advance(2000.0);
    EXPECT_TRUE(badge->isFinished());
    EXPECT_EQ(badge->getParentComponent(), editor.get()); // removed later, not inside the callback
    pumpMessages(20);
    EXPECT_EQ(badge->getParentComponent(), nullptr);
    EXPECT_FALSE(badge->isVisible());
    // The editor still owns the badge after it has left the window, which is why the pointer stays
    // valid and a resize still reaches it.
    EXPECT_EQ(editor->getVersionBadge(), badge);

    editor->setSize(1600, 960);
    EXPECT_EQ(badge->getTransform(), juce::AffineTransform::scale(2.0f));
}

TEST_F(EditorTest, ClosingTheWindowBeforeTheBadgeIsRemovedIsHarmless)
{
    ManualAnimationClock clock;
    juce::Component hostWindow;
    OnDesktop desktop(hostWindow, {100, 100, 800, 480});
    auto editor = openAt(processor, 1.0f);
    hostWindow.addAndMakeVisible(*editor);
    editor->getVersionBadge()->timerCallback();
    clock.advance(0.0);
    clock.advance(2000.0);
    // The queued removal now runs with both editor and badge gone. The test passes by getting
    // through pumpMessages without touching either.
    editor.reset(); // the removal is still queued
    pumpMessages(20);
    SUCCEED();
}

TEST_F(EditorTest, TheScaleMenuResizesTheWindow)
{
    auto editor = openAt(processor, 1.0f);
    auto& menu = editor->getInterfaceMenu();
    // Menu ids and the sizes they must give: id 1 is scale 0.75, 2 is 1, 3 is 1.25 and 5 is 2. Id
    // 3 comes twice, so choosing the current scale again must change nothing. These ids work with
    // an empty id map.
    const std::pair<int, juce::Point<int>> cases[] = {
        {1, {600, 360}}, {5, {1600, 960}}, {3, {1000, 600}}, {3, {1000, 600}}, {2, {800, 480}}};
    for (const auto& [id, size] : cases)
    {
        menu.handleMenuResult(id, {});
        EXPECT_EQ(editor->getWidth(), size.x) << id;
        EXPECT_EQ(editor->getHeight(), size.y) << id;
        EXPECT_EQ(storedScale(processor), static_cast<float>(size.x) / 800.0f);
    }
}

TEST_F(EditorTest, AThemeRecoloursEveryOpenEditorAndANewInstanceStartsWithIt)
{
    writeTheme(
        "green.theme",
        R"(<COLOR id="Mid" value="22AA44"/><COLOR id="Dark" value="051005"/><COLOR id="Bright" value="EEFFEE"/>)");
    PluginProcessor secondInstance;
    auto first = openAt(processor, 1.0f);
    auto second = std::make_unique<PluginEditor>(secondInstance);

    // A theme's id means something only together with the map that buildMenu fills, so the menu is
    // built first and the same map passed on. Id 6 is the theme written above.
    std::map<int, int> ids;
    first->getInterfaceMenu().buildMenu(ids);
    first->getInterfaceMenu().handleMenuResult(6, ids);

    // Theme files give six hex digits and the colour comes out opaque: 22AA44 becomes FF22AA44.
    const juce::Colour green(0xFF22AA44);
    for (auto* editor : {first.get(), second.get()})
    {
        auto& field = editor->getPresetControls().nameField.editor;
        EXPECT_EQ(field.findColour(juce::TextEditor::textColourId), green);
        EXPECT_EQ(field.findColour(juce::CaretComponent::caretColourId), green);
        EXPECT_EQ(field.findColour(juce::TextEditor::highlightedTextColourId), juce::Colour(0xFF051005));
        const auto image = editor->createComponentSnapshot({0, 0, 800, 480}, true, 1.0f);
        EXPECT_EQ(image.getPixelAt(5, 5), juce::Colour(0xFF051005));
        // At scale 1 the snapshot's pixels match the layout. The menu button is 24 wide and starts
        // at 689, 405, so this point lies in its middle column, near the top.
        EXPECT_EQ(image.getPixelAt(689 + 12, 405 + 5), green); // the plus sign
    }
    for (auto* editor : {first.get(), second.get()})
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(editor->getBottomRow()[i]->getColor(), juce::Colour(0xFFEEFFEE)) << i;
    // The badge keeps the colour it was made with.
    EXPECT_EQ(first->getVersionBadge()->getColour(), juce::Colour(0xFF564E71));

    // The next start takes the remembered colours.
    setDefaultThemeColours();
    // The colours are global, so without the reset above the green left by the first part would
    // satisfy these checks even if the new processor loaded nothing.
    PluginProcessor later;
    EXPECT_EQ(TambColor::mid, green);
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF051005));
}

TEST_F(EditorTest, AHostStateWithAHugePresetNameNeverReachesTheNameFieldWhole)
{
    // Another instance's state, of another sound, under the given name.
    auto stateNamed = [](const juce::String& name)
    {
        PluginProcessor other;
        other.stateManager->setParameterValue(ParamIndex::CUTOFF, 25.0f);
        auto state = other.stateManager->getState();
        state.getChildWithName(StateTree::PRESET).setProperty(StateTree::PRESET_NAME, name, nullptr);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary(*state.createXml(), blob);
        return blob;
    };
    const struct
    {
        const char* what;
        int nameLength;
        bool loads;
    } cases[] = {
        // Written as character references, each character takes about 7 bytes.
        {"2,000,000 characters in 14 MB, more than a preset file may hold: refused", 2000000, false},
        {"100,000 characters in 700 kB: loads with the name cut", 100000, true},
    };
    // Stays open through both loads, so a window that was there before the state arrived is
    // painted as well as one opened afterwards.
    const auto openBefore = openAt(processor, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto name = longPresetName(c.nameLength);
        const auto blob = stateNamed(name);
        // Ties each case to the real size limit: if the limit or the encoding changes so that a
        // case falls on the other side, the test stops here.
        ASSERT_EQ(static_cast<juce::int64>(blob.getSize()) > PresetFiles::maxFileBytes, !c.loads);
        // Cutoff shows whether the state was taken: the incoming one holds 25, so 70 surviving
        // means it was refused as a whole, name included.
        processor.stateManager->setParameterValue(ParamIndex::CUTOFF, 70.0f);
        processor.stateManager->setPresetName("current");

        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        EXPECT_EQ(processor.stateManager->getParameterValue(ParamIndex::CUTOFF), c.loads ? 25.0f : 70.0f);
        const auto openAfter = std::make_unique<PluginEditor>(processor);
        const auto shown = PresetFiles::withoutModifiedMark(openAfter->getPresetControls().nameField.editor.getText());
        if (c.loads)
            expectNameCutForAPresetFile(shown, name);
        else
            EXPECT_EQ(shown, "current");
        for (auto* editor : {openBefore.get(), openAfter.get()})
            EXPECT_TRUE(editor->createComponentSnapshot(editor->getLocalBounds()).isValid());
    }
}

TEST_F(EditorTest, OpeningAndClosingWithMenusOpenLeavesNothingBehind)
{
    writeTheme("a.theme", R"(<COLOR id="Mid" value="22AA44"/>)");
    // The host's window: editors come and go inside it.
    juce::Component hostWindow;
    OnDesktop desktop(hostWindow, {100, 100, 1600, 960});
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto editor = std::make_unique<PluginEditor>(processor);
        hostWindow.addAndMakeVisible(*editor);
        if (cycle % 2 == 0)
            editor->getInterfaceMenu().showThemeMenu();
        else
            editor->getPresetControls().showPresetMenu();
        // The pump takes 0 to 4 in turn while the menus alternate, so every ten cycles cover both
        // menus with each amount, including closing before any message has run.
        pumpMessages(cycle % 5);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 1) << "cycle " << cycle;
        editor.reset();
        // Closing the window closes its menu: nothing is left floating over the host.
        pumpMessages(5);
        // The streamed text is evaluated only when the check fails, and a modal component then
        // exists, so dereferencing it is valid.
        ASSERT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0)
            << "cycle " << cycle << ": " << typeid(*juce::Component::getCurrentlyModalComponent()).name() << " visible "
            << juce::Component::getCurrentlyModalComponent()->isVisible();
    }
    // Returns true if it found a menu to dismiss, so false means that no menu outlived its editor.
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
}
} // namespace
