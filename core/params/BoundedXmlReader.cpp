#include "core/params/BoundedXmlReader.h"

#include <sys/stat.h>

namespace
{
// Counts element nesting without building a tree, so a hostile document cannot exhaust the
// parser's stack. Comments, CDATA and processing instructions are skipped.
bool nestingWithin(const juce::String& text, int maxDepth)
{
    int depth = 0;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        ++p;
        const juce::juce_wchar c = *p;
        if (c == '/')
        {
            --depth;
        }
        else if (c == '?' || c == '!')
        {
            // skip to the end of the declaration, comment or CDATA section
            const char* terminator = c == '?' ? "?>" : ">";
            if (c == '!' && juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("!--"), 3) == 0)
                terminator = "-->";
            else if (c == '!' && juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("![CDATA["), 8) == 0)
                terminator = "]]>";
            const int at = juce::CharacterFunctions::indexOf(p, juce::CharPointer_ASCII(terminator));
            if (at < 0)
                return true; // unterminated: the parser rejects it
            p += at;
            continue;
        }
        else
        {
            // an opening tag: it nests unless it closes itself
            auto q = p;
            juce::juce_wchar previous = 0;
            while (!q.isEmpty() && *q != '>')
            {
                previous = *q;
                ++q;
            }
            if (previous != '/')
                ++depth;
            if (depth > maxDepth)
                return false;
            p = q;
        }
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& text, int maxDepth)
{
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
        return nullptr;
    if (!nestingWithin(text, maxDepth))
        return nullptr;
    juce::XmlDocument document(text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readBoundedXmlFile(const juce::File& file, juce::int64 maxBytes, int maxDepth)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Only regular files: a FIFO or device would block or never end.
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
#else
    if (!file.existsAsFile())
        return nullptr;
#endif
    if (file.getSize() > maxBytes)
        return nullptr;

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return nullptr;
    juce::MemoryBlock data;
    // Never read more than the limit, even if the file grows after the size check.
    stream.readIntoMemoryBlock(data, maxBytes + 1);
    if (static_cast<juce::int64>(data.getSize()) > maxBytes)
        return nullptr;
    return parseBoundedXml(data.toString(), maxDepth);
}
