#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The preset name field. At rest it is read-only and takes no focus; a click on its text makes it
// writable with all text selected, and Return, Escape, focus loss or a click beside the text end
// editing with the typed text kept. Typing allows 24 lower-case letters and blanks.
class PresetName : public juce::Component, public juce::TextEditor::Listener
{
public:
    PresetName();
    ~PresetName() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void stopEditing();

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    // Applies the theme's text colours to the field and to the text it already shows.
    void refreshColors();

    static constexpr int maxLength = 24;
    static constexpr const char* allowedCharacters = "abcdefghijklmnopqrstuvwxyz ";

    juce::TextEditor editor;
    std::function<void()> onTextChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetName)
};
