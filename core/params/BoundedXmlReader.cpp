#include "core/params/BoundedXmlReader.h"

#include "core/params/FolderWalk.h"

#include <cstring>

namespace
{
using Char = juce::juce_wchar;

// The characters of a tag or attribute name, as JUCE's parser reads them.
bool isNameChar(Char c) noexcept
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

class XmlLimitScanner
{
public:
    XmlLimitScanner(juce::String::CharPointerType text, int depthLimit) : p(text), maxDepth(depthLimit) {}

    bool documentIsWithinLimits()
    {
        // The header and anything before the root are whitespace, comments and processing
        // instructions; a DOCTYPE is never accepted.
        if (!skipSpace() || p.isEmpty())
            return false;
        if (startsWith("<!DOCTYPE"))
            return false;

        int depth = 0;
        for (;;)
        {
            // An element starts at '<'.
            if (!skipSpace() || *p != '<')
                return false;
            ++p;
            if (!isNameChar(*p))
            {
                // The parser allows a gap between '<' and the name.
                if (!skipSpace() || !isNameChar(*p))
                    return false;
            }
            while (isNameChar(*p))
                ++p;
            if (++depth > maxDepth)
                return false;

            bool hasChildren = false;
            if (!scanAttributes(hasChildren))
                return false;
            if (!hasChildren)
                --depth;

            // Children of the innermost open element, until its close tag; then its parent's.
            while (depth > 0)
            {
                bool skippedInstruction = false;
                if (!skipSpace(&skippedInstruction) || p.isEmpty())
                    return false; // unmatched tags
                // JUCE's parser steps back over a processing instruction to read the text after
                // it, then skips it again, forever: the host would hang.
                if (skippedInstruction && *p != '<')
                    return false;
                if (*p == '<')
                {
                    if (p[1] == '/')
                    {
                        const int end = p.indexOf(static_cast<Char>('>'));
                        if (end < 0)
                            return false;
                        p += end + 1;
                        --depth;
                        continue;
                    }
                    if (p[1] == '!' && startsWith("<![CDATA["))
                    {
                        if (!skipPast(9, "]]>"))
                            return false;
                        continue;
                    }
                    break; // a child element
                }
                if (!scanCharacters('<'))
                    return false;
            }
            if (depth == 0)
                return true; // what follows the root element is never parsed
        }
    }

private:
    bool startsWith(const char* literal) const
    {
        return juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII(literal),
                                                     static_cast<int>(std::strlen(literal))) == 0;
    }

    // Whitespace, comments and processing instructions, as the parser skips them between
    // tokens. False for an unterminated comment or instruction.
    bool skipSpace(bool* skippedInstruction = nullptr)
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (*p != '<')
                return true;
            if (p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                if (!skipPast(4, "-->"))
                    return false;
                continue;
            }
            if (p[1] == '?')
            {
                if (!skipPast(2, "?>"))
                    return false;
                if (skippedInstruction != nullptr)
                    *skippedInstruction = true;
                continue;
            }
            return true;
        }
    }

    // After an element's name: its attributes, then "/>" or ">".
    bool scanAttributes(bool& hasChildren)
    {
        for (;;)
        {
            if (!skipSpace())
                return false;
            const Char c = *p;
            if (c == '/' && p[1] == '>')
            {
                p += 2;
                hasChildren = false;
                return true;
            }
            if (c == '>')
            {
                ++p;
                hasChildren = true;
                return true;
            }
            if (!isNameChar(c))
                return false; // an illegal character, or the document ends inside the tag
            while (isNameChar(*p))
                ++p;
            if (!skipSpace() || *p != '=')
                return false;
            ++p;
            if (!skipSpace() || (*p != '"' && *p != '\''))
                return false;
            if (!scanQuoted())
                return false;
        }
    }

    bool scanQuoted()
    {
        const Char quote = *p;
        ++p;
        if (!scanCharacters(quote))
            return false;
        ++p;
        return true;
    }

    // Character data up to (not including) `until`: an attribute value up to its quote, or a
    // run of text up to the next tag, in which comments are skipped.
    bool scanCharacters(Char until)
    {
        for (;;)
        {
            const Char c = *p;
            if (c == 0)
                return false;
            if (c == until)
            {
                if (until == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    if (!skipPast(4, "-->"))
                        return false;
                    continue;
                }
                return true;
            }
            if (c == '&')
            {
                if (!scanEntity())
                    return false;
                continue;
            }
            ++p;
        }
    }

    // Steps over an opening of the given length and on past the terminator; false if there is none.
    bool skipPast(int openingLength, const char* terminator)
    {
        p += openingLength;
        const int end = p.indexOf(juce::CharPointer_ASCII(terminator));
        if (end < 0)
            return false;
        p += end + static_cast<int>(std::strlen(terminator));
        return true;
    }

    // Only entities that expand to one character: an unknown one could expand to markup.
    bool scanEntity()
    {
        ++p;
        for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const int length = static_cast<int>(std::strlen(name));
            if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
            {
                p += length;
                return true;
            }
        }
        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        int digits = 0;
        while (hex ? juce::CharacterFunctions::getHexDigitValue(*p) >= 0 : (*p >= '0' && *p <= '9'))
        {
            ++p;
            ++digits;
        }
        if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
            return false;
        ++p;
        return true;
    }

    juce::String::CharPointerType p;
    const int maxDepth;
};

juce::String withoutByteOrderMark(const juce::String& text)
{
    return text.startsWithChar(static_cast<juce::juce_wchar>(0xFEFF)) ? text.substring(1) : text;
}
} // namespace

bool isXmlWithinLimits(const juce::String& text, int maxDepth)
{
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
        return false;
    return XmlLimitScanner(text.getCharPointer(), maxDepth).documentIsWithinLimits();
}

std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& input, int maxDepth)
{
    const juce::String text = withoutByteOrderMark(input);
    if (!isXmlWithinLimits(text, maxDepth))
        return nullptr;
    juce::XmlDocument document(text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readBoundedXmlFile(const juce::File& file, juce::int64 maxBytes, int maxDepth)
{
    // Only regular files: a FIFO or device would block or never end.
    if (!FolderWalk::isRegularFile(file))
        return nullptr;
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
    // Decoded as JUCE's own file reading does: UTF-8 with or without a byte-order mark, or UTF-16
    // with one (as Windows editors save "Unicode" text).
    return parseBoundedXml(juce::String::createStringFromData(data.getData(), static_cast<int>(data.getSize())),
                           maxDepth);
}
