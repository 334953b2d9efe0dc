/*
 * Drives the interface menu against a temporary user folder with real theme and settings files,
 * then checks the menu items, the theme colours and the settings file that result. A test
 * typically writes files, has the menu built, which lists the theme files and fills a map from
 * item id to list index, and then passes an id or an index back in. The colours are globals shared
 * by the whole process, so they are put back to their defaults before each test. Besides plain
 * choices, the tests cover damaged files, special files, text encodings and several menus open at
 * once.
 */
#include "core/params/SettingsFile.h"
#include "core/params/ThemeColours.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/ThemeTestSupport.h"
#include "ui/InterfaceMenu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The members are constructed before SetUp runs, so the guard and the temporary folder already
// exist when the default colours are written. Tests can therefore compare against known defaults
// such as 0D0D10 for Dark.
class InterfaceMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { setDefaultThemeColours(); }

    juce::File themes() const { return folder.userFolder().getChildFile("Themes"); }
    juce::File settings() const { return folder.userFolder().getChildFile("kelto.settings"); }

    // The path is relative to the Themes folder and may name subfolders, which are created first
    // because writing the file needs its parent to exist. A failed write is reported, but the test
    // carries on.
    juce::File writeTheme(const juce::String& path, const juce::String& text)
    {
        const auto file = themes().getChildFile(path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }

    static juce::String themeText(const juce::String& colours) { return "<THEME>" + colours + "</THEME>"; }

    // Lists one level only: the iterator does not enter submenus unless told to, so a submenu
    // counts as a single item here.
    static std::vector<std::pair<int, juce::String>> items(const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> result;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            result.emplace_back(it.getItem().itemID, it.getItem().text);
        return result;
    }

    // The submenus of the interface menu by name.
    static const juce::PopupMenu* submenu(const juce::PopupMenu& menu, const juce::String& name)
    {
        // The returned pointer belongs to the item inside the menu, so it is valid only while that
        // menu lives.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();
        return nullptr;
    }

    TemporaryUserFolder folder;
    ThemeColoursGuard colours;
    StateRig rig;
};

TEST_F(InterfaceMenuTest, TheMenuHoldsScaleThenColorWithFixedIdsAndNoTicks)
{
    // The empty colour list gives a THEME element without children, which is enough for the file
    // to be listed, since the menu shows it by file name.
    writeTheme("night.theme", themeText({}));
    InterfaceMenu menu(*rig);
    std::map<int, int> ids;
    const auto built = menu.buildMenu(ids);

    const auto top = items(built);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].second, "scale");
    EXPECT_EQ(top[1].second, "color");

    const std::vector<std::pair<int, juce::String>> scales{
        {1, "small"}, {2, "default"}, {3, "medium"}, {4, "large"}, {5, "huge"}};
    EXPECT_EQ(items(*submenu(built, "scale")), scales);
    EXPECT_EQ(items(*submenu(built, "color")), (std::vector<std::pair<int, juce::String>>{{6, "night"}}));
    // Scale items hold ids 1 to 5, so the first theme gets 6, and the map leads from that id to
    // index 0 of the theme list. Scale ids are not in the map.
    EXPECT_EQ(ids, (std::map<int, int>{{6, 0}}));

    for (const auto* sub : {&built, submenu(built, "scale"), submenu(built, "color")})
        for (juce::PopupMenu::MenuItemIterator it(*sub); it.next();)
        {
            EXPECT_FALSE(it.getItem().isTicked) << it.getItem().text;
            EXPECT_TRUE(it.getItem().isEnabled) << it.getItem().text;
        }

    // Without a Themes folder the colour submenu is there, empty.
    themes().deleteRecursively();
    // The map still holds the entry for id 6 from the first build, so finding it empty afterwards
    // shows that a build discards old entries.
    const auto bare = menu.buildMenu(ids);
    ASSERT_NE(submenu(bare, "color"), nullptr);
    EXPECT_TRUE(items(*submenu(bare, "color")).empty());
    EXPECT_TRUE(ids.empty());
}

