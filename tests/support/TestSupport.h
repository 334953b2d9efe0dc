#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// Points the per-user folder (XDG_CONFIG_HOME) at a fresh temporary folder for the lifetime
// of the object, so tests never touch the real one.
class TemporaryUserFolder
{
public:
    TemporaryUserFolder()
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("kelto-quon-test", "", false))
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previous = old;
        hadPrevious = std::getenv("XDG_CONFIG_HOME") != nullptr;
        root.createDirectory();
        ::setenv("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryUserFolder()
    {
        // A test may have made folders read-only; make them writable again before deleting.
        for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findDirectories))
            entry.getFile().setReadOnly(false, false);
        root.deleteRecursively(false);
        if (hadPrevious)
            ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    const juce::File& path() const { return root; }
    juce::File userFolder() const { return root.getChildFile("Tamb").getChildFile("Kelto-Quon"); }
    juce::File presetsFolder() const { return userFolder().getChildFile("Presets"); }

private:
    juce::File root;
    std::string previous;
    bool hadPrevious = false;
};

// Runs the message loop for a while so that posted notifications are delivered.
inline void pumpMessages(int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The encodings text editors save in; UTF-16 with a byte-order mark is what a Windows editor
// calls "Unicode".
enum class TextEncoding
{
    utf8,
    utf8WithMark,
    utf16LittleEndian,
    utf16BigEndian,
};

inline juce::MemoryBlock encodeText(const juce::String& text, TextEncoding encoding)
{
    juce::MemoryBlock data;
    if (encoding == TextEncoding::utf8 || encoding == TextEncoding::utf8WithMark)
    {
        if (encoding == TextEncoding::utf8WithMark)
            data.append("\xEF\xBB\xBF", 3);
        data.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
        return data;
    }
    const bool bigEndian = encoding == TextEncoding::utf16BigEndian;
    auto append = [&](juce::uint16 unit)
    {
        const juce::uint8 high = static_cast<juce::uint8>(unit >> 8);
        const juce::uint8 low = static_cast<juce::uint8>(unit & 0xFF);
        const juce::uint8 bytes[] = {bigEndian ? high : low, bigEndian ? low : high};
        data.append(bytes, 2);
    };
    append(0xFEFF);
    for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
        append(static_cast<juce::uint16>(*unit));
    return data;
}
