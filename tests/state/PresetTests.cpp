/*
 * Checks saving, listing and loading of preset files against a real folder tree on disk. Most
 * tests save a preset or plant a file, act through the rig's state manager, then compare parameter
 * values, the preset name or a snapshot of the tree. A refused save or load is expected to leave
 * what was there before. Links, FIFOs, size limits and permissions are set up with POSIX calls, so
 * the tests need such a system. The last test swaps the rig for two full processors that share one
 * preset folder.
 */
#include "plugin/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "tests/support/HostileXml.h"
#include "tests/support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every file below the temporary root with its content, to prove that nothing else changed.
std::map<juce::String, juce::MemoryBlock> snapshotFiles(const juce::File& root)
{
    // Keys are paths relative to the root, so two snapshots of the same root compare directly.
    // Folders are not recorded, and links are not followed, which keeps a link cycle from trapping
    // the walk.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock data;
        entry.getFile().loadFileAsData(data);
        files[entry.getFile().getRelativePathFrom(root)] = data;
    }
    return files;
}

juce::String stateText(StateManager& state)
{
    // The name is added because it carries the modified mark, so one comparison catches a changed
    // value, a changed name and a changed mark.
    return state.getState().createXml()->toString() + state.getPresetName();
}

class PresetTest : public ::testing::Test
{
protected:
    TemporaryUserFolder folder; // before the rig: the preset folder is resolved at construction
    StateRig rig;

    juce::File userFolder() const { return folder.presetsFolder().getChildFile("user"); }
};

TEST_F(PresetTest, SavedPresetIsListedAndLoadsBack)
{
    // Starting without the folder covers two things: listing a missing folder gives an empty
    // result, and the save below has to create the whole path.
    ASSERT_FALSE(folder.presetsFolder().exists());
    EXPECT_TRUE(rig->getPresetFiles().isEmpty());
    EXPECT_EQ(rig->getPresetsFolder(), folder.presetsFolder());

    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    rig->setParameterValue(ParamIndex::VOICE_COUNT, 3.0f);
    ASSERT_TRUE(rig->savePreset("bass one"));
    const auto file = userFolder().getChildFile("bass one.kelto-quon");
    ASSERT_TRUE(file.existsAsFile()); // every missing folder was created
    EXPECT_EQ(rig->getPresetName(), "bass one");
    EXPECT_EQ(rig->getPresetFiles(), juce::Array<juce::File>{file});
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    rig->initPreset();
    // Resonance was at its default of 0 when the preset was saved, so the load must bring this 40
    // back to 0 as well as restore the two edited values.
    rig->setParameterValue(ParamIndex::RESONANCE, 40.0f);
    ASSERT_TRUE(rig->loadPresetFile(file));
    EXPECT_FLOAT_EQ(rig->getParameterValue(ParamIndex::CUTOFF), 12.0f);
    EXPECT_FLOAT_EQ(rig->getParameterValue(ParamIndex::VOICE_COUNT), 3.0f);
    EXPECT_FLOAT_EQ(rig->getParameterValue(ParamIndex::RESONANCE), 0.0f);
    EXPECT_EQ(rig->getPresetName(), "bass one");
}

TEST_F(PresetTest, SavingUnderTheSameNameReplacesThePresetAndLeavesNoTemporaryFile)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    ASSERT_TRUE(rig->savePreset("bass one"));
    rig->setParameterValue(ParamIndex::CUTOFF, 34.0f);
    EXPECT_EQ(rig->getPresetName(), "bass one*");
    ASSERT_TRUE(rig->savePreset(rig->getPresetName())); // the bar hands back the marked name
    EXPECT_EQ(rig->getPresetName(), "bass one");

    // Folders and hidden files count here too, so a single entry proves both that the old preset
    // was replaced and that nothing temporary stayed behind.
    const auto files = userFolder().findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].getFileName(), "bass one.kelto-quon");

    // Clears the live value, so the 34 checked below can come from the file alone.
    rig->initPreset();
    ASSERT_TRUE(rig->loadPresetFile(files[0]));
    EXPECT_FLOAT_EQ(rig->getParameterValue(ParamIndex::CUTOFF), 34.0f);
}

