/*
 * Keeps the preset bar and the state manager in step. A rescan copies the manager's file list and
 * sorts the files into groups by top-level folder, and the menu is built from those groups. Menu
 * picks and arrow steps both end in loadPreset with an index into the scanned list, so the list,
 * its count and its groups are rebuilt together. Text typed into the field goes to the state
 * manager as the preset name, while names the bar shows by itself do not take that path.
 */
#include "ui/PresetControls.h"

#include "state/PresetFiles.h"

#include <algorithm>

juce::String presetDisplayName(const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar('.');
    // Cuts at the last dot, so "Deep.Bass.xyz" becomes "deep.bass". A dot in first place is not an
    // extension: ".xyz" keeps its whole name instead of becoming empty.
    return (dot > 0 ? name.substring(0, dot) : name).toLowerCase();
}

PresetControls::PresetControls(StateManager& state) : stateManager(state)
{
    showName(stateManager.getPresetName());

    nameField.editor.setBounds(0, -1, 186, 32);
    nameField.setBounds(0, -1, 186, 38);
    addAndMakeVisible(nameField);
    nameField.onTextChanged = [this] { stateManager.setPresetName(nameField.editor.getText()); };

    arrows.setBounds(192, 0, 42, 30);
    addAndMakeVisible(arrows);
    arrows.onArrowClick = [this](int delta) { stepPreset(delta); };

    rescanPresets();

    menuButton.setBounds(243, 3, 24, 24);
    addAndMakeVisible(menuButton);
    menuButton.onClick = [this] { showPresetMenu(); };
}

PresetControls::~PresetControls()
{
    // The framework would leave the menu open with nothing behind it.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void PresetControls::showName(const juce::String& name)
{
    // False sends no change message, so a name that is only shown is not written back through
    // onTextChanged.
    nameField.editor.setText(name, false);
    nameField.repaint();
}

void PresetControls::rescanPresets()
{
    presetFiles.clear();
    groupedFiles.clear();
    groupNames.clear();
    presetFiles = stateManager.getPresetFiles();
    presetCount = presetFiles.size();
    groupPresets();
}

void PresetControls::groupPresets()
{
    const auto folder = stateManager.getPresetsFolder();
    const auto separator = juce::File::getSeparatorString();
    for (const auto& file : presetFiles)
    {
        const auto relative = file.getRelativePathFrom(folder);
        auto group = relative.upToFirstOccurrenceOf(separator, false, false);
        // A file directly in the presets folder has no separator in its relative path, so the cut
        // returns the whole path and the file goes to "user". For "bass/deep/one.xyz" the group is
        // "bass".
        if (group.isEmpty() || group == relative)
            group = "user";
        if (!groupNames.contains(group))
            groupNames.add(group);
        groupedFiles[group].add(file);
    }
    // Names that differ only in case stay apart, in a fixed order.
    std::sort(groupNames.strings.begin(), groupNames.strings.end(),
              [](const juce::String& a, const juce::String& b)
              {
                  const int c = a.compareIgnoreCase(b);
                  return c != 0 ? c < 0 : a.compare(b) < 0;
              });
}

PresetControls::Menu PresetControls::buildPresetMenu()
{
    Menu result;
    result.menu.setLookAndFeel(popupLook.get());
    // The look measures items by their text alone, so it needs the group names before the menu is
    // laid out.
    popupLook->setSubmenuTexts(groupNames);

    // Ids start at 1 because a popup menu reports 0 when it closes without a choice. Groups of two
    // and one files get ids 1 to 3, then init is 4 and save is 5.
    int id = 1;
    for (const auto& group : groupNames)
    {
        juce::PopupMenu submenu;
        for (const auto& file : groupedFiles[group])
        {
            submenu.addItem(id, presetDisplayName(file), true, false);
            // Menu order follows the groups, not the scanned list, so the id is mapped back to the
            // file's place in that list.
            result.presetIds[id] = presetFiles.indexOf(file);
            ++id;
        }
        result.menu.addSubMenu(group, submenu, true);
    }
    if (!groupNames.isEmpty())
        result.menu.addSeparator();
    result.initId = id;
    result.saveId = id + 1;
    result.menu.addItem(result.initId, "init", true, false);
    result.menu.addItem(result.saveId, "save", true, false);
    return result;
}

void PresetControls::showPresetMenu()
{
    auto built = buildPresetMenu();
    const auto options = juce::PopupMenu::Options().withTargetComponent(&menuButton).withDeletionCheck(*this);
    menuShowing = true;
    // The callback shares ownership of the look, so the look lasts as long as the callback does.
    // The safe pointer turns null if the bar is destroyed first.
    built.menu.showMenuAsync(options,
                             [self = juce::Component::SafePointer<PresetControls>(this), look = popupLook,
                              ids = std::move(built.presetIds), initId = built.initId,
                              saveId = built.saveId](int result)
                             {
                                 if (auto* bar = self.getComponent())
                                 {
                                     bar->menuShowing = false;
                                     bar->handleMenuResult(result, ids, initId, saveId);
                                 }
                             });
}

void PresetControls::handleMenuResult(int result, const std::map<int, int>& presetIds, int initId, int saveId)
{
    if (result <= 0)
        return;
    if (result == initId)
        initSound();
    else if (result == saveId)
        savePreset();
    else if (const auto it = presetIds.find(result); it != presetIds.end())
        loadPreset(it->second);
}

void PresetControls::savePreset()
{
    const auto typed = PresetFiles::withoutModifiedMark(nameField.editor.getText());
    // The state manager decides what a safe name is; after a save the field shows what it stored.
    if (stateManager.savePreset(typed))
        showName(stateManager.getPresetName());
    // Makes a newly saved file reachable from the menu and the arrows.
    rescanPresets();
}

void PresetControls::stepPreset(int delta)
{
    if (presetCount == 0)
        return;
    // The remainder keeps the sign of the left side: with 5 presets, index 0 and delta -1 give -1,
    // which the next step turns into 4. It also brings an index back into range after the list has
    // become shorter.
    currentIndex = (currentIndex + delta) % presetCount;
    if (currentIndex < 0)
        currentIndex += presetCount;
    loadPreset(currentIndex);
}

void PresetControls::loadPreset(int index)
{
    if (!juce::isPositiveAndBelow(index, presetCount))
        return;
    const auto file = presetFiles[index];
    // A preset that could not be loaded must not look loaded.
    if (stateManager.loadPresetFile(file))
        showName(presetDisplayName(file));
    // Moves on even when loading failed, so the arrows continue from the file that was picked.
    currentIndex = index;
}

void PresetControls::initSound()
{
    stateManager.initPreset();
    showName("new sound");
    // Set explicitly, since showName does not report the new text to the state manager.
    stateManager.setPresetName("new sound");
}