TEST_F(InterfaceMenuTest, ThemeFilesAreListedRecursivelySortedByPathWithTheirNames)
{
    for (const char* path : {"Night.theme", "dusk.theme", "sub/Amber.theme", "a.b.theme", ".theme", ".hidden/x.theme",
                             "deep/er/y.theme", "other/y.theme", "CALM.THEME", "notes.txt", "x.theme.bak"})
        writeTheme(path, themeText({}));
    // A folder whose name ends in .theme must not be taken for a theme file.
    themes().getChildFile("folder.theme").createDirectory();

    const auto listed = InterfaceMenu::findThemeFiles();
    juce::StringArray relative;
    for (const auto& file : listed)
        relative.add(file.getRelativePathFrom(themes()));
    // Linux names are case-sensitive: upper-case letters sort first and CALM.THEME is another extension.
    EXPECT_EQ(relative.joinIntoString("|"),
              ".hidden/x.theme|.theme|Night.theme|a.b.theme|deep/er/y.theme|dusk.theme|other/y.theme|sub/Amber.theme");

    InterfaceMenu menu(*rig);
    std::map<int, int> ids;
    // The built menu is a temporary that lives until the end of this statement, so the items are
    // copied out before the submenu pointer goes stale.
    const auto colourItems = items(*submenu(menu.buildMenu(ids), "color"));
    juce::StringArray texts;
    for (const auto& item : colourItems)
        texts.add(item.second);
    // The item text is the file name in lower case without its last extension, so a.b.theme
    // becomes a.b. A file named just .theme would have no text left and keeps its full name.
    EXPECT_EQ(texts.joinIntoString("|"), "x|.theme|night|a.b|y|dusk|y|amber");
    EXPECT_EQ(colourItems.front().first, 6);
    // Eight files take the ids from 6 to 13 without gaps.
    EXPECT_EQ(colourItems.back().first, 13);
    // Two items of the same name apply their own files.
    EXPECT_EQ(menu.getThemeFiles()[ids.at(10)].getRelativePathFrom(themes()), "deep/er/y.theme");
    // Ids follow the sorted list: 10 is index 4 and 12 is index 6. The text y alone could not tell
    // these two files apart.
    EXPECT_EQ(menu.getThemeFiles()[ids.at(12)].getRelativePathFrom(themes()), "other/y.theme");
}

TEST_F(InterfaceMenuTest, ListingSurvivesLinkCyclesAndSkipsWhatIsNotARegularFile)
{
    writeTheme("real.theme", themeText({}));
    // The link points back at the folder that holds it, so a search that followed it would find
    // real.theme again under loop, and again below that.
    ASSERT_EQ(
        ::symlink(themes().getFullPathName().toRawUTF8(), themes().getChildFile("loop").getFullPathName().toRawUTF8()),
        0);
    // Opening a FIFO for reading waits for a writer, so a theme list that offered one could hang
    // whoever chose it. The name ends in .theme so that only the file type can rule it out.
    ASSERT_EQ(::mkfifo(themes().getChildFile("pipe.theme").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(
        ::symlink("/nonexistent/target.theme", themes().getChildFile("dangling.theme").getFullPathName().toRawUTF8()),
        0);

    const auto listed = InterfaceMenu::findThemeFiles();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].getFileName(), "real.theme");
}

TEST_F(InterfaceMenuTest, ColourValuesAreSixHexDigitsAndIdsMatchExactly)
{
    struct Case
    {
        const char* element;
        juce::Colour* changed; // nullptr: nothing changes
        juce::uint32 expected;
    };
    // The first four cases show that digits and the tag may be in either case and that full alpha
    // is added, so 123456 becomes FF123456. The others fail on a leading hash, a wrong length, a
    // digit beyond F, a trailing space, a missing attribute, an id in the wrong case or an unknown
    // tag.
    const Case cases[] = {
        {R"(<COLOR id="Dark" value="0D0D10"/>)", &TambColor::dark, 0xFF0D0D10},
        {R"(<COLOR id="Mid" value="0d0d1f"/>)", &TambColor::mid, 0xFF0D0D1F},
        {R"(<color id="Bright" value="123456"/>)", &TambColor::bright, 0xFF123456},
        {R"(<COLOR id="Accent Two" value="ABCDEF"/>)", &TambColor::accentTwo, 0xFFABCDEF},
        {R"(<COLOR id="Hover" value="#0D0D10"/>)", nullptr, 0},
        {R"(<COLOR id="Hover" value="0D0D1"/>)", nullptr, 0},
        {R"(<COLOR id="Hover" value="0D0D1G"/>)", nullptr, 0},
        {R"(<COLOR id="Hover" value="0D0D10 "/>)", nullptr, 0},
        {R"(<COLOR id="Hover"/>)", nullptr, 0},
        {R"(<COLOR id="dark" value="FFFFFF"/>)", nullptr, 0},
        {R"(<COLOR value="FFFFFF"/>)", nullptr, 0},
        {R"(<SHADE id="Dark" value="FFFFFF"/>)", nullptr, 0},
    };
    InterfaceMenu menu(*rig);
    int notified = 0;
    menu.onThemeChanged = [&] { ++notified; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        // Each case starts from the defaults, so a colour set by an earlier one cannot hide a
        // failure.
        setDefaultThemeColours();
        ThemeColoursGuard before;
        std::array<juce::Colour, 6> was;
        for (size_t i = 0; i < 6; ++i)
            was[i] = *TambColor::THEME_ENTRIES[i].colour;

        const auto document = juce::parseXML(themeText(c.element));
        ASSERT_NE(document, nullptr);
        const int calls = notified;
        menu.applyThemeXml(*document);
        EXPECT_EQ(notified, calls + 1); // told even when nothing changed
        for (size_t i = 0; i < 6; ++i)
        {
            auto* colour = TambColor::THEME_ENTRIES[i].colour;
            // Entries are matched by the address of their colour. For the Mid case only that entry
            // must become FF0D0D1F and the other five keep their old value; with nullptr no
            // address matches, so all six must be unchanged.
            EXPECT_EQ(*colour, colour == c.changed ? juce::Colour(c.expected) : was[i])
                << TambColor::THEME_ENTRIES[i].id;
        }
    }

    // The last valid value of an id wins.
    const auto twice = juce::parseXML(themeText(R"(<COLOR id="Dark" value="111111"/><COLOR id="Dark" value="222222"/>)"
                                                R"(<COLOR id="Dark" value="xyz"/>)"));
    // Dark becomes 111111, then 222222; xyz is ignored and does not reset what came before.
    menu.applyThemeXml(*twice);
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF222222));
}

