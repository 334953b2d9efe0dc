/*
 * Switches a text editor between a resting label and a writable field. The component also listens
 * to the editor's mouse events, so mouseDown sees clicks on the text and beside it and opens or
 * ends editing accordingly. The keyboard and focus callbacks all lead to stopEditing, and text
 * changes go out through onTextChanged.
 */
#include "ui/PresetName.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

PresetName::PresetName()
{
    editor.setName({});
    editor.setPasswordCharacter(0);
    editor.setMultiLine(false);
    editor.setReturnKeyStartsNewLine(false);
    editor.setReadOnly(true);
    editor.setScrollbarsShown(false);
    editor.setCaretVisible(true);
    editor.setPopupMenuEnabled(false);
    editor.setInputRestrictions(maxLength, allowedCharacters);
    editor.setWantsKeyboardFocus(false);
    // Mouse events are not passed up to a parent by themselves; without this a click on the text
    // would never reach mouseDown.
    editor.addMouseListener(this, false);

    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::textColourId, TambColor::mid);
    editor.setColour(juce::TextEditor::highlightColourId, TambColor::mid);
    editor.setColour(juce::CaretComponent::caretColourId, TambColor::mid);
    editor.setColour(juce::TextEditor::highlightedTextColourId, TambColor::dark);

    editor.setFont(juce::Font(getInterfaceFont().withHeight(28.0f)));
    editor.setJustification(juce::Justification::right);

    addAndMakeVisible(editor);
    editor.addListener(this);
    editor.setText("new sound", false);
}

PresetName::~PresetName()
{
    editor.removeListener(this);
    editor.removeMouseListener(this);
}

void PresetName::mouseDown(const juce::MouseEvent& event)
{
    // The event can come from the editor or from this component, so its position is converted
    // before it is compared with the editor's bounds.
    const auto position = event.getEventRelativeTo(this).getPosition();
    if (editor.getBounds().contains(position))
    {
        editor.setReadOnly(false);
        // Has to come before the grab, because a component that does not want the focus will not
        // take it.
        editor.setWantsKeyboardFocus(true);
        editor.grabKeyboardFocus();
        editor.selectAll();
    }
    else
    {
        stopEditing();
    }
}

void PresetName::stopEditing()
{
    editor.setReadOnly(true);
    // Losing the focus leads back here through textEditorFocusLost. The repeat is harmless because
    // each step sets a fixed state.
    editor.giveAwayKeyboardFocus();
    editor.setWantsKeyboardFocus(false);
    editor.setHighlightedRegion({});
}

void PresetName::textEditorTextChanged(juce::TextEditor&)
{
    if (onTextChanged)
        onTextChanged();
}

void PresetName::textEditorReturnKeyPressed(juce::TextEditor&)
{
    stopEditing();
}

void PresetName::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    stopEditing();
}

void PresetName::textEditorFocusLost(juce::TextEditor&)
{
    stopEditing();
}

void PresetName::refreshColors()
{
    editor.setColour(juce::TextEditor::textColourId, TambColor::mid);
    editor.setColour(juce::TextEditor::highlightColourId, TambColor::mid);
    editor.setColour(juce::TextEditor::highlightedTextColourId, TambColor::dark);
    editor.setColour(juce::CaretComponent::caretColourId, TambColor::mid);
    // The new text colour would otherwise apply only to text inserted later; setting the same font
    // again also recolours the text already there.
    editor.applyFontToAllText(editor.getFont());
    editor.lookAndFeelChanged();
    editor.repaint();
}
