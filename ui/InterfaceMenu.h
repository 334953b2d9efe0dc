#pragma once

#include "state/StateManager.h"
#include "ui/PresetPopupLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

// The plus sign that opens the interface menu. It draws in the current Mid at every paint.
class UIMenuButton : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onClick;
};

// The interface menu: "scale" sets the interface scale, "color" applies one of the user's theme
// files to the six theme colours, recolours every open editor of the process and remembers the
// colours in the settings file for the next start.
class InterfaceMenu : public juce::Component
{
public:
    explicit InterfaceMenu(StateManager& state);
    ~InterfaceMenu() override;

    static constexpr int firstThemeId = 6;
    static constexpr float scales[5] = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

    // Every regular ".theme" file below the per-user Themes folder (hidden ones included,
    // links followed but never round a cycle), sorted by full path.
    static juce::Array<juce::File> findThemeFiles();
    static juce::File getThemesFolder();

    // Lists the theme files anew and opens the menu at the button; returns at once.
    void showThemeMenu();

    // The menu as showThemeMenu builds it, with the map from item id to position in themeFiles.
    juce::PopupMenu buildMenu(std::map<int, int>& themeIds);
    void handleMenuResult(int result, const std::map<int, int>& themeIds);

    // Sets the colours that the document names with valid values, then tells every open editor.
    void applyThemeXml(const juce::XmlElement& root);
    // Applies theme file number index of the last listing and remembers the resulting colours.
    void applyTheme(int index);

    const juce::Array<juce::File>& getThemeFiles() const noexcept { return themeFiles; }
    UIMenuButton& getMenuButton() noexcept { return menuButton; }

    std::function<void()> onThemeChanged;
    std::function<void()> onScaleChanged;

private:
    StateManager& stateManager;
    UIMenuButton menuButton;
    // A menu of ours is open: closing the window closes it too.
    bool menuShowing = false;
    // Shared with the open menu, which may outlive this component by a few messages.
    std::shared_ptr<PresetPopupLook> popupLook = std::make_shared<PresetPopupLook>();
    juce::Array<juce::File> themeFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InterfaceMenu)
};

// Writes the six colours now in force as the settings file's only THEME. A settings file that
// cannot be read is left alone. Returns true when the file was written.
bool rememberCurrentTheme();