TEST_F(InterfaceMenuTest, ChoosingAThemeAppliesItAndRemembersExactlyTheColoursOnScreen)
{
    // Two colours are valid, the value for Mid is not hexadecimal and EXTRA is no colour, so the
    // file is used in part and not refused as a whole.
    writeTheme("strong.theme", themeText(R"(<COLOR id="Dark" value="102030"/><COLOR id="Mid" value="zzzzzz"/>)"
                                         R"(<COLOR id="Accent One" value="ff8800"/><EXTRA/>)"));
    folder.userFolder().createDirectory();
    // The settings start with two theme elements, one in lower case, around a WINDOW element. Both
    // must go, while WINDOW and the version attribute must survive.
    ASSERT_TRUE(settings().replaceWithText(R"(<SETTINGS version="2"><THEME><COLOR id="Dark" value="000000"/></THEME>)"
                                           R"(<WINDOW x="3"/><theme/></SETTINGS>)"));

    InterfaceMenu menu(*rig);
    int notified = 0;
    menu.onThemeChanged = [&] { ++notified; };
    std::map<int, int> ids;
    menu.buildMenu(ids);
    menu.handleMenuResult(6, ids);

    EXPECT_EQ(notified, 1);
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF102030));
    // The unreadable value leaves Mid at its default.
    EXPECT_EQ(TambColor::mid, juce::Colour(0xFF564E71));
    EXPECT_EQ(TambColor::accentOne, juce::Colour(0xFFFF8800));

    const auto stored = juce::parseXML(settings());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getTagName(), "SETTINGS");
    EXPECT_EQ(stored->getStringAttribute("version"), "2");
    // WINDOW followed by one new THEME: the old theme elements are removed and the new one is
    // added at the end.
    ASSERT_EQ(stored->getNumChildElements(), 2);
    EXPECT_EQ(stored->getChildElement(0)->getTagName(), "WINDOW");
    const auto* theme = stored->getChildElement(1);
    EXPECT_EQ(theme->getTagName(), "THEME");
    // All six colours are stored although the file set only two, so the settings describe the
    // whole look and do not depend on the theme file later.
    ASSERT_EQ(theme->getNumChildElements(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto& entry = TambColor::THEME_ENTRIES[i];
        EXPECT_EQ(theme->getChildElement(i)->getTagName(), "COLOR");
        EXPECT_EQ(theme->getChildElement(i)->getStringAttribute("id"), entry.id);
        EXPECT_EQ(theme->getChildElement(i)->getStringAttribute("value"), entry.colour->toDisplayString(false));
    }
    EXPECT_EQ(theme->getChildElement(0)->getStringAttribute("value"), "102030");
    EXPECT_EQ(theme->getChildElement(1)->getStringAttribute("value"), "564E71");
    EXPECT_EQ(theme->getChildElement(4)->getStringAttribute("value"), "FF8800");
    // Written in one step: nothing else is left in the folder.
    EXPECT_EQ(folder.userFolder().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

TEST_F(InterfaceMenuTest, ThemeAndSettingsFilesAreReadInEveryEncodingTextEditorsSave)
{
    const std::pair<const char*, TextEncoding> cases[] = {
        {"UTF-8", TextEncoding::utf8},
        {"UTF-8 with a byte-order mark", TextEncoding::utf8WithMark},
        {"UTF-16 little-endian with a byte-order mark", TextEncoding::utf16LittleEndian},
        {"UTF-16 big-endian with a byte-order mark", TextEncoding::utf16BigEndian},
    };
    auto write = [](const juce::File& file, const juce::String& text, TextEncoding encoding)
    {
        // The bytes are written as encoded, because writing through the text function would apply
        // an encoding of its own.
        const auto data = encodeText(text, encoding);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
    };
    for (const auto& [what, encoding] : cases)
    {
        SCOPED_TRACE(what);
        // Without this, Dark would still hold 102030 from the previous encoding and the check
        // below would pass even if the file could not be read.
        setDefaultThemeColours();
        write(themes().getChildFile("saved.theme"),
              "<?xml version=\"1.0\"?>\r\n" + themeText(R"(<COLOR id="Dark" value="102030"/>)"), encoding);
        // What the settings file holds besides the theme is kept, so it must be read before it is rewritten.
        write(settings(), R"(<SETTINGS><WINDOW x="3"/></SETTINGS>)", encoding);

        InterfaceMenu menu(*rig);
        std::map<int, int> ids;
        // Building the menu fills the list that applyTheme indexes, so it has to come first.
        menu.buildMenu(ids);
        menu.applyTheme(0);
        EXPECT_EQ(TambColor::dark, juce::Colour(0xFF102030));
        const auto stored = juce::parseXML(settings());
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored->getChildByName("WINDOW"), nullptr);
        EXPECT_NE(stored->getChildByName("THEME"), nullptr);
    }
}

TEST_F(InterfaceMenuTest, WithoutASettingsFileANewOneIsWritten)
{
    writeTheme("t.theme", themeText(R"(<COLOR id="Hover" value="445566"/>)"));
    InterfaceMenu menu(*rig);
    std::map<int, int> ids;
    menu.buildMenu(ids);
    menu.applyTheme(0);
    const auto stored = juce::parseXML(settings());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getTagName(), "SETTINGS");
    ASSERT_EQ(stored->getNumChildElements(), 1);
    // Hover is the fourth entry, hence child 3 of the stored theme.
    EXPECT_EQ(stored->getChildElement(0)->getChildElement(3)->getStringAttribute("value"), "445566");
    EXPECT_TRUE(settings().loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

TEST_F(InterfaceMenuTest, UnusableThemeOrSettingsFilesChangeNothingTheyShouldNot)
{
    // The leading letters fix the sort order, so the index of each file is known: 0 is cut off, 1
    // nests its colour 50 elements deep, 2 is oversized and 3 is good.
    writeTheme("a-broken.theme", "<THEME><COLOR id=\"Dark\" value=\"FFFFFF\"");
    writeTheme("b-deep.theme", "<THEME>" + juce::String::repeatedString("<A>", 50) +
                                   "<COLOR id=\"Dark\" value=\"FFFFFF\"/>" + juce::String::repeatedString("</A>", 50) +
                                   "</THEME>");
    // The colour itself is valid; 200000 comments of 16 characters add 3.2 million characters, and
    // the file is expected to be refused.
    writeTheme("c-huge.theme", themeText(R"(<COLOR id="Dark" value="FFFFFF"/>)") +
                                   juce::String::repeatedString("<!-- padding -->", 200000));
    writeTheme("d-good.theme", themeText(R"(<COLOR id="Dark" value="010203"/>)"));
    ASSERT_EQ(::mkfifo(themes().getChildFile("e-fifo.theme").getFullPathName().toRawUTF8(), 0600), 0);

    InterfaceMenu menu(*rig);
    int notified = 0;
    menu.onThemeChanged = [&] { ++notified; };
    std::map<int, int> ids;
    menu.buildMenu(ids);
    ASSERT_EQ(menu.getThemeFiles().size(), 4); // the FIFO is never listed

    // A FIFO put in place of a listed file after the listing must not block the message thread.
    const auto good = menu.getThemeFiles()[3];
    ASSERT_TRUE(good.deleteFile());
    ASSERT_EQ(::mkfifo(good.getFullPathName().toRawUTF8(), 0600), 0);

    // Indices 0 to 2 are the unusable files, 3 is now the FIFO, and -1, 4 and 99 lie outside the
    // list of four.
    for (int index : {-1, 0, 1, 2, 3, 4, 99})
        menu.applyTheme(index);
    // A popup menu reports 0 when it is dismissed without a choice; the other values belong to no
    // scale and are not in the map.
    for (int result : {0, -1, 99, 5000})
        menu.handleMenuResult(result, ids);
    // The callback goes with a theme that was applied, so a refused file must not trigger it, nor
    // change a colour or create a settings file.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0D0D10));
    EXPECT_FALSE(settings().exists());

    // A settings file that cannot be read is not replaced, but the theme still applies now.
    writeTheme("f-fine.theme", themeText(R"(<COLOR id="Dark" value="0A0B0C"/>)"));
    folder.userFolder().createDirectory();
    ASSERT_TRUE(settings().replaceWithText("<SETTINGS><THEME>"));
    // The list has to be built again to see the new file. The FIFO in place of d-good.theme drops
    // out, so a, b, c and f-fine remain and the last index is 3.
    menu.buildMenu(ids);
    menu.applyTheme(menu.getThemeFiles().size() - 1);
    EXPECT_EQ(TambColor::dark, juce::Colour(0xFF0A0B0C));
    EXPECT_EQ(settings().loadFileAsString(), "<SETTINGS><THEME>");
}

TEST_F(InterfaceMenuTest, ScaleItemsStoreTheScaleAndAskForAResize)
{
    InterfaceMenu menu(*rig);
    int resizes = 0;
    menu.onScaleChanged = [&] { ++resizes; };
    const float expected[] = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};
    for (int id = 1; id <= 5; ++id)
    {
        // The empty map is enough because scale ids are fixed; only theme ids are looked up in it.
        menu.handleMenuResult(id, {});
        EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), expected[id - 1]);
        EXPECT_EQ(resizes, id);
    }
    menu.handleMenuResult(2, {});
    EXPECT_EQ(resizes, 6); // the scale in force is asked for again
    // A dismissed menu asks for nothing, so the count stays at the five scales plus the one
    // repeat.
    menu.handleMenuResult(0, {});
    EXPECT_EQ(resizes, 6);
}

