#pragma once

#include <juce_core/juce_core.h>

// The settings file "kelto.settings" in the per-user folder.
juce::File getSettingsFile();

// Builds the SETTINGS document holding the given colours in theme order.
std::unique_ptr<juce::XmlElement> createSettingsDocument(const juce::String (&values)[6]);
