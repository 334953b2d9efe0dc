/*
 * Checks how constructing a plugin processor creates, reads and applies the settings file that
 * holds the theme colours. The fixture supplies a temporary user folder; a test plants a file
 * there or leaves it out, constructs a processor, then looks at the TambColor globals and at the
 * file on disk. Those colours belong to the whole process, so they are put back to their defaults
 * before and after a fixture test. The last test does without the fixture and checks how the
 * settings path follows XDG_CONFIG_HOME.
 */
#include "core/params/SettingsFile.h"
#include "core/params/ThemeColours.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/HostileXml.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { resetColours(); }
    void TearDown() override { resetColours(); }

    static void resetColours()
    {
        // The defaults are six hex digits without alpha, so the prefix makes them opaque: "0D0D10"
        // becomes 0xFF0D0D10. The parsed number is a signed int, hence the cast before it becomes
        // a colour.
        for (const auto& entry : TambColor::THEME_ENTRIES)
            *entry.colour =
                juce::Colour(static_cast<juce::uint32>(("0xFF" + juce::String(entry.defaultValue)).getHexValue32()));
    }

    juce::File settingsFile() const { return folder.userFolder().getChildFile("kelto.settings"); }

    void writeSettings(const juce::String& text)
    {
        folder.userFolder().createDirectory();
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(settingsFile().replaceWithText(text));
    }

    // The processor is gone again on return, so tests see just what it left in the globals and on
    // disk.
    static void construct() { PluginProcessor processor; }

    TemporaryUserFolder folder;
};

TEST_F(SettingsFileTest, FirstStartWritesTheDefaultTheme)
{
    construct();
    ASSERT_TRUE(settingsFile().existsAsFile());
    const auto xml = juce::parseXML(settingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "SETTINGS");
    auto* theme = xml->getChildByName("THEME");
    ASSERT_NE(theme, nullptr);
    // Must be an ASSERT: the loop below dereferences each child by index and would hit null if
    // there were fewer than six.
    ASSERT_EQ(theme->getNumChildElements(), 6);
    const char* ids[] = {"Dark", "Mid", "Bright", "Hover", "Accent One", "Accent Two"};
    const char* values[] = {"0D0D10", "564E71", "B29FB3", "D2BCD8", "BF6C6F", "933B7E"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(theme->getChildElement(i)->getTagName(), "COLOR");
        EXPECT_EQ(theme->getChildElement(i)->getStringAttribute("id"), ids[i]);
        EXPECT_EQ(theme->getChildElement(i)->getStringAttribute("value"), values[i]);
    }
    EXPECT_TRUE(settingsFile().loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
}

TEST_F(SettingsFileTest, AppliesValidColoursAndSkipsTheRest)
{
    // The expectations pin these rules: tag names match in either case and the root may have any
    // name, but ids are case-sensitive, so "bright" is skipped. A value needs exactly six hex
    // digits, which rules out "#112233", "12345" and "1234567". The second THEME is ignored.
    writeSettings(R"(<?xml version="1.0"?>
<whatever>
  <other/>
  <theme>
    <color id="Dark" value="102030"/>
    <COLOR id="Mid" value="aabbcc"/>
    <COLOR id="bright" value="111111"/>
    <COLOR id="Hover" value="#112233"/>
    <COLOR id="Accent One" value="12345"/>
    <COLOR id="Accent Two" value="1234567"/>
    <COLOR id="Accent Two"/>
    <COLOR id="Accent One" value="010101"/>
    <COLOR id="Accent One" value="020202"/>
  </theme>
  <THEME><COLOR id="Dark" value="FFFFFF"/></THEME>
</whatever>)");
    construct();
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF102030));
    EXPECT_EQ(TambColor::mid, juce::Colour(0xFFAABBCC));
    EXPECT_EQ(TambColor::bright, juce::Colour(0xFFB29FB3));
    EXPECT_EQ(TambColor::hover, juce::Colour(0xFFD2BCD8));
    // "12345" is skipped, then the two valid entries apply in file order, so the later one stays.
    EXPECT_EQ(TambColor::accentOne, juce::Colour(0xFF020202));
    EXPECT_EQ(TambColor::accentTwo, juce::Colour(0xFF933B7E));
    // An existing file is never rewritten, whatever it holds.
    EXPECT_TRUE(settingsFile().loadFileAsString().contains("<whatever>"));
}

