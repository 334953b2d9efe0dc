#pragma once

#include <juce_core/juce_core.h>

// Reads a small XML file that this plug-in wrote or a user placed: regular files only, at
// most maxBytes, no DOCTYPE, no nesting deeper than maxDepth. Anything else gives nullptr.
std::unique_ptr<juce::XmlElement> readBoundedXmlFile(const juce::File& file, juce::int64 maxBytes, int maxDepth);

// The same checks for XML text already in memory.
std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& text, int maxDepth);
