/*
 * Checks a bar that lists preset files, steps through them with two arrows, offers them in a menu
 * with init and save commands, and shows an editable name. The fixture writes small preset files,
 * then a test builds the bar on the fixture's state and reads the result back from both the state
 * and the name field. The files must exist before the bar is built, because its list is expected
 * at once. Menu choices skip the popup window: ids from a freshly built menu go straight to the
 * handler. The last two tests use mouse events on a desktop window instead.
 */
#include "tests/support/StateTestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/PresetControls.h"

#include <gtest/gtest.h>

namespace
{
class PresetControlsTest : public ::testing::Test
{
protected:
    juce::File presets() const { return folder.presetsFolder(); }

    // A preset whose cutoff tells which file was loaded.
    juce::File writePreset(const juce::String& path, float cutoff)
    {
        const auto file = presets().getChildFile(path);
        file.getParentDirectory().createDirectory();
        // A separate state produces the file, so writing presets leaves the fixture's own state
        // untouched.
        StateRig source;
        source->setParameterValue(ParamIndex::CUTOFF, cutoff);
        // This name differs from the file names used in the tests, so a field showing "b" after
        // loading user/b proves that the name comes from the file and not from the stored state.
        source->setPresetName("stored name");
        const auto xml = source->getState().createXml();
        // An ASSERT macro returns without a value and so can't be used in a function that returns
        // a file; a failed write is reported here and the test goes on.
        EXPECT_TRUE(xml->writeTo(file));
        return file;
    }

    // Flattens one menu level into id and text pairs, with -1 standing for a separator. The
    // iterator doesn't descend, so a group appears only by its name and its files need a second
    // call on the submenu.
    static std::vector<std::pair<int, juce::String>> items(const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> result;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            result.emplace_back(it.getItem().isSeparator ? -1 : it.getItem().itemID, it.getItem().text);
        return result;
    }

    // The comparison respects case, so "Bass" and "bass" find different groups. The pointer
    // belongs to the menu and must not outlive it; it is null when no item has that text or the
    // item has no submenu.
    static const juce::PopupMenu* submenu(const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();
        return nullptr;
    }

    // Rebuilds the menu for each choice, since ids are running numbers that shift when the list of
    // presets grows.
    void choose(PresetControls& bar, int id)
    {
        auto built = bar.buildPresetMenu();
        bar.handleMenuResult(id, built.presetIds, built.initId, built.saveId);
    }

    float cutoff() { return rig->getParameterValue(ParamIndex::CUTOFF); }
    juce::String shown(PresetControls& bar) { return bar.nameField.editor.getText(); }

