#pragma once

#include <juce_core/juce_core.h>

// Documents that once slipped past a nesting check that ignored quoting: each level hides its
// opening tag's end behind a quoted "/>", so the element looks self-closing but nests. 70,000
// levels stay under 1 MiB and overflow the stack of JUCE's recursive parser.
inline juce::String deeplyNestedDocument(juce::juce_wchar quote, int levels = 70000)
{
    const juce::String q = juce::String::charToString(quote);
    juce::String level = "<a x=" + q + "/>" + q + ">";
    juce::MemoryOutputStream out;
    out << "<STATE>";
    for (int i = 0; i < levels; ++i)
        out << level;
    out << "</STATE>";
    return out.toString();
}