TEST_F(InterfaceMenuTest, AThemeRecoloursEveryOpenEditorNotOnlyTheOneWhoseMenuWasUsed)
{
    writeTheme("t.theme", themeText(R"(<COLOR id="Mid" value="00FF00"/>)"));
    // The second menu works on a separate state, so it can only hear of the change through
    // something all menus share, not through its own state.
    StateRig otherInstance;
    InterfaceMenu first(*rig), second(*otherInstance);
    // Held by pointer so that it can be destroyed in the middle of the notification round below.
    auto third = std::make_unique<InterfaceMenu>(*rig);
    int a = 0, b = 0, c = 0;
    first.onThemeChanged = [&] { ++a; };
    // An editor closed by another editor's reaction is not called afterwards.
    second.onThemeChanged = [&]
    {
        ++b;
        // The menu is destroyed while the round that began in applyTheme is still running, so that
        // round must cope with menus vanishing between two calls.
        third.reset();
    };
    third->onThemeChanged = [&] { ++c; };

    std::map<int, int> ids;
    first.buildMenu(ids);
    first.applyTheme(0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // Zero holds only if the second menu is told before the third, and the third is then passed
    // over because it no longer exists.
    EXPECT_EQ(c, 0);
    EXPECT_EQ(TambColor::mid, juce::Colour(0xFF00FF00));
}

TEST_F(InterfaceMenuTest, TheButtonIsAMidPlusSign)
{
    InterfaceMenu menu(*rig);
    menu.setBounds(0, 0, 24, 24);
    // Changed after the menu was created, so the button must read the colour when it paints and
    // not keep a copy from construction.
    TambColor::mid = juce::Colour(0xFF3366CC);
    const auto image = menu.createComponentSnapshot({0, 0, 24, 24}, true, 1.0f);
    // At scale 1 one unit is one pixel. The arms are two pixels wide around the centre of the 24
    // pixel square, covering columns 11 and 12 and rows 11 and 12.
    EXPECT_EQ(image.getPixelAt(11, 3), TambColor::mid);
    EXPECT_EQ(image.getPixelAt(12, 20), TambColor::mid);
    EXPECT_EQ(image.getPixelAt(3, 11), TambColor::mid);
    EXPECT_EQ(image.getPixelAt(20, 12), TambColor::mid);
    // Between the arms nothing is painted, so whatever lies behind the button shows through.
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
    // Column 10 touches the upright arm, so full transparency there means the arm ends exactly on
    // a pixel edge without a blurred border.
    EXPECT_EQ(image.getPixelAt(10, 3).getAlpha(), 0);
}
} // namespace
