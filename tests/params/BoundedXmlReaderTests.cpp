/*
 * Tests a guard that scans XML text for nesting depth and soundness before JUCE's recursive parser
 * gets to see it. isXmlWithinLimits gives the verdict alone and parseBoundedXml gives the tree or
 * null, so the fixed cases put the same text to both. Those cases cover refusals and acceptances
 * written by hand. The last test builds thousands of small documents from a fixed seed and
 * compares the verdict with what JUCE's own parser makes of them.
 */
#include "core/params/BoundedXmlReader.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Small, so that documents just above the limit are still shallow enough to hand to JUCE's parser
// directly.
constexpr int limit = 8;

// Depth of the element tree JUCE built (text nodes do not count).
int elementDepth(const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        if (!child->isTextElement())
            deepest = std::max(deepest, elementDepth(*child));
    // The element counts itself, so a root without children gives 1 and a root with one child
    // gives 2.
    return deepest + 1;
}

// Writes open levels times, then close levels times. Both strings are copied as they are, so open
// may carry attributes, comments or CDATA that then recur at each level.
juce::String nested(const juce::String& open, const juce::String& close, int levels)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < levels; ++i)
        text << open;
    for (int i = 0; i < levels; ++i)
        text << close;
    return text.toString();
}
} // namespace

TEST(BoundedXml, DeepDocumentsHiddenBehindQuotingOrMarkupAreRefusedWithoutParsing)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Text that looks like a closing tag inside quotes, a comment, CDATA or an instruction must
    // not lower the counted depth. A plain count of the comment case would rise and fall by one at
    // each level and stay near 0, while the real depth reaches 70000. The last case is the edge: 9
    // levels against a limit of 8.
    const Case cases[] = {
        {"double-quoted />", deeplyNestedDocument('"')},
        {"single-quoted />", deeplyNestedDocument('\'')},
        {"quoted > and <", nested("<a x=\"<b/>\" y='>'>", "</a>", 70000)},
        {"comment hiding />", nested("<a><!-- /> -->", "</a>", 70000)},
        {"CDATA hiding </a>", nested("<a><![CDATA[</a>]]>", "</a>", 70000)},
        {"processing instruction", nested("<a><?pi </a> ?>", "</a>", 70000)},
        {"gap before the name", nested("< a>", "</a>", 70000)},
        {"one level too deep", nested("<a>", "</a>", limit + 1)},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(isXmlWithinLimits(c.text, limit)) << c.what;
        EXPECT_EQ(parseBoundedXml(c.text, limit), nullptr) << c.what;
    }
}

TEST(BoundedXml, SoundDocumentsParseWhateverTheirMarkup)
{
    const juce::String bom = juce::String::charToString(static_cast<juce::juce_wchar>(0xFEFF));
    struct Case
    {
        const char* what;
        juce::String text;
        const char* rootTag;
    };
    const Case cases[] = {
        {"state document",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE><PARAMETERS><PARAM id=\"a\" value=\"1\"/>"
         "</PARAMETERS></STATE>",
         "STATE"},
        {"byte-order mark", bom + "<?xml version=\"1.0\"?><STATE/>", "STATE"},
        {"exactly at the limit", nested("<a>", "</a>", limit), "a"},
        {"markup in values, comments, CDATA", "<S a='/>' b=\"&lt;&amp;&#65;&#x42;\"><!-- <x> --><![CDATA[<y>]]>t</S>",
         "S"},
        {"text after the root is ignored", "<STATE/>trailing", "STATE"},
        {"instruction before a tag", "<STATE><?p ?><a/>x<?q ?></STATE>", "STATE"},
    };
    for (const auto& c : cases)
    {
        // The scan gets the text without its byte-order mark, while parseBoundedXml below gets it
        // whole and has to cope with the mark itself.
        EXPECT_TRUE(isXmlWithinLimits(c.text.startsWith(bom) ? c.text.substring(1) : c.text, limit)) << c.what;
        const auto xml = parseBoundedXml(c.text, limit);
        ASSERT_NE(xml, nullptr) << c.what;
        EXPECT_EQ(xml->getTagName(), c.rootTag) << c.what;
    }
}