TEST_F(PresetTest, ListingFindsPresetsAtAnyDepthSortedAndNothingElse)
{
    const auto presets = folder.presetsFolder();
    // Two of these paths qualify. The others have the wrong extension, extra text after the right
    // one, or upper case. create() also makes the missing parent folders.
    for (const char* path :
         {"user/b.kelto-quon", "factory/bass/a.kelto-quon", "user/notes.txt", "user/x.kelto-quon.tmp",
          "user/.saving-1234.tmp", "user/x.kelto-quonTempPreset", "c.KELTO-QUON"})
        ASSERT_TRUE(presets.getChildFile(path).create().wasOk());
    // The name fits but it is a folder, so it must not be listed.
    ASSERT_TRUE(presets.getChildFile("user/folder.kelto-quon").createDirectory().wasOk());

    // Linux file names are case-sensitive, so an upper-case extension is another extension.
    const juce::Array<juce::File> expected{presets.getChildFile("factory/bass/a.kelto-quon"),
                                           presets.getChildFile("user/b.kelto-quon")};
    // Array equality checks the order as well: "factory" comes before "user".
    EXPECT_EQ(rig->getPresetFiles(), expected);
}

TEST_F(PresetTest, ListingNeverFollowsALinkCycle)
{
    const auto presets = folder.presetsFolder();
    ASSERT_TRUE(presets.getChildFile("user/a.kelto-quon").create().wasOk());
    // Links back to the top of the tree; a walk that followed it would find user/loop/user/loop
    // and so on without end.
    ASSERT_EQ(::symlink(presets.getFullPathName().toRawUTF8(),
                        presets.getChildFile("user/loop").getFullPathName().toRawUTF8()),
              0);
    // These two links point at each other, so neither leads to a file even though both names end
    // in the preset extension.
    ASSERT_EQ(::symlink("y.kelto-quon", presets.getChildFile("x.kelto-quon").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink("x.kelto-quon", presets.getChildFile("y.kelto-quon").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ(rig->getPresetFiles(), juce::Array<juce::File>{presets.getChildFile("user/a.kelto-quon")});
}

TEST_F(PresetTest, HostileNamesNeverWriteOutsideTheUserFolderNorTouchOtherPresets)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    // Bait for the "a.b" case: if the extension were swapped in rather than appended, "a.b" would
    // become "a.kelto-quon" and overwrite this preset.
    ASSERT_TRUE(rig->savePreset("a"));
    // A known name to compare with, since a refused save must leave the current name alone.
    rig->setPresetName("before");

    struct Case
    {
        juce::String name;
        juce::String fileName; // empty: refused
    };
    // One trailing mark may be taken off: "name*" saves as "name", but "name**" is refused. "pad
    // *" must lose both the mark and the blank before it.
    const Case cases[] = {
        {"", ""},
        {" ", ""},
        {".", ""},
        {"..", ""},
        {"../x", ""},
        {"/abs", ""},
        {"a/b", ""},
        {"a\\b", ""},
        {"~/x", ""},
        {"~x", ""},
        {"con", ""},
        {"Con.txt", ""},
        {"lpt1", ""},
        {"a:b", ""},
        {"a?b", ""},
        {"a<b>", ""},
        {"tab\there", ""},
        {"name.", ""},
        {"name**", ""},
        {".x", ""}, // a hidden file, which the listing would skip
        {".hidden name", ""},
        {juce::String::repeatedString("a", 10000), ""},
        {"a.b", "a.b.kelto-quon"},         // appended, so preset "a" stays
        {"name*", "name.kelto-quon"},      // the modified mark is not part of the name
        {"console", "console.kelto-quon"}, // only exact device names are reserved
        {"bass ", "bass.kelto-quon"},      // blanks around a typed name are dropped
        {"  lead", "lead.kelto-quon"},
        {"pad *", "pad.kelto-quon"},
    };
    for (const auto& c : cases)
    {
        // Taken from the temporary root, not from the user folder, so a name such as "../x" that
        // climbed a level would show up as an extra file.
        const auto before = snapshotFiles(folder.path());
        const bool saved = rig->savePreset(c.name);
        auto after = snapshotFiles(folder.path());
        const auto shown = c.name.substring(0, 40);

        EXPECT_EQ(saved, c.fileName.isNotEmpty()) << shown;
        if (saved)
        {
            const auto relative = userFolder().getChildFile(c.fileName).getRelativePathFrom(folder.path());
            // erase() returns 1 only if the expected file is there. With it removed, the
            // comparison at the end of the loop covers the rest of the tree, for refused and
            // accepted names alike.
            EXPECT_EQ(after.erase(relative), 1u) << shown;
            // The extension includes its dot, 11 characters in all, so "a.b.kelto-quon" gives back
            // "a.b".
            EXPECT_EQ(rig->getPresetName(), c.fileName.dropLastCharacters(PresetFiles::extension.length()));
            // Deleting the file and resetting the name give the next case the same starting point.
            userFolder().getChildFile(c.fileName).deleteFile();
            rig->setPresetName("before");
        }
        else
        {
            EXPECT_EQ(rig->getPresetName(), "before") << shown;
        }
        EXPECT_EQ(after, before) << shown;
    }
}

TEST_F(PresetTest, AFailedWriteKeepsTheOldPresetTheNameAndNoStrayFile)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    ASSERT_TRUE(rig->savePreset("keep"));
    rig->setParameterValue(ParamIndex::CUTOFF, 34.0f);
    const auto before = snapshotFiles(folder.path());

    // A file-size limit makes the write itself fail, even for root.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns an
    // error that the save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and leaves the hard one as it was, so an ordinary user may raise it
    // again afterwards.
    rlimit tiny = old;
    // The XML declaration alone takes 38 bytes, so a preset cannot fit into 64.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked later, because the limit covers the whole process and would
    // also hit a test report being written to a file.
    const bool saved = rig->savePreset("keep");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(snapshotFiles(folder.path()), before);
    // The mark stays: the change to 34 is still unsaved, and the file on disk still holds 12.
    EXPECT_EQ(rig->getPresetName(), "keep*");
}

TEST_F(PresetTest, AFolderThatCannotBeCreatedFailsTheSave)
{
    ASSERT_TRUE(folder.presetsFolder().createDirectory().wasOk());
    // A plain file now sits where the save needs its folder, so the folder cannot be made. The
    // save must fail without replacing that file.
    ASSERT_TRUE(userFolder().replaceWithText("not a folder"));
    rig->setPresetName("before");
    EXPECT_FALSE(rig->savePreset("lead"));
    EXPECT_EQ(rig->getPresetName(), "before");
    EXPECT_EQ(userFolder().loadFileAsString(), "not a folder");
}

TEST_F(PresetTest, AReadOnlyFolderFailsTheSaveAndKeepsTheOldPreset)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ASSERT_TRUE(rig->savePreset("keep"));
    const auto before = snapshotFiles(folder.path());
    // Without write permission on the folder no entry can be added or renamed in it, whatever the
    // permissions of the files inside.
    ASSERT_TRUE(userFolder().setReadOnly(true));
    rig->setParameterValue(ParamIndex::CUTOFF, 34.0f);
    EXPECT_FALSE(rig->savePreset("keep"));
    // Write permission has to come back, or the files inside could not be deleted at clean-up.
    userFolder().setReadOnly(false);
    EXPECT_EQ(snapshotFiles(folder.path()), before);
}

