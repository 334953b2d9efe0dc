/*
 * Walks a folder tree within fixed budgets and collects the files whose names end in one
 * extension. The found list, the entry counter and the set of visited folders live as long as the
 * object, so repeated calls to scan() add to one list and share the same limits. A folder to pass
 * over must be set before the scan that would meet it.
 */
#include "core/params/FolderWalk.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <sys/stat.h>
#define KELTO_POSIX_FILES 1
#endif

FolderWalk::FolderWalk(Rules walkRules, Limits walkLimits) : rules(std::move(walkRules)), limits(walkLimits) {}

bool FolderWalk::isRegularFile(const juce::File& file)
{
#if KELTO_POSIX_FILES
    // stat, not lstat: a link to a regular file counts, a FIFO or device never does.
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
#else
    return file.existsAsFile();
#endif
}

bool FolderWalk::full() const
{
    return found.size() >= limits.maxFiles || entriesSeen >= limits.maxEntries;
}

// False if the folder has been seen already (a link back up the tree) or is unreadable.
bool FolderWalk::enter(const juce::File& folder)
{
#if KELTO_POSIX_FILES
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Device and inode together identify a folder whatever path led to it; insert() reports false
    // for a pair already present.
    return visited.insert({static_cast<juce::uint64>(info.st_dev), static_cast<juce::uint64>(info.st_ino)}).second;
#else
    // Without inode numbers, links are simply not followed.
    return folder.isDirectory() && !folder.isSymbolicLink();
#endif
}

bool FolderWalk::matches(const juce::String& name) const
{
    const auto& extension = rules.extension;
    // With the extension ".theme", the name ".theme" has equal length and passes only when
    // bareExtensionCounts is set.
    if (name.length() < extension.length() || (name.length() == extension.length() && !rules.bareExtensionCounts))
        return false;
    return juce::File::areFileNamesCaseSensitive() ? name.endsWith(extension) : name.endsWithIgnoreCase(extension);
}

void FolderWalk::scan(const juce::File& folder, int depth)
{
    if (depth > limits.maxFolderDepth || full() || !enter(folder))
        return;

    auto what = juce::File::findFilesAndDirectories;
    if (!rules.includeHiddenFiles)
        what = static_cast<juce::File::TypesOfFileToFind>(what | juce::File::ignoreHiddenFiles);

    // Held back until the iteration ends, so a folder's own files come before those of its
    // subfolders.
    juce::Array<juce::File> subfolders;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", what))
    {
        // Counted before any filter: with maxEntries at 100, the 100th entry ends the scan
        // unexamined.
        if (++entriesSeen >= limits.maxEntries)
            return;
        const auto file = entry.getFile();
        if (entry.isDirectory())
        {
            if (file != skipped)
                subfolders.add(file);
        }
        else if (matches(file.getFileName()) && isRegularFile(file))
        {
            found.add(file);
            if (full())
                return;
        }
    }
    for (const auto& subfolder : subfolders)
        scan(subfolder, depth + 1);
}
