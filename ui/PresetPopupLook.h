#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset menu and the interface menu: a Mid frame around a Dark field, items in
// the interface font, no ticks, no icons and no drop shadow. Colours are read at every draw, so
// a theme chosen while the plug-in runs shows in the next menu.
class PresetPopupLook : public juce::LookAndFeel_V4
{
public:
    PresetPopupLook() = default;

    // The texts of the items that open a submenu: they are measured with room for the arrow.
    void setSubmenuTexts(const juce::StringArray& texts) { submenuTexts = texts; }

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;

    static constexpr float fontHeight = 24.0f;
    // Room kept at the right of a submenu item's text so that it never runs under the arrow.
    static constexpr int submenuArrowRoom = 16;

private:
    juce::StringArray submenuTexts;
};

// A right-pointing triangle 7 wide and 12 high with a cut tip, filled in the current colour.
void drawSubmenuArrow(juce::Graphics& g, float x, float y);
