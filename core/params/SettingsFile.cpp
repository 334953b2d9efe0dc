/*
 * Locates the settings file and builds its XML in memory, a THEME element with one COLOR child for
 * each theme entry; neither function writes to disk.
 */
#include "core/params/SettingsFile.h"

#include "core/params/ThemeColours.h"
#include "core/params/UserFolder.h"

juce::File getSettingsFile()
{
    return getUserDataFolder().getChildFile("kelto.settings");
}

std::unique_ptr<juce::XmlElement> createSettingsDocument(const juce::String (&values)[6])
{
    auto settings = std::make_unique<juce::XmlElement>("SETTINGS");
    auto* theme = settings->createNewChildElement("THEME");
    for (size_t i = 0; i < 6; ++i)
    {
        auto* colour = theme->createNewChildElement("COLOR");
        colour->setAttribute("id", TambColor::THEME_ENTRIES[i].id);
        // Stored as given, without a validity check; applyThemeElement() does that when reading.
        colour->setAttribute("value", values[i]);
    }
    return settings;
}