    // Declared before the state, so the folder is set up first and outlives it.
    TemporaryUserFolder folder;
    StateRig rig;
};

TEST(PresetDisplayName, IsTheFileNameBeforeItsLastDotInLowerCase)
{
    // Only the last dot cuts: "a.b.kelto-quon" gives "a.b". A dot that opens the file name doesn't
    // count as one, so ".kelto-quon" stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Soft Pad.kelto-quon", "soft pad"},
        {"/p/a.b.kelto-quon", "a.b"},
        {"/p/.kelto-quon", ".kelto-quon"},
        {"/p/plain", "plain"},
        {"/p/x/UP.x", "up"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(presetDisplayName(juce::File(path)), name) << path;
}

TEST_F(PresetControlsTest, WithoutPresetsTheMenuOffersInitAndSaveOnly)
{
    PresetControls bar(*rig);
    const auto built = bar.buildPresetMenu();
    EXPECT_EQ(items(built.menu), (std::vector<std::pair<int, juce::String>>{{1, "init"}, {2, "save"}}));
    // An empty list has no size to wrap around, so steps in both directions must leave the index
    // at 0 and the name alone.
    bar.stepPreset(1);
    bar.stepPreset(-1);
    EXPECT_EQ(bar.getCurrentIndex(), 0);
    EXPECT_EQ(shown(bar), "new sound");
}

TEST_F(PresetControlsTest, PresetsAreGroupedByTopFolderSortedIgnoringCaseWithRunningIds)
{
    // Only the top folder makes a group, so Bass/Deep/x lands in Bass, and a file lying directly
    // in the presets folder joins "user". Bass and bass remain two groups, which needs a file
    // system that tells them apart.
    writePreset("a.kelto-quon", 1);
    writePreset("user/b.kelto-quon", 2);
    writePreset("Bass/Deep/x.kelto-quon", 3);
    writePreset("Bass/y.kelto-quon", 4);
    writePreset("lead/Init.kelto-quon", 5);
    writePreset("lead/init.x.kelto-quon", 6);
    writePreset("bass/z.kelto-quon", 7);

    PresetControls bar(*rig);
    EXPECT_EQ(bar.getGroupNames().joinIntoString("|"), "Bass|bass|lead|user");
    const auto built = bar.buildPresetMenu();

    const auto top = items(built.menu);
    ASSERT_EQ(top.size(), 7u);
    EXPECT_EQ(top[0].second, "Bass");
    EXPECT_EQ(top[1].second, "bass");
    EXPECT_EQ(top[2].second, "lead");
    EXPECT_EQ(top[3].second, "user");
    EXPECT_EQ(top[4].first, -1);
    // The seven presets take ids 1 to 7 in menu order, so init follows with 8 and save with 9; the
    // separator uses up no id.
    EXPECT_EQ(top[5], (std::pair<int, juce::String>{8, "init"}));
    EXPECT_EQ(top[6], (std::pair<int, juce::String>{9, "save"}));
    EXPECT_EQ(built.initId, 8);
    EXPECT_EQ(built.saveId, 9);

    // Listing order is the state manager's sorted paths; a group keeps its files in that order.
    EXPECT_EQ(items(*submenu(built.menu, "Bass")), (std::vector<std::pair<int, juce::String>>{{1, "x"}, {2, "y"}}));
    EXPECT_EQ(items(*submenu(built.menu, "bass")), (std::vector<std::pair<int, juce::String>>{{3, "z"}}));
    EXPECT_EQ(items(*submenu(built.menu, "lead")),
              (std::vector<std::pair<int, juce::String>>{{4, "init"}, {5, "init.x"}}));
    EXPECT_EQ(items(*submenu(built.menu, "user")), (std::vector<std::pair<int, juce::String>>{{6, "a"}, {7, "b"}}));

    // Ids lead to the right files: a preset named init is a preset, not the command.
    choose(bar, 4);
    // Cutoff 5 marks lead/Init. The init command would have shown "new sound" instead.
    EXPECT_FLOAT_EQ(cutoff(), 5.0f);
    EXPECT_EQ(shown(bar), "init");
    choose(bar, 7);
    EXPECT_FLOAT_EQ(cutoff(), 2.0f);
    EXPECT_EQ(shown(bar), "b");
}

TEST_F(PresetControlsTest, ArrowsWrapThroughTheListOrder)
{
    writePreset("user/one.kelto-quon", 10);
    writePreset("user/two.kelto-quon", 20);
    writePreset("user/three.kelto-quon", 30);
    // Sorted: one, three, two.
    {
        // A new bar stands at index 0, so the first step to the right reaches the second file, not
        // the first.
        PresetControls bar(*rig);
        bar.stepPreset(1);
        EXPECT_EQ(bar.getCurrentIndex(), 1);
        EXPECT_FLOAT_EQ(cutoff(), 30.0f);
        EXPECT_EQ(shown(bar), "three");
    }
    {
        PresetControls bar(*rig);
        bar.stepPreset(-1);
        // One step left of index 0 wraps to the last of three files, index 2.
        EXPECT_EQ(bar.getCurrentIndex(), 2);
        EXPECT_FLOAT_EQ(cutoff(), 20.0f);
        choose(bar, 3);    // the menu loads index 2 ...
        bar.stepPreset(1); // ... and the right arrow goes on to 0
        EXPECT_EQ(bar.getCurrentIndex(), 0);
        EXPECT_FLOAT_EQ(cutoff(), 10.0f);
    }
}

TEST_F(PresetControlsTest, AFailedLoadKeepsTheSoundAndTheNameShown)
{
    writePreset("user/a.kelto-quon", 10);
    const auto broken = presets().getChildFile("user/b.kelto-quon");
    // The elements are never closed, so the file exists and is listed but can't be parsed.
    ASSERT_TRUE(broken.replaceWithText("<STATE><PARAMETERS>"));
    const auto vanished = writePreset("user/c.kelto-quon", 30);

    PresetControls bar(*rig);
    bar.stepPreset(-1); // c, then gone
    EXPECT_FLOAT_EQ(cutoff(), 30.0f);
    ASSERT_TRUE(vanished.deleteFile());
    // A folder under the old name keeps the path in existence while leaving nothing there to read.
    ASSERT_TRUE(vanished.createDirectory().wasOk());

    bar.stepPreset(-1); // b does not parse
    // The index moves even though the load fails, so the next step goes past the broken file
    // instead of trying it again. Sound and name still belong to c, the last preset that loaded.
    EXPECT_EQ(bar.getCurrentIndex(), 1);
    EXPECT_FLOAT_EQ(cutoff(), 30.0f);
    EXPECT_EQ(shown(bar), "c");
    bar.stepPreset(1); // c is now a folder
    EXPECT_EQ(bar.getCurrentIndex(), 2);
    EXPECT_EQ(shown(bar), "c");
    EXPECT_FLOAT_EQ(cutoff(), 30.0f);
}

TEST_F(PresetControlsTest, LoadingKeepsTheInterfaceScaleOfTheOpenWindow)
{
    StateRig big;
    big->setParameterValue(ParamIndex::UI_SCALE, 2.0f);
    presets().getChildFile("user").createDirectory();
    ASSERT_TRUE(big->getState().createXml()->writeTo(presets().getChildFile("user/big.kelto-quon")));
    // Differs from the 2.0 stored in the file, so a load that took over the stored scale would
    // show.
    rig->setParameterValue(ParamIndex::UI_SCALE, 0.75f);

    PresetControls bar(*rig);
    // With one file in the list, a step from index 0 wraps back to 0 and loads it.
    bar.stepPreset(1);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 0.75f);
    // The scale is also kept as a property in the state tree, and that copy must survive the load
    // too.
    EXPECT_EQ(static_cast<float>(rig->getState().getChildWithName(StateTree::PROPERTIES).getProperty("uiscale")),
              0.75f);
}

TEST_F(PresetControlsTest, SaveStoresTheTypedNameWithoutTheMarkAndListsIt)
{
    writePreset("user/a.kelto-quon", 10);
    PresetControls bar(*rig);
    bar.stepPreset(1); // index 0 again: a
    rig->setParameterValue(ParamIndex::CUTOFF, 44.0f);
    // Passing false suppresses the change message, so the state can learn this name only through
    // the save itself.
    bar.nameField.editor.setText("warm pad*", false);

    const auto built = bar.buildPresetMenu();
    bar.handleMenuResult(built.saveId, built.presetIds, built.initId, built.saveId);
    const auto saved = presets().getChildFile("user/warm pad.kelto-quon");
    EXPECT_TRUE(saved.existsAsFile());
    EXPECT_EQ(shown(bar), "warm pad");
    EXPECT_EQ(rig->getPresetName(), "warm pad");
    // Saving doesn't move the position to the new file; the index still points at a.
    EXPECT_EQ(bar.getCurrentIndex(), 0);
    ASSERT_EQ(bar.getPresetFiles().size(), 2);
    // Two presets take ids 1 and 2, init takes 3 and save 4, which shows that the list was read
    // again after saving.
    EXPECT_EQ(bar.buildPresetMenu().saveId, 4);

    // A name the state manager refuses leaves the field as typed and writes nothing.
    bar.nameField.editor.setText("*", false);
    choose(bar, bar.buildPresetMenu().saveId);
    EXPECT_EQ(shown(bar), "*");
    EXPECT_EQ(bar.getPresetFiles().size(), 2);
}

TEST_F(PresetControlsTest, InitGivesANewSoundAndKeepsThePlaceInTheList)
{
    writePreset("user/a.kelto-quon", 10);
    writePreset("user/b.kelto-quon", 20);
    PresetControls bar(*rig);
    bar.stepPreset(1);
    rig->setParameterValue(ParamIndex::UI_SCALE, 1.5f);
    choose(bar, bar.buildPresetMenu().initId);
    EXPECT_EQ(shown(bar), "new sound");
    EXPECT_EQ(rig->getPresetName(), "new sound");
    EXPECT_FLOAT_EQ(cutoff(), PARAMETER_SPECS[ParamIndex::CUTOFF].defaultValue);
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 1.5f);
    // The index stays on b, so the arrows go on from there after init.
    EXPECT_EQ(bar.getCurrentIndex(), 1);
}

