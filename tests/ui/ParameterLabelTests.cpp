/*
 * Drives a ParameterLabel through simulated mouse and key input in a real desktop window, then
 * checks its inner text editor, the parameter value and the callbacks. Each test builds its own
 * LabelRig, so parameter, focus and counters start fresh. A typical path is openEntry(), typed
 * characters, a key that ends the entry, and pumpMessages() before the result is read, because
 * focus changes and value notifications arrive through the message loop. The colour test also
 * touches JUCE's shared look and feel, and puts it back itself.
 */
#include "ui/controls/ParameterLabel.h"

#include "core/params/ThemeColours.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/InterfaceFont.h"

#include <gtest/gtest.h>

namespace
{
constexpr ParameterIndex LEVEL = 8; // OP 2 Level, 0 to 100 %

// A label inside an owner that counts the wheel steps passed up to it.
struct Owner : ControlHost
{
    // The event is not handed on to the base class, so the count holds exactly what came up from
    // the label.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelSteps; }
    int wheelSteps = 0;
};

struct LabelRig
{
    // The label is built on the hovered flag and the state manager, so both are declared before it
    // below.
    explicit LabelRig(ParameterIndex index = LEVEL) : label(hovered, *rig, index)
    {
        owner.addAndMakeVisible(label);
        label.setBounds(0, 0, 76, 32);
        label.onEditStart = [this] { ++editStarts; };
        label.onEditEnd = [this] { ++editEnds; };
        label.onBeforeValueEntered = [this] { order.push_back("before"); };
        label.onValueEntered = [this] { order.push_back("entered"); };
    }

    float value() { return rig->getParameterValue(index()); }
    ParameterIndex index() const { return LEVEL; }
    // Half of the 76 by 32 bounds set in the constructor; the two have to change together.
    juce::Point<float> centre() const { return {38.0f, 16.0f}; }

    // Opens text entry with a press on the label, as the user does.
    void openEntry()
    {
        mouse.click(label, centre());
        // Runs what the click posted to the message loop, so that callers find the editor open and
        // focused.
        pumpMessages(5);
    }

    // The order of these members matters. The label uses rig and hovered, and the window and mouse
    // use owner, so each is declared after what it needs. Destruction runs backwards: the mouse
    // and the window go before the label and its owner.
    StateRig rig;
    bool hovered = false;
    Owner owner;
    ParameterLabel label;
    OnDesktop desktop{owner, {100, 100, 120, 60}};
    PeerMouse mouse{owner};
    int editStarts = 0;
    int editEnds = 0;
    std::vector<juce::String> order;
};
} // namespace

TEST(ParameterLabel, StartsHiddenWithTheValueTextAndTheInterfaceFont)
{
    LabelRig r;
    auto& editor = r.label.getEditor();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(r.label.isVisible());
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_FALSE(editor.getWantsKeyboardFocus());
    // Five characters is also the field's starting length limit, so the editor and the state
    // manager must format alike.
    EXPECT_EQ(editor.getText(), r.rig->getParameterText(LEVEL, 5));
    EXPECT_EQ(editor.getBounds(), r.label.getLocalBounds());
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 28.0f);
    // Compares pointers, so the editor must share the very typeface object of the interface font,
    // not one that merely looks the same.
    EXPECT_EQ(editor.getFont().getTypefacePtr(), getInterfaceFont().getTypeface());
    EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), TambColor::bright);
    EXPECT_EQ(editor.findColour(juce::TextEditor::highlightedTextColourId), TambColor::dark);
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
}

TEST(ParameterLabel, APressOpensEntryWithAllTextSelectedEvenWhenTheValueFillsTheField)
{
    LabelRig r;
    r.rig->setParameterValue(LEVEL, 50.0f);
    r.label.refreshText();
    ASSERT_EQ(r.label.getEditor().getText(), "50.00"); // five characters: the field is full

    r.openEntry();
    auto& editor = r.label.getEditor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_TRUE(r.label.isEditing());
    EXPECT_EQ(r.editStarts, 1);
    EXPECT_TRUE(editor.hasKeyboardFocus(false));
    // The release inside the editor moved the caret; the selection must still cover everything.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 5));

    // A second press while typing selects the whole text again.
    typeKeys(r.owner, "7");
    // The 7 replaced all five selected characters. Without the selection the full field would have
    // had no room for it.
    EXPECT_EQ(editor.getText(), "7");
    r.mouse.click(r.label, {10.0f, 16.0f});
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 1));
    r.mouse.doubleClick(r.label, {10.0f, 16.0f});
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 1));

    typeKeys(r.owner, "42");
    pressKey(r.owner, juce::KeyPress::returnKey);
    pumpMessages(20);
    EXPECT_FLOAT_EQ(r.value(), 42.0f);
}

