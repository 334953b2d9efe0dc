#include "state/PresetFiles.h"

#include "core/params/FolderWalk.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cstdio>
#include <sys/stat.h>
#define KELTO_POSIX_FILES 1
#endif

namespace PresetFiles
{
namespace
{
// Temporary files end in this, which never matches the preset extension.
const juce::String savingPrefix{".saving-"};
const juce::String savingSuffix{".tmp"};

// File systems on both platforms cap a file name at 255 bytes (UTF-16 units on Windows): what the
// extension leaves is the longest name a preset file can have, in UTF-8 bytes.
size_t maxNameBytes()
{
    return 255 - extension.getNumBytesAsUTF8();
}

bool isReservedDeviceName(const juce::String& name)
{
    // Windows reserves these with any extension and trailing blanks: "con", "con.txt", "COM1 ".
    const auto stem = name.upToFirstOccurrenceOf(".", false, false).trimEnd().toUpperCase();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (auto* device : devices)
        if (stem == device)
            return true;
    if (stem.length() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT")))
    {
        const auto last = stem.getLastCharacter();
        return juce::CharacterFunctions::isDigit(last) || last == 0xB9 || last == 0xB2 || last == 0xB3;
    }
    return false;
}
} // namespace

juce::String withoutModifiedMark(const juce::String& name)
{
    return name.endsWithChar('*') ? name.dropLastCharacters(1) : name;
}

bool isValidName(const juce::String& name)
{
    // A leading dot makes a hidden file, which the listing skips: the preset would seem lost.
    if (name.isEmpty() || name.startsWithChar('.'))
        return false;
    // "~" would read as a home folder in a shell; a trailing dot or blank is silently dropped by
    // Windows, so "a." and "a" would be the same file there.
    if (name.startsWithChar('~') || name.endsWithChar('.') || name.endsWithChar(' '))
        return false;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7F || juce::String("<>:\"/\\|?*").containsChar(c))
            return false;
    }
    if (isReservedDeviceName(name))
        return false;
    return name.getNumBytesAsUTF8() <= maxNameBytes();
}

juce::String boundedName(const juce::String& name)
{
    const auto limit = maxNameBytes();
    if (name.getNumBytesAsUTF8() <= limit)
        return name;
    // Whole characters only, up to the first that would pass the limit.
    auto end = name.getCharPointer();
    size_t bytes = 0;
    while ((bytes += juce::CharPointer_UTF8::getBytesRequiredFor(*end)) <= limit)
        ++end;
    return juce::String(name.getCharPointer(), end);
}

juce::File fileForName(const juce::File& folder, const juce::String& name)
{
    if (!isValidName(name))
        return {};
    const auto target = folder.getChildFile(name + extension);
    // Belt and braces: whatever the name, the file must sit directly in folder.
    if (target.getParentDirectory() != folder || target.getFileName() != name + extension)
        return {};
    return target;
}

bool writeAtomically(const juce::XmlElement& document, const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto temporary = folder.getNonexistentChildFile(
        savingPrefix + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()), savingSuffix, false);

    juce::MemoryOutputStream text;
    document.writeTo(text, juce::XmlElement::TextFormat());

    bool written = false;
    {
        juce::FileOutputStream out(temporary);
        if (out.openedOk())
        {
            written = out.write(text.getData(), text.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }
    // A short write (disk full, size limit) is not always reported as an error.
    written = written && temporary.getSize() == static_cast<juce::int64>(text.getDataSize());

    if (written)
    {
#if KELTO_POSIX_FILES
        // rename() replaces the target in one step; JUCE's move deletes the target first.
        written = std::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#else
        written = temporary.replaceFileIn(target);
#endif
    }

    if (!written)
        temporary.deleteFile();
    return written;
}

juce::Array<juce::File> list(const juce::File& folder)
{
    FolderWalk walk({extension, false, false}, {maxListedFiles, maxFolderDepth, maxListedEntries});
    if (folder.isDirectory())
    {
        // The user's own presets come first, so that a crowded factory folder can never push
        // them out of the listing's cap.
        const auto userFolder = folder.getChildFile(userFolderName);
        if (userFolder.isDirectory())
            walk.scan(userFolder, 1);
        walk.skip(userFolder);
        walk.scan(folder, 0);
    }
    auto found = walk.files();
    found.sort();
    return found;
}
} // namespace PresetFiles
