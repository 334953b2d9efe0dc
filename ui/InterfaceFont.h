#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded interface typeface at height 14, shared by every editor in the process.
// Callers copy it and set their own height with withHeight.
const juce::FontOptions& getInterfaceFont();