TEST(ParameterLabel, APressOnTheShownValueSelectsItAllAfterTheEditorsOwnRelease)
{
    LabelRig r;
    r.rig->setParameterValue(LEVEL, 50.0f);
    r.label.refreshText();
    auto& editor = r.label.getEditor();
    editor.setVisible(true); // what an owner does while the user works it
    r.mouse.click(r.label, {30.0f, 16.0f});
    // The editor's release puts the caret under the pointer; the label selects everything again.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 5));
    // A selection leaves the caret at one of its two ends, and either end is accepted here.
    EXPECT_TRUE(editor.getCaretPosition() == 0 || editor.getCaretPosition() == 5) << editor.getCaretPosition();
    typeKeys(r.owner, "75");
    EXPECT_EQ(editor.getText(), "75");
}

TEST(ParameterLabel, TypedEntriesApplyTheLeadingNumberLimitedToTheRange)
{
    struct Case
    {
        const char* typed;
        int key; // how the entry ends
        float expected;
        const char* shown;
    };
    // Every case starts from 25. Shown text is exactly five characters: 1.2 is padded to "1.20 "
    // with a space, while 100 is cut to "100.0". "1.2.3" counts only up to the second dot, giving
    // 1.2; "-" and an empty field hold no number and give 0; 99999 is limited to the top of the
    // range, 100.
    const Case cases[] = {
        {"50", juce::KeyPress::returnKey, 50.0f, "50.00"},
        {"50", juce::KeyPress::escapeKey, 25.0f, "25.00"}, // abandoned: the previous text comes back
        {"1.2.3", juce::KeyPress::returnKey, 1.2f, "1.20 "},
        {"-", juce::KeyPress::returnKey, 0.0f, "0.00 "},
        {"", juce::KeyPress::returnKey, 0.0f, "0.00 "},
        {"99999", juce::KeyPress::returnKey, 100.0f, "100.0"},
        {"123456", juce::KeyPress::returnKey, 100.0f, "100.0"}, // the sixth character is refused: 12345
        {"7a", juce::KeyPress::returnKey, 7.0f, "7.00 "},       // letters are refused
        {"+8", juce::KeyPress::returnKey, 8.0f, "8.00 "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        LabelRig r;
        r.rig->setParameterValue(LEVEL, 25.0f);
        r.label.refreshText();
        HostParameterRecorder host(*r.rig, LEVEL);
        r.openEntry();
        // Typing nothing would leave the selected "25.00" in place and Return would enter 25
        // again, so the field is emptied first.
        if (juce::String(c.typed).isEmpty())
            pressKey(r.owner, juce::KeyPress::deleteKey);
        typeKeys(r.owner, c.typed);
        // The filters have to be checked before the ending key, since afterwards the field shows
        // the formatted value.
        if (juce::String(c.typed) == "123456")
            EXPECT_EQ(r.label.getEditor().getText(), "12345");
        if (juce::String(c.typed) == "7a")
            EXPECT_EQ(r.label.getEditor().getText(), "7");
        pressKey(r.owner, c.key);
        pumpMessages(20);

        EXPECT_FLOAT_EQ(r.value(), c.expected);
        EXPECT_EQ(r.label.getEditor().getText(), c.shown);
        EXPECT_TRUE(r.label.getEditor().isReadOnly());
        EXPECT_FALSE(r.label.isEditing());
        EXPECT_FALSE(r.label.getEditor().hasKeyboardFocus(false));
        // More than one call per entry is accepted; only a missing one fails.
        EXPECT_GE(r.editEnds, 1);
        // A typed value reaches the host as one short gesture of its own.
        EXPECT_EQ(host.valuesOutsideGestures(), 0);
        // Only the Escape case expects 25, the starting value. Nothing is written there, so the
        // host must see no gesture, whereas each other case must make exactly one.
        EXPECT_EQ(host.count(HostParameterRecorder::Event::begin), c.expected == 25.0f ? 0 : 1);
        EXPECT_EQ(host.count(HostParameterRecorder::Event::end), c.expected == 25.0f ? 0 : 1);
        // Return reports both callbacks, once each and in this order; Escape reports neither.
        if (c.key == juce::KeyPress::returnKey)
            EXPECT_EQ(r.order, (std::vector<juce::String>{"before", "entered"}));
        else
            EXPECT_TRUE(r.order.empty());
    }
}

TEST(ParameterLabel, FocusMovingAwayAppliesTheEntryAndEndEditAbandonsIt)
{
    {
        LabelRig r;
        juce::TextEditor other;
        r.owner.addAndMakeVisible(other);
        // The label ends at x 76, so this second field lies beside it and serves only as another
        // place for the focus to go.
        other.setBounds(80, 0, 40, 30);
        r.openEntry();
        typeKeys(r.owner, "33");
        other.grabKeyboardFocus();
        pumpMessages(20);
        EXPECT_FLOAT_EQ(r.value(), 33.0f);
        EXPECT_TRUE(r.label.getEditor().isReadOnly());
    }
    {
        LabelRig r;
        r.openEntry();
        typeKeys(r.owner, "33");
        // Taken just before endEdit(), so the later comparison counts only the calls that
        // endEdit() causes.
        const int endsBefore = r.editEnds;
        r.label.endEdit();
        pumpMessages(20);
        // The typed 33 is dropped and the parameter keeps the 0 it had in the new rig.
        EXPECT_FLOAT_EQ(r.value(), 0.0f);
        EXPECT_EQ(r.label.getEditor().getText(), "0.00 ");
        EXPECT_FALSE(r.label.isEditing());
        EXPECT_GT(r.editEnds, endsBefore);
    }
}

TEST(ParameterLabel, NotificationsNeverOverwriteTypedTextAndMaxLengthRulesFilterAndCommit)
{
    LabelRig r;
    r.openEntry();
    typeKeys(r.owner, "6");
    // Changes the value behind the open entry: the typed "6" has to survive the refresh, and 90
    // has to appear once Escape abandons it.
    r.rig->setParameterValue(LEVEL, 90.0f);
    r.label.refreshText(); // what an owner does on a notification
    EXPECT_EQ(r.label.getEditor().getText(), "6");
    pressKey(r.owner, juce::KeyPress::escapeKey);
    pumpMessages(20);
    EXPECT_EQ(r.label.getEditor().getText(), "90.00"); // Escape shows the current value

    r.label.setMaxLength(4);
    // The new limit reformats the shown text at once, from "90.00" to "90.0".
    EXPECT_EQ(r.label.getEditor().getText(), "90.0");
    r.openEntry();
    typeKeys(r.owner, "12345");
    EXPECT_EQ(r.label.getEditor().getText(), "1234");
    pressKey(r.owner, juce::KeyPress::returnKey);
    pumpMessages(20);
    EXPECT_FLOAT_EQ(r.value(), 100.0f);
    // The fifth digit was refused, 1234 was limited to 100, and "100.0" cut to four characters
    // leaves the bare dot.
    EXPECT_EQ(r.label.getEditor().getText(), "100.");
}

TEST(ParameterLabel, WheelOverTheVisibleEditorReachesTheOwnerOnce)
{
    LabelRig r;
    r.mouse.wheel(r.label, r.centre(), 0.2f);
    EXPECT_EQ(r.owner.wheelSteps, 1);
    // The visible editor now lies over the label and gets the wheel first. The total must rise
    // from 1 to 2: still 1 would mean the editor swallowed the step, 3 that it was passed up
    // twice.
    r.label.getEditor().setVisible(true);
    r.mouse.wheel(r.label, r.centre(), 0.2f);
    EXPECT_EQ(r.owner.wheelSteps, 2);
}

TEST(ParameterLabel, EnterAndExitSetTheOwnersHoveredFlag)
{
    LabelRig r;
    r.mouse.move(r.label, r.centre());
    EXPECT_TRUE(r.hovered);
    r.mouse.leave(r.owner);
    EXPECT_FALSE(r.hovered);
    // With the editor visible the pointer enters that child instead of the label's own surface,
    // and the flag must follow all the same.
    r.label.getEditor().setVisible(true);
    r.mouse.move(r.label, r.centre());
    EXPECT_TRUE(r.hovered);
    r.mouse.leave(r.owner);
    EXPECT_FALSE(r.hovered);
}

TEST(ParameterLabel, TheColourValueRecolorsTheTextAndTheSharedLookAndFeelOnTheNextMessagePass)
{
    auto& shared = juce::LookAndFeel::getDefaultLookAndFeel();
    // The default look and feel is shared by the whole process, so a colour left behind would
    // reach later tests. These three are saved before the label changes them.
    const auto savedText = shared.findColour(juce::TextEditor::textColourId);
    const auto savedHighlight = shared.findColour(juce::TextEditor::highlightColourId);
    const auto savedCaret = shared.findColour(juce::CaretComponent::caretColourId);
    {
        juce::Value colour; // outlives the label that listens to it, as a control's own does
        LabelRig r;
        r.label.setColorValue(colour);
        colour = juce::String("ffd2bcd8");
        EXPECT_EQ(r.label.getTextColor(), TambColor::bright); // not yet: the value notifies asynchronously
        pumpMessages(10);
        const juce::Colour expected(0xffd2bcd8);
        EXPECT_EQ(r.label.getTextColor(), expected);
        auto& editor = r.label.getEditor();
        EXPECT_EQ(editor.findColour(juce::TextEditor::textColourId), expected);
        EXPECT_EQ(editor.findColour(juce::TextEditor::highlightColourId), expected);
        EXPECT_EQ(editor.findColour(juce::CaretComponent::caretColourId), expected);
        // Other components that set no colour of their own follow (the label recolours the shared look).
        juce::TextEditor bystander;
        EXPECT_EQ(bystander.findColour(juce::TextEditor::textColourId), expected);
    }
    // Runs after the block has destroyed the label. The checks inside are EXPECTs, which do not
    // return on failure, so the colours are restored even when one fails.
    shared.setColour(juce::TextEditor::textColourId, savedText);
    shared.setColour(juce::TextEditor::highlightColourId, savedHighlight);
    shared.setColour(juce::CaretComponent::caretColourId, savedCaret);
}