TEST(BoundedXml, UnfinishedOrDoubtfulDocumentsAreRefusedWhole)
{
    for (const char* text : {"", "   ", "<STATE", "<STATE a=\"1\"", "<STATE a=\"1", "<STATE><A>", "<STATE></",
                             "<STATE><!-- open", "<STATE><![CDATA[ open", "<?xml version=\"1.0\"", "text<STATE/>",
                             "<STATE a=1/>", "<STATE a/>", "<STATE>&custom;</STATE>", "<STATE>&#xZZ;</STATE>",
                             "<!DOCTYPE STATE><STATE/>", "<STATE><!ENTITY e 'x'></STATE>",
                             // JUCE's parser would never return on these:
                             "<STATE><?p ?>text</STATE>", "<STATE><a/><?p ?> <!-- c -->&amp;</STATE>"})
    {
        EXPECT_FALSE(isXmlWithinLimits(text, limit)) << text;
        EXPECT_EQ(parseBoundedXml(text, limit), nullptr) << text;
    }
}

// Random documents mixing every construct the parser knows, sound and broken. Whatever the
// guard lets through, JUCE must parse, and never deeper than the limit; and it must let through
// every sound document within the limit.
TEST(BoundedXml, AgreesWithJuceParserOnRandomDocuments)
{
    // The fixed seed gives the same documents on every run, so a failure can be repeated.
    std::mt19937 rng(20261226);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* values[] = {"/>", ">", "<", "</a>", "x", "", "&amp;", "&lt;b&gt;", "'", "\""};
    const char* texts[] = {"t", " ", "&amp;", "&#65;", "<!-- </a> -->", "<![CDATA[</a><b>]]>", "<?p ?>", "\n"};
    const char* faults[] = {"<", "</", "<!--", "<![CDATA[", "\"", "'", "&bad;", "<a x=>", "/>", "<?"};

    int passed = 0;
    for (int round = 0; round < 4000; ++round)
    {
        const bool sound = round % 2 == 0;
        // Gives 1 to 11 levels: eight of the eleven outcomes are within the limit and three are
        // beyond it.
        const int depth = 1 + pick(limit + 3);
        juce::String doc = pick(3) == 0 ? "<?xml version=\"1.0\"?>" : "";
        juce::StringArray closes;
        for (int level = 0; level < depth; ++level)
        {
            const juce::String name = level == 0 ? "STATE" : juce::String::charToString('a' + pick(3));
            doc << (pick(6) == 0 ? "< " : "<") << name;
            for (int a = pick(3); a > 0; --a)
            {
                const juce::String v = values[pick(8)]; // quotes of the other kind only
                const bool single = v.contains("'") ? false : v.contains("\"") ? true : pick(2) == 0;
                doc << " k" << a << (single ? "='" : "=\"") << v << (single ? "'" : "\"");
            }
            if (level + 1 < depth && pick(5) == 0)
            {
                // At level 0 this closes the root at once, and what follows becomes ignored
                // trailing text. The tree can then be far shallower than depth says.
                doc << "/>"; // a self-closing sibling, then carry on one level down
                doc << "<" << name << ">";
            }
            else
            {
                doc << ">";
            }
            if (pick(2) == 0)
                doc << texts[pick(8)];
            // Inserting at the front puts the innermost close first, the order in which the
            // elements must end.
            closes.insert(0, "</" + name + ">");
        }
        for (auto& close : closes)
            doc << close << (pick(3) == 0 ? texts[pick(8)] : "");
        bool parserWouldHang = false;
        if (!sound)
        {
            // Any position from 0 to the full length. The document is either broken there by a
            // fault or cut off there, and a cut at 0 leaves it empty.
            const int at = pick(doc.length() + 1);
            const bool insert = pick(2) == 0;
            // Text straight after a processing instruction hangs JUCE's parser (see above).
            parserWouldHang = insert && doc.substring(0, at).endsWith("?>");
            doc = insert ? doc.substring(0, at) + faults[pick(10)] + doc.substring(at) : doc.substring(0, at);
        }

        const bool verdict = isXmlWithinLimits(doc, limit);
        // The guard still had to return a verdict on this text, but there is no JUCE result to
        // compare it with.
        if (parserWouldHang)
            continue;
        // These documents are small and shallow, so JUCE's own parser is safe to run on them.
        const auto parsed = juce::XmlDocument::parse(doc);
        if (verdict)
        {
            ++passed;
            ASSERT_NE(parsed, nullptr) << doc;
            ASSERT_LE(elementDepth(*parsed), limit) << doc;
        }
        if (sound && depth <= limit)
            ASSERT_TRUE(verdict) << doc;
        // Goes by the tree JUCE built and not by depth, because a root that closed itself leaves a
        // shallow tree even when depth is 11.
        if (sound && parsed != nullptr && elementDepth(*parsed) > limit)
            ASSERT_FALSE(verdict) << doc;
    }
    // Keeps the test from passing on refusals alone. Of the 2000 sound rounds about 8 in 11, some
    // 1450, are within the limit and must pass.
    EXPECT_GT(passed, 1000);
}
