#include "ui/controls/ParameterLabel.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

const juce::String ParameterLabel::allowedCharacters{"0123456789.-+"};

ParameterLabel::ParameterLabel(bool& hoveredFlag, StateManager& state, ParameterIndex index)
    : stateManager(state), binding(state, index), textColor(TambColor::bright), ownerHovered(hoveredFlag)
{
    editor.setMultiLine(false);
    editor.setReturnKeyStartsNewLine(false);
    editor.setReadOnly(false);
    editor.setScrollbarsShown(false);
    editor.setCaretVisible(true);
    editor.setPopupMenuEnabled(false);
    applyInputFilter();
    editor.setReadOnly(true);

    editor.addMouseListener(this, false);
    editor.setWantsKeyboardFocus(false);

    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::textColourId, textColor);
    editor.setColour(juce::TextEditor::highlightColourId, textColor);
    editor.setColour(juce::CaretComponent::caretColourId, textColor);
    editor.setColour(juce::TextEditor::highlightedTextColourId, TambColor::dark);

    editor.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));
    editor.setJustification(justification);

    addAndMakeVisible(editor);
    editor.addListener(this);

    text = stateManager.getParameterText(binding.index(), maxLength);
    editor.setText(text, false);
    editor.setVisible(false);
}

// The bound colour value is held by plain pointer and used here, so it must outlive the label.
ParameterLabel::~ParameterLabel()
{
    if (boundColorValue != nullptr)
        boundColorValue->removeListener(this);
    editor.removeListener(this);
    editor.removeMouseListener(this);
}

void ParameterLabel::setColorValue(juce::Value& colorValue)
{
    if (boundColorValue != nullptr)
        boundColorValue->removeListener(this);
    boundColorValue = &colorValue;
    boundColorValue->addListener(this);
}

void ParameterLabel::showText(const juce::String& newText, bool notify)
{
    editor.setText(newText, notify);
}

void ParameterLabel::refreshText()
{
    text = stateManager.getParameterText(binding.index(), maxLength);
    // A notification must not wipe out what the user is typing; Escape shows the fresh text.
    if (!isTyping())
        showText(text, false);
}

// Collapses the selection to an empty range at the caret, so the caret itself does not move.
void ParameterLabel::clearSelection()
{
    editor.setHighlightedRegion(juce::Range<int>::emptyRange(editor.getCaretPosition()));
}

// JUCE posts a text editor's focus-lost callback as a message, so `editing` is already false when
// it arrives and the discarded entry is not committed.
void ParameterLabel::endEdit()
{
    editor.giveAwayKeyboardFocus();
    editor.setWantsKeyboardFocus(false);
    showText(text, false);
    editor.setReadOnly(true);
    clearSelection();
    editing = false;
    call(onEditEnd);
}

void ParameterLabel::setJustification(juce::Justification newJustification)
{
    justification = newJustification;
    if (editor.getJustificationType() != justification)
    {
        editor.setJustification(justification);
        // The bounds have not changed, so the editor's layout has to be asked for directly.
        editor.resized();
        editor.repaint();
    }
}

void ParameterLabel::applyInputFilter()
{
    editor.setInputRestrictions(maxLength, allowedCharacters);
}

void ParameterLabel::setMaxLength(int newMaxLength)
{
    // JUCE takes a length limit of 0 as no limit, so at least 1 is kept.
    maxLength = juce::jmax(1, newMaxLength);
    applyInputFilter();
    refreshText();
}

//==============================================================================
void ParameterLabel::mouseEnter(const juce::MouseEvent&)
{
    ownerHovered = true;
}

void ParameterLabel::mouseExit(const juce::MouseEvent&)
{
    ownerHovered = false;
}

// The editor must be visible and willing to take focus before it grabs it, otherwise the grab has
// no effect. A press inside an open entry runs all of this again.
void ParameterLabel::mouseDown(const juce::MouseEvent&)
{
    editor.setVisible(true);
    editor.setReadOnly(false);
    editor.setWantsKeyboardFocus(true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    editing = true;
    call(onEditStart);
}

void ParameterLabel::mouseUp(const juce::MouseEvent&)
{
    // The editor's own mouse-up has just put the caret at the pointer; typing must replace the
    // whole value, and with a full-length value shown nothing could be typed otherwise.
    if (isTyping())
        editor.selectAll();
}

void ParameterLabel::mouseDoubleClick(const juce::MouseEvent&)
{
    // The editor's double click selects one word only.
    if (isTyping())
        editor.selectAll();
}

void ParameterLabel::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Over the editor the step arrives twice: once as the editor's mouse listener and once passed
    // up by the editor itself. Only the latter goes on to the owner.
    if (e.eventComponent == this)
        juce::Component::mouseWheelMove(e, wheel);
}

void ParameterLabel::resized()
{
    editor.setBounds(getLocalBounds());
}

//==============================================================================
void ParameterLabel::commit()
{
    call(onBeforeValueEntered);
    const auto typed = static_cast<float>(editor.getText().getDoubleValue());
    binding.setPlain(typed);
    text = stateManager.getParameterText(binding.index(), maxLength);
    showText(text, true);
    call(onValueEntered);
}

void ParameterLabel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Must come before `editing` is cleared; the focus-lost callback that follows then finds no
    // open entry and does not commit twice.
    commit();
    editor.setReadOnly(true);
    editor.giveAwayKeyboardFocus();
    editor.setWantsKeyboardFocus(false);
    editing = false;
    call(onEditEnd);
}

void ParameterLabel::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    showText(text, false);
    editor.setReadOnly(true);
    clearSelection();
    editor.giveAwayKeyboardFocus();
    editor.setWantsKeyboardFocus(false);
    editing = false;
    call(onEditEnd);
}

// Clicking elsewhere during an entry applies it, unlike Escape. onEditEnd is called whether or not
// an entry was open.
void ParameterLabel::textEditorFocusLost(juce::TextEditor&)
{
    if (editing)
        commit();
    editor.setReadOnly(true);
    clearSelection();
    call(onEditEnd);
}

//==============================================================================
void ParameterLabel::valueChanged(juce::Value& value)
{
    // Eight hex digits, alpha first: "ffff8000" is opaque with red 255, green 128 and blue 0.
    textColor = juce::Colour(static_cast<juce::uint32>(value.toString().getHexValue32()));
    for (const auto id :
         {static_cast<int>(juce::TextEditor::textColourId), static_cast<int>(juce::TextEditor::highlightColourId),
          static_cast<int>(juce::CaretComponent::caretColourId)})
    {
        // This also changes the default for other components that share the look-and-feel and set
        // no colour of their own.
        getLookAndFeel().setColour(id, textColor);
        editor.setColour(id, textColor);
    }
    // Text already in a JUCE editor keeps the colour it was inserted with; applying the unchanged
    // font also recolours it.
    editor.applyFontToAllText(editor.getFont());
    editor.lookAndFeelChanged();
    editor.repaint();
    repaint();
}
