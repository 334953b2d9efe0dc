/*
 * Shows a popup menu and carries out the choice made in it: a new interface scale, or a theme file
 * whose colours replace the shared ones. buildMenu lists the theme files and gives each an item
 * id, showThemeMenu opens the result asynchronously, and its callback passes the chosen id to
 * handleMenuResult. A theme then goes through applyTheme, which reads the file, changes the
 * colours, notifies the live menus and writes the settings file. The process-wide list holds each
 * menu from its constructor to its destructor.
 */
#include "ui/InterfaceMenu.h"

#include "core/params/BoundedXmlReader.h"
#include "core/params/FolderWalk.h"
#include "core/params/SettingsFile.h"
#include "core/params/ThemeColours.h"
#include "core/params/UserFolder.h"
#include "state/PresetFiles.h"

#include <algorithm>
#include <vector>

namespace
{
// Upper bounds passed to the XML reader and the folder walk, as the user's files and folders can
// be of any size.
constexpr juce::int64 maxThemeBytes = 256 * 1024;
constexpr juce::int64 maxSettingsBytes = 1 << 20;
constexpr int maxXmlDepth = 8;
constexpr int maxFolderDepth = 16;
constexpr int maxListedThemes = 2000;
constexpr int maxEntriesSeen = 100000;

// Every interface menu alive in this process: the theme colours are shared, so all editors recolour.
std::vector<InterfaceMenu*>& liveMenus()
{
    static std::vector<InterfaceMenu*> menus;
    return menus;
}

std::unique_ptr<juce::XmlElement> currentThemeElement()
{
    auto theme = std::make_unique<juce::XmlElement>("THEME");
    for (const auto& entry : TambColor::THEME_ENTRIES)
    {
        auto* colour = theme->createNewChildElement("COLOR");
        colour->setAttribute("id", entry.id);
        // Passing false leaves out the alpha, so each value is six hex digits; opaque red becomes
        // FF0000.
        colour->setAttribute("value", entry.colour->toDisplayString(false));
    }
    return theme;
}
} // namespace

//==============================================================================
void UIMenuButton::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void UIMenuButton::paint(juce::Graphics& g)
{
    g.setColour(TambColor::mid);
    g.fillRect(11, 3, 2, 18);
    g.fillRect(3, 11, 18, 2);
}

//==============================================================================
InterfaceMenu::InterfaceMenu(StateManager& state) : stateManager(state)
{
    menuButton.setBounds(0, 0, 24, 24);
    addAndMakeVisible(menuButton);
    menuButton.onClick = [this] { showThemeMenu(); };
    liveMenus().push_back(this);
}