TEST_F(PresetControlsTest, TheFieldStartsWithTheStoredNameIncludingTheMark)
{
    rig->setPresetName("lead");
    // The change has to come after the name is set: it is what adds the mark that the new bar must
    // pick up from the state.
    rig->setParameterValueNormalized(ParamIndex::CUTOFF, 0.2f);
    PresetControls bar(*rig);
    EXPECT_EQ(shown(bar), "lead*");
}

TEST_F(PresetControlsTest, TheNameFieldEditsOnAClickAndTakesLowerCaseLettersAndBlanksOnly)
{
    PresetControls bar(*rig);
    bar.setBounds(0, 0, 270, 38);
    OnDesktop desktop(bar, {100, 100, 270, 38});
    PeerMouse mouse(bar);
    auto& editor = bar.nameField.editor;
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_FALSE(editor.getWantsKeyboardFocus());

    mouse.click(editor, {100.0f, 15.0f});
    EXPECT_FALSE(editor.isReadOnly());
    // The whole name is selected by the click, so the insertion below replaces "new sound" rather
    // than adding to it.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, editor.getTotalNumChars()));

    editor.insertTextAtCaret("Soft pad 2");
    pumpMessages(20); // the text editor reports changes asynchronously
    // The capital S and the digit 2 are dropped, while the trailing blank stays.
    EXPECT_EQ(editor.getText(), "oft pad ");
    EXPECT_EQ(rig->getPresetName(), "oft pad ");
    editor.insertTextAtCaret(juce::String::repeatedString("x", 30));
    pumpMessages(20);
    // Eight characters are already there, so only 16 of the 30 fit under the limit of 24.
    EXPECT_EQ(editor.getText().length(), 24);
    EXPECT_EQ(rig->getPresetName(), editor.getText());

    // A click on the field beside its text ends editing, keeping what was typed.
    mouse.click(bar.nameField, {100.0f, 35.0f});
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(editor.getText().length(), 24);
    EXPECT_TRUE(editor.getHighlightedRegion().isEmpty());

    mouse.click(editor, {100.0f, 15.0f});
    EXPECT_FALSE(editor.isReadOnly());
    bar.nameField.textEditorEscapeKeyPressed(editor);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(editor.getText().length(), 24);
}