TEST_F(PresetTest, HostilePresetFilesLoadNothingAndChangeNothing)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    ASSERT_TRUE(rig->savePreset("good"));
    const auto good = userFolder().getChildFile("good.kelto-quon");
    // Several cases below are damaged copies of this text, so each has one flaw in an otherwise
    // loadable preset.
    const auto goodText = good.loadFileAsString();
    const auto dir = folder.presetsFolder().getChildFile("hostile");
    ASSERT_TRUE(dir.createDirectory().wasOk());

    auto withText = [&](const char* name, const juce::String& text)
    {
        auto file = dir.getChildFile(name);
        file.replaceWithText(text);
        return file;
    };
    // The root tag is the right one, which leaves the 50,000 nested levels as the reason to
    // refuse. A parser that calls itself once per level could run out of stack here.
    const auto deep = "<STATE>" + juce::String::repeatedString("<a>", 50000) +
                      juce::String::repeatedString("</a>", 50000) + "</STATE>";

    const auto huge = dir.getChildFile("huge.kelto-quon");
    {
        // The inner scope closes the stream, so the text is on disk before truncate() changes the
        // size.
        juce::FileOutputStream out(huge);
        out.write(goodText.toRawUTF8(), goodText.getNumBytesAsUTF8());
    }
    // Grows the file to 100 MiB by adding zero bytes. It still begins with a complete preset, and
    // the added part usually takes no disk space.
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    const auto fifo = dir.getChildFile("fifo.kelto-quon");
    // Opening a FIFO for reading waits until a writer appears, so a loader that simply opened this
    // path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto loop = dir.getChildFile("loop.kelto-quon");
    // The link names itself, so opening it fails instead of reaching a file.
    ASSERT_EQ(::symlink("loop.kelto-quon", loop.getFullPathName().toRawUTF8()), 0);
    const auto folderNamedLikeAPreset = dir.getChildFile("folder.kelto-quon");
    ASSERT_TRUE(folderNamedLikeAPreset.createDirectory().wasOk());

    const juce::File cases[] = {
        withText("truncated.kelto-quon", goodText.substring(0, goodText.length() / 2)),
        withText("wrong-root.kelto-quon", goodText.replace("STATE", "PRESETS")),
        withText("doctype.kelto-quon", "<?xml version=\"1.0\"?><!DOCTYPE STATE [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
                                       "<STATE><PRESET PRESET_NAME=\"&x;\"/></STATE>"),
        withText("deep.kelto-quon", deep),
        withText("deep-quoted.kelto-quon", deeplyNestedDocument('"')),
        withText("deep-single-quoted.kelto-quon", deeplyNestedDocument('\'')),
        withText("only-the-root-tag.kelto-quon", "<STATE"),
        withText("unclosed-root.kelto-quon", goodText.upToLastOccurrenceOf("</STATE>", false, false)),
        withText("empty.kelto-quon", ""),
        withText("binary.kelto-quon", juce::String::repeatedString("\x01\x02", 100)),
        huge,
        fifo,
        loop,
        folderNamedLikeAPreset,
        dir.getChildFile("missing.kelto-quon"),
    };

    // Differs from the 12 stored in the good preset, so even a partial load from one of its
    // damaged copies would change the state text.
    rig->setParameterValue(ParamIndex::CUTOFF, 56.0f);
    rig->setPresetName("current");
    const auto before = stateText(*rig);
    for (const auto& file : cases)
    {
        EXPECT_FALSE(rig->loadPresetFile(file)) << file.getFileName();
        EXPECT_EQ(stateText(*rig), before) << file.getFileName();
    }
    // Listing reads names only: the hostile files are listed like any other, and nothing breaks.
    const auto listed = rig->getPresetFiles();
    EXPECT_TRUE(listed.contains(dir.getChildFile("deep-quoted.kelto-quon")));
    EXPECT_TRUE(listed.contains(dir.getChildFile("only-the-root-tag.kelto-quon")));
    // The name has the right extension, but a FIFO is not a regular file.
    EXPECT_FALSE(listed.contains(fifo));
    EXPECT_TRUE(rig->loadPresetFile(good)); // the rig itself still loads a sound preset
}