InterfaceMenu::~InterfaceMenu()
{
    // The framework would leave the menu open with nothing behind it.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
    auto& menus = liveMenus();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

juce::File InterfaceMenu::getThemesFolder()
{
    return getUserDataFolder().getChildFile("Themes");
}

juce::Array<juce::File> InterfaceMenu::findThemeFiles()
{
    const auto folder = getThemesFolder();
    // Hidden files are themes too: users name them as they like.
    FolderWalk walk({".theme", true, true}, {maxListedThemes, maxFolderDepth, maxEntriesSeen});
    if (folder.isDirectory())
        walk.scan(folder, 0);
    auto found = walk.files();
    found.sort();
    return found;
}

juce::PopupMenu InterfaceMenu::buildMenu(std::map<int, int>& themeIds)
{
    themeFiles = findThemeFiles();
    themeIds.clear();

    juce::PopupMenu menu;
    // The menu does not own its look, so whoever shows it must keep popupLook alive until the menu
    // has closed.
    menu.setLookAndFeel(popupLook.get());
    popupLook->setSubmenuTexts({"scale", "color"});

    juce::PopupMenu scale;
    const char* const scaleNames[] = {"small", "default", "medium", "large", "huge"};
    // Ids 1 to 5 are the scales. JUCE reports 0 when a menu is dismissed, so no item may use it.
    for (int i = 0; i < 5; ++i)
        scale.addItem(i + 1, scaleNames[i], true, false);
    menu.addSubMenu("scale", scale, true);

    juce::PopupMenu colour;
    for (int i = 0; i < themeFiles.size(); ++i)
    {
        // The third file listed gets id 8 and maps back to position 2. Positions hold only for the
        // listing made by this call.
        const int id = firstThemeId + i;
        colour.addItem(id, themeFiles[i].getFileNameWithoutExtension().toLowerCase(), true, false);
        themeIds[id] = i;
    }
    menu.addSubMenu("color", colour, true);
    return menu;
}

void InterfaceMenu::showThemeMenu()
{
    std::map<int, int> themeIds;
    auto menu = buildMenu(themeIds);
    const auto options = juce::PopupMenu::Options().withTargetComponent(&menuButton).withDeletionCheck(*this);
    menuShowing = true;
    // The captured look stays alive for the menu, and the SafePointer turns null if this component
    // is deleted first, in which case the result is dropped.
    menu.showMenuAsync(options,
                       [self = juce::Component::SafePointer<InterfaceMenu>(this), look = popupLook,
                        ids = std::move(themeIds)](int result)
                       {
                           if (auto* owner = self.getComponent())
                           {
                               owner->menuShowing = false;
                               owner->handleMenuResult(result, ids);
                           }
                       });
}

// A result of 0 matches neither branch, so dismissing the menu changes nothing.
void InterfaceMenu::handleMenuResult(int result, const std::map<int, int>& themeIds)
{
    if (result >= 1 && result <= 5)
    {
        // Item 3, "medium", takes scales[2], which is 1.25. The value is stored before the
        // callback runs, so the callback can rely on it.
        stateManager.setParameterValue(ParamIndex::UI_SCALE, scales[result - 1]);
        if (onScaleChanged)
            onScaleChanged();
    }
    else if (result >= firstThemeId)
    {
        if (const auto it = themeIds.find(result); it != themeIds.end())
            applyTheme(it->second);
    }
}

void InterfaceMenu::applyThemeXml(const juce::XmlElement& root)
{
    TambColor::applyThemeElement(root);

    // A callback may close an editor, and with it an interface menu: check each before calling.
    const auto menus = liveMenus();
    for (auto* menu : menus)
    {
        const auto& live = liveMenus();
        // Only the pointer value is compared here, so a menu deleted by an earlier callback is
        // never dereferenced.
        if (std::find(live.begin(), live.end(), menu) == live.end())
            continue;
        if (menu->onThemeChanged)
            menu->onThemeChanged();
    }
}

void InterfaceMenu::applyTheme(int index)
{
    // An index outside the listing gives an empty file, and the method returns without changing a
    // colour.
    const juce::File file = juce::isPositiveAndBelow(index, themeFiles.size()) ? themeFiles[index] : juce::File();
    if (file.getFullPathName().isEmpty())
        return;
    const auto document = readBoundedXmlFile(file, maxThemeBytes, maxXmlDepth);
    if (document == nullptr)
        return;
    applyThemeXml(*document);
    // Comes after applying, because it saves the colours in force, including those the theme file
    // did not name.
    rememberCurrentTheme();
}

bool rememberCurrentTheme()
{
    const juce::File file = getSettingsFile();
    std::unique_ptr<juce::XmlElement> root;

    if (file.existsAsFile())
    {
        root = readBoundedXmlFile(file, maxSettingsBytes, maxXmlDepth);
        // Not ours to repair: the colours stay in force while the plug-in runs.
        if (root == nullptr)
            return false;
        // Collected first, because removing a child while iterating over the children would break
        // the iteration.
        std::vector<juce::XmlElement*> themes;
        for (auto* child : root->getChildIterator())
            if (child->getTagName().equalsIgnoreCase("THEME"))
                themes.push_back(child);
        for (auto* theme : themes)
            root->removeChildElement(theme, true);
    }
    else
    {
        file.getParentDirectory().createDirectory();
        root = std::make_unique<juce::XmlElement>("SETTINGS");
    }

    root->addChildElement(currentThemeElement().release());
    return PresetFiles::writeAtomically(*root, file);
}
