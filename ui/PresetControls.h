#pragma once

#include "state/StateManager.h"
#include "ui/PresetArrows.h"
#include "ui/PresetName.h"
#include "ui/PresetPopupLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

// A preset file's name as the bar shows it: without folder and extension, in lower case.
juce::String presetDisplayName(const juce::File& file);

// The preset bar: name field, previous/next arrows and the menu of presets grouped by folder,
// with "init" and "save".
class PresetControls : public juce::Component
{
public:
    explicit PresetControls(StateManager& state);
    ~PresetControls() override;

    struct Menu
    {
        juce::PopupMenu menu;
        std::map<int, int> presetIds; // menu id to index in the preset list
        int initId = 0;
        int saveId = 0;
    };

    // The preset menu as a click on the menu button shows it.
    Menu buildPresetMenu();
    void showPresetMenu();
    void handleMenuResult(int result, const std::map<int, int>& presetIds, int initId, int saveId);
    void stepPreset(int delta);

    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    const juce::StringArray& getGroupNames() const noexcept { return groupNames; }
    const std::map<juce::String, juce::Array<juce::File>>& getGroupedFiles() const noexcept { return groupedFiles; }
    int getCurrentIndex() const noexcept { return currentIndex; }

    PresetName nameField;
    PresetArrows arrows;
    PresetMenu menuButton;

private:
    void rescanPresets();
    void groupPresets();
    void loadPreset(int index);
    void initSound();
    void savePreset();
    void showName(const juce::String& name);

    StateManager& stateManager;
    // A menu of ours is open: closing the window closes it too.
    bool menuShowing = false;
    // Shared with the open menu, which may outlive this component by a few messages.
    std::shared_ptr<PresetPopupLook> popupLook = std::make_shared<PresetPopupLook>();
    juce::Array<juce::File> presetFiles;
    juce::StringArray groupNames;
    std::map<juce::String, juce::Array<juce::File>> groupedFiles;
    int presetCount = 0;
    int currentIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetControls)
};