TEST_F(PresetTest, APresetWithAByteOrderMarkLoads)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    ASSERT_TRUE(rig->savePreset("marked"));
    const auto file = userFolder().getChildFile("marked.kelto-quon");
    juce::MemoryBlock data;
    data.append("\xEF\xBB\xBF", 3); // as some text editors save it
    const auto text = file.loadFileAsString();
    data.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Written as raw bytes, so the three-byte mark lands in the file unchanged, directly before
    // the XML declaration.
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));

    rig->initPreset();
    ASSERT_TRUE(rig->loadPresetFile(file));
    EXPECT_EQ(rig->getParameterValue(ParamIndex::CUTOFF), 12.0f);
    EXPECT_EQ(rig->getPresetName(), "marked");
}

TEST_F(PresetTest, APresetWithAnOverlongNameLoadsWithTheNameCut)
{
    rig->setParameterValue(ParamIndex::CUTOFF, 12.0f);
    ASSERT_TRUE(rig->savePreset("long"));
    const auto file = userFolder().getChildFile("long.kelto-quon");
    const auto name = longPresetName(100000);
    const auto saved = file.loadFileAsString();
    // Guards the replacement below: if the attribute were spelled differently, replace() would
    // change nothing and the test would run with the short name.
    ASSERT_TRUE(saved.contains("PRESET_NAME=\"long\""));
    ASSERT_TRUE(file.replaceWithText(saved.replace("PRESET_NAME=\"long\"", "PRESET_NAME=\"" + name + "\"")));

    rig->initPreset();
    ASSERT_TRUE(rig->loadPresetFile(file));
    EXPECT_EQ(rig->getParameterValue(ParamIndex::CUTOFF), 12.0f);
    expectNameCutForAPresetFile(rig->getPresetName(), name);
}