TEST_F(PresetControlsTest, ArrowClicksStepAndNudgeTheClickedArrowOutAndBack)
{
    ManualAnimationClock clock;
    writePreset("user/a.kelto-quon", 10);
    writePreset("user/b.kelto-quon", 20);
    PresetControls bar(*rig);
    OnDesktop desktop(bar, {100, 100, 270, 38});
    PeerMouse mouse(bar);

    // In the arrows' own coordinates, x 30 hits the right arrow and x 10 the left one.
    mouse.click(bar.arrows, {30.0f, 15.0f});
    EXPECT_EQ(bar.getCurrentIndex(), 1);
    clock.advance(0.0); // the animation starts at the next frame
    clock.advance(75.0);
    // At 75 ms the arrow is about as far out as it goes; another 100 ms later it is back at rest.
    EXPECT_NEAR(bar.arrows.rightNudge, 1.0f, 0.05f);
    EXPECT_EQ(bar.arrows.leftNudge, 0.0f);
    clock.advance(100.0);
    EXPECT_NEAR(bar.arrows.rightNudge, 0.0f, 1e-4f);

    mouse.click(bar.arrows, {10.0f, 15.0f});
    EXPECT_EQ(bar.getCurrentIndex(), 0);
    clock.advance(0.0);
    clock.advance(40.0);
    EXPECT_GT(bar.arrows.leftNudge, 0.2f);
    // A quarter and three quarters of the way through give the same offset, one on the way out and
    // one on the way back.
    EXPECT_EQ(PresetArrows::nudgeFor(0.25f), 0.5f);
    EXPECT_EQ(PresetArrows::nudgeFor(0.75f), 0.5f);
}
} // namespace
