#pragma once

#include "state/StateManager.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The value read-out and number entry of one parameter, placed by a control over the band where
// it draws the parameter's name. The owner decides when the value shows, by making the editor
// visible; a press on the label turns it into a number field.
class ParameterLabel : public juce::Component, public juce::TextEditor::Listener, public juce::Value::Listener
{
public:
    ParameterLabel(bool& ownerHovered, StateManager& stateManager, ParameterIndex parameterIndex);
    ~ParameterLabel() override;

    // The label's text colour follows this value (ARGB as hexadecimal text) from its next change on.
    void setColorValue(juce::Value& colorValue);
    void refreshText();
    // Leaves any text entry without applying it.
    void endEdit();
    void setJustification(juce::Justification newJustification);
    // The longest value text shown and typed; re-applies the input filter.
    void setMaxLength(int newMaxLength);

    juce::TextEditor& getEditor() noexcept { return editor; }
    const juce::TextEditor& getEditor() const noexcept { return editor; }
    bool isEditing() const noexcept { return editing; }
    // True while the editor takes typed text (an entry is open and not yet applied).
    bool isTyping() const noexcept { return editing && !editor.isReadOnly(); }
    int getMaxLength() const noexcept { return maxLength; }
    juce::Colour getTextColor() const noexcept { return textColor; }

    std::function<void()> onBeforeValueEntered;
    std::function<void()> onValueEntered;
    std::function<void()> onEditStart;
    std::function<void()> onEditEnd;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    void valueChanged(juce::Value&) override;

    static const juce::String allowedCharacters;

private:
    void commit();
    void applyInputFilter();
    void clearSelection();
    void showText(const juce::String& newText, bool notify);
    static void call(const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }

    juce::TextEditor editor;
    StateManager& stateManager;
    // A typed value reaches the host as one short gesture of its own.
    ParameterBinding binding;
    juce::Colour textColor;
    juce::Value* boundColorValue = nullptr;
    juce::String text;
    int maxLength = 5;
    bool& ownerHovered;
    bool editing = false;
    float fontHeight = 28.0f;
    juce::Justification justification = juce::Justification::centred;

    JUCE_DECLARE_NON_COPYABLE(ParameterLabel)
};