TEST_F(PresetTest, ACrowdedPresetsFolderNeverPushesTheUsersOwnPresetsOutOfTheListing)
{
    const auto presets = folder.presetsFolder();
    // "a-factory" sorts before "user", so a plain walk would fill the cap with it first.
    for (int i = 0; i < PresetFiles::maxListedFiles + 10; ++i)
        ASSERT_TRUE(presets.getChildFile("a-factory/p" + juce::String(i) + ".kelto-quon").create().wasOk());
    for (const char* path : {"user/mine.kelto-quon", "user/deeper/also mine.kelto-quon"})
        ASSERT_TRUE(presets.getChildFile(path).create().wasOk());

    const auto listed = rig->getPresetFiles();
    // The tree holds 12 presets more than the cap: 10 extra in "a-factory" and the two in "user".
    // The list must be full yet still include both of the user's.
    EXPECT_EQ(listed.size(), PresetFiles::maxListedFiles);
    EXPECT_TRUE(listed.contains(presets.getChildFile("user/mine.kelto-quon")));
    EXPECT_TRUE(listed.contains(presets.getChildFile("user/deeper/also mine.kelto-quon")));
    // Giving the user folder priority must not list its files a second time when the rest of the
    // tree is walked.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), presets.getChildFile("user/mine.kelto-quon")), 1);
}

TEST_F(PresetTest, LoadingAPresetKeepsTheRunningInterfaceScale)
{
    rig->setParameterValue(ParamIndex::UI_SCALE, 2.0f);
    ASSERT_TRUE(rig->savePreset("big"));
    // The file holds a scale of 2 while the instance runs at 1, so a load that applied the stored
    // scale would show.
    rig->setParameterValue(ParamIndex::UI_SCALE, 1.0f);
    ASSERT_TRUE(rig->loadPresetFile(userFolder().getChildFile("big.kelto-quon")));
    EXPECT_EQ(rig->getParameterValue(ParamIndex::UI_SCALE), 1.0f);
}

TEST_F(PresetTest, APresetFileWithoutANameTakesTheFileName)
{
    const auto file = folder.presetsFolder().getChildFile("user/warm pad.kelto-quon");
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    // The file claims to be modified and gives no name. The name must come from the file name, and
    // the stored flag must not add a mark.
    ASSERT_TRUE(file.replaceWithText("<STATE><PRESET PRESET_MODIFIED=\"1\"/></STATE>"));
    ASSERT_TRUE(rig->loadPresetFile(file));
    EXPECT_EQ(rig->getPresetName(), "warm pad"); // and not marked: it is what is on disk
}

TEST_F(PresetTest, APresetSavedInOneInstanceLoadsEveryValueInAnother)
{
    PluginProcessor first, second;
    auto& a = *first.stateManager;
    auto& b = *second.stateManager;
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random values(42);
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (PARAMETER_SPECS[i].isHostParameter)
            a.setParameterValueNormalized(static_cast<ParameterIndex>(i), values.nextFloat());
    // Not a host parameter, so the random loop skips it; it is set by hand to show that the preset
    // carries it too.
    a.setParameterValue(ParamIndex::PLUGIN_VERSION, 5.0f);
    ASSERT_TRUE(a.savePreset("shared"));

    ASSERT_TRUE(b.loadPresetFile(a.getPresetsFolder().getChildFile("user/shared.kelto-quon")));
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        if (i == ParamIndex::UI_SCALE)
            continue; // a preset never resizes the window
        const auto index = static_cast<ParameterIndex>(i);
        // The tolerance grows with the value: about 0.00001 near 0 and about 0.01 at 1000, which
        // leaves room for rounding in the stored text.
        EXPECT_NEAR(b.getParameterValue(index), a.getParameterValue(index),
                    1e-5f * (1.0f + std::abs(a.getParameterValue(index))))
            << PARAMETER_SPECS[i].name;
    }
    EXPECT_EQ(b.getPresetName(), "shared");
}
} // namespace
