#pragma once

#include <juce_core/juce_core.h>

// Every XML input from outside (host state, preset, settings and theme files) passes this guard
// before JUCE's recursive parser sees it, so a hostile document can never exhaust the stack.

// True when JUCE's XmlDocument would parse the text completely, without error, and with
// elements nested at most maxDepth deep. The scan follows the parser's own tokenising (quoted
// attribute values of both kinds, comments, CDATA, processing instructions, entities) but
// builds nothing and never recurses. It refuses what it cannot vouch for: a DOCTYPE, entities
// other than the five standard ones and character references, an unfinished document, and
// text right after a processing instruction inside an element (on which JUCE's parser never
// returns).
bool isXmlWithinLimits(const juce::String& text, int maxDepth);

// Parses XML text that passes the guard; a leading byte-order mark is ignored. Anything else
// gives nullptr.
std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& text, int maxDepth);

// Reads a small XML file that this plug-in wrote or a user placed: regular files only, at
// most maxBytes, decoded from UTF-8 or UTF-16 (with a byte-order mark) and parsed as
// parseBoundedXml does. Anything else gives nullptr.
std::unique_ptr<juce::XmlElement> readBoundedXmlFile(const juce::File& file, juce::int64 maxBytes, int maxDepth);