TEST_F(SettingsFileTest, AFileSavedAsUtf16IsApplied)
{
    folder.userFolder().createDirectory();
    for (const auto encoding : {TextEncoding::utf16LittleEndian, TextEncoding::utf16BigEndian})
    {
        // Without this reset the colour from the first encoding would still be set and the second
        // pass could not fail.
        resetColours();
        const auto data =
            encodeText(R"(<SETTINGS><THEME><COLOR id="Dark" value="102030"/></THEME></SETTINGS>)", encoding);
        ASSERT_TRUE(settingsFile().replaceWithData(data.getData(), data.getSize()));
        construct();
        EXPECT_EQ(TambColor::dark, juce::Colour(0xFF102030))
            << (encoding == TextEncoding::utf16BigEndian ? "big-endian" : "little-endian");
    }
}

TEST_F(SettingsFileTest, EveryInstanceAppliesTheFileAgain)
{
    construct();
    // The first construction wrote the default file; the second must read it back over this red.
    TambColor::dark = juce::Colours::red;
    construct();
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
}

TEST_F(SettingsFileTest, UnusableFilesChangeNothingAndNeverFailConstruction)
{
    const juce::String deep =
        juce::String::repeatedString("<a>", 100000) + juce::String::repeatedString("</a>", 100000);
    // Most cases carry a Dark value that a lenient reader would apply, so an unchanged default
    // shows that the whole file was refused, not just its broken part.
    const juce::String cases[] = {
        "",
        "not xml at all",
        "<SETTINGS><THEME><COLOR id=\"Dark\" value=\"102030\"/>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><SETTINGS><THEME>"
        "<COLOR id=\"Dark\" value=\"102030\"/></THEME></SETTINGS>",
        "<SETTINGS>" + deep + "<THEME><COLOR id=\"Dark\" value=\"102030\"/></THEME></SETTINGS>",
        "<SETTINGS><OTHER/></SETTINGS>",
        "<SETTINGS><THEME><COLOR id=\"Dark\" value=\"102030\"/></THEME>" + deeplyNestedDocument('"') + "</SETTINGS>",
        "<SETTINGS><THEME><COLOR id=\"Dark\" value=\"102030\"/></THEME>" + deeplyNestedDocument('\'') + "</SETTINGS>",
        "<SETTINGS><THEME><COLOR id=\"Dark\" value=\"102030\"/></THEME>",
    };
    for (const auto& text : cases)
    {
        // The deep case runs to 700,000 characters, so the trace shows just the start.
        SCOPED_TRACE(text.substring(0, 60).toStdString());
        writeSettings(text);
        construct();
        EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
        EXPECT_EQ(settingsFile().loadFileAsString(), text);
    }

    // Too large to be a settings file.
    writeSettings("<SETTINGS><THEME><COLOR id=\"Dark\" value=\"102030\"/></THEME>" +
                  juce::String::repeatedString(" ", 2 << 20) + "</SETTINGS>");
    // This document is well formed; the 2,097,152 blanks inside it are the sole reason to refuse
    // it.
    construct();
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
}

TEST_F(SettingsFileTest, AFolderOrFifoInPlaceOfTheFileIsHandledQuietly)
{
    folder.userFolder().createDirectory();
    ASSERT_TRUE(settingsFile().createDirectory());
    construct();
    EXPECT_TRUE(settingsFile().isDirectory());
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));

    // mkfifo fails on a path that exists, so the folder has to go first.
    ASSERT_TRUE(settingsFile().deleteRecursively());
    ASSERT_EQ(::mkfifo(settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    construct(); // must not block on the FIFO
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
}

TEST(UserFolder, FollowsAnAbsoluteXdgConfigHome)
{
    TemporaryUserFolder folder;
    EXPECT_EQ(getSettingsFile(), folder.path().getChildFile("Tamb/Kelto-Quon/kelto.settings"));
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    // A relative value is passed over in favour of JUCE's own application data folder. The
    // variable is then pointed at the temporary folder again.
    EXPECT_EQ(getSettingsFile(), juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                     .getChildFile("Tamb/Kelto-Quon/kelto.settings"));
    ::setenv("XDG_CONFIG_HOME", folder.path().getFullPathName().toRawUTF8(), 1);
}
} // namespace
