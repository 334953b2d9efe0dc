#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <utility>

// Lists the regular files with one extension below a folder, the way every listing of the
// per-user folder must: no link cycle is followed, and a huge or deep tree is cut off at the
// limits instead of hanging the message thread. Extensions compare as the platform's file
// system compares names.
class FolderWalk
{
public:
    struct Limits
    {
        int maxFiles;
        int maxFolderDepth;
        int maxEntries; // directory entries looked at, files or not
    };

    struct Rules
    {
        juce::String extension;
        bool includeHiddenFiles;
        bool bareExtensionCounts; // a file named just ".theme" is a theme
    };

    FolderWalk(Rules rules, Limits limits);

    // A folder that scan() passes over, for example one listed already.
    void skip(const juce::File& folder) { skipped = folder; }
    void scan(const juce::File& folder, int depth = 0);

    // What was found so far, in the order found.
    const juce::Array<juce::File>& files() const noexcept { return found; }

    static bool isRegularFile(const juce::File& file);

private:
    bool full() const;
    bool enter(const juce::File& folder);
    bool matches(const juce::String& fileName) const;

    const Rules rules;
    const Limits limits;
    juce::File skipped;
    juce::Array<juce::File> found;
    int entriesSeen = 0;
    std::set<std::pair<juce::uint64, juce::uint64>> visited;
};
