/*
 * Works out the per-user folder's path without creating it.
 */
#include "core/params/UserFolder.h"

juce::File getUserDataFolder()
{
    juce::File base = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
#if JUCE_LINUX || JUCE_BSD
    // An unset variable gives an empty text, which leaves the base unchanged.
    const juce::String xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath(xdg))
        base = juce::File(xdg);
#endif
    return base.getChildFile("Tamb").getChildFile("Kelto-Quon");
}
