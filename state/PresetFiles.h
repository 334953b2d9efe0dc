#pragma once

#include <juce_core/juce_core.h>

// File-system side of presets: which names may become files, where they go, how they are
// written without ever leaving a half-written preset, and how a folder is listed safely.
namespace PresetFiles
{
inline const juce::String extension{".kelto-quon"};
// The sub-folder of the presets folder that the user's own presets are saved into.
inline const juce::String userFolderName{"user"};

// A preset file and a host's state hold the same small document; anything bigger or deeper is
// not ours.
constexpr juce::int64 maxFileBytes = 1 << 20;
constexpr int maxDepth = 8;

// Listing stops here so that a huge or looping folder cannot hang the browser.
constexpr int maxListedFiles = 5000;
constexpr int maxFolderDepth = 16;
constexpr int maxListedEntries = 100000;

// The name without a trailing modified mark "*", which belongs to the display only.
juce::String withoutModifiedMark(const juce::String& name);

// True if the name (already without its modified mark) can be a file name on both Windows
// and Linux without turning into a path, a hidden file or a device.
bool isValidName(const juce::String& name);

// The name cut, between characters, to the longest a preset file can have. Names from states
// and preset files pass this before they are kept: a huge one would stall the name field.
juce::String boundedName(const juce::String& name);

// The file for a valid name inside folder, or an empty File if the name is not valid.
juce::File fileForName(const juce::File& folder, const juce::String& name);

// Writes the document next to target and renames it over target, so that a failure keeps
// the old file and leaves no stray file behind.
bool writeAtomically(const juce::XmlElement& document, const juce::File& target);

// Every regular preset file below folder (following no link cycle), sorted by path. The user
// folder is listed first, so the cap never leaves out the user's own presets.
juce::Array<juce::File> list(const juce::File& folder);
} // namespace PresetFiles
