#pragma once

#include <juce_core/juce_core.h>

// Tags and property names of the plug-in state document and preset files.
namespace StateTree
{
inline const juce::Identifier STATE{"STATE"};
inline const juce::Identifier PROPERTIES{"PROPERTIES"};
inline const juce::Identifier PARAMETERS{"PARAMETERS"};
inline const juce::Identifier PRESET_NAME{"PRESET_NAME"};
inline const juce::Identifier PRESET_MODIFIED{"PRESET_MODIFIED"};
inline const juce::Identifier PRESET{"PRESET"};
} // namespace StateTree
