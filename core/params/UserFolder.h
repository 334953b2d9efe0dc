#pragma once

#include <juce_core/juce_core.h>

// The per-user folder ".../Tamb/Kelto-Quon" that holds the settings file, presets and themes.
// On Linux it follows XDG_CONFIG_HOME when that is an absolute path, else JUCE's
// user application-data folder.
juce::File getUserDataFolder();
