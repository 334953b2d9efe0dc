// Pictures of the finished editor, written into the build folder's "screenshots" folder.
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThemeTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test its own user folder, filled with presets and themes, and a processor with an
// audible mix of settings. A test opens an editor on that processor, puts it on the desktop and
// saves a snapshot. The menu tests also need focus and the real pointer, and they draw the open
// windows into the picture themselves.
class EditorScreenshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDefaultThemeColours();
        for (const char* path :
             {"user/soft pad.kelto-quon", "user/glass bell.kelto-quon", "Bass/deep/sub one.kelto-quon",
              "Bass/rubber.kelto-quon", "lead/bright saw.kelto-quon", "Keys/e piano.kelto-quon"})
        {
            const auto file = folder.presetsFolder().getChildFile(path);
            // The paths hold nested folders, which must exist before the file can be written.
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE(processor.stateManager->getState().createXml()->writeTo(file));
        }
        writeTheme("ember.theme", emberTheme);
        writeTheme("ocean.theme", R"(<COLOR id="Dark" value="0B1A26"/><COLOR id="Mid" value="2F6F8F"/>)"
                                  R"(<COLOR id="Bright" value="9FD8F0"/>)");
        writeTheme("paper/light.theme", R"(<COLOR id="Dark" value="EDE8DC"/><COLOR id="Mid" value="8A8170"/>)");
        // A sound that is not all defaults, so the controls show something.
        auto& state = *processor.stateManager;
        state.setParameterValue(ParamIndex::MOD_LEVEL, 62.0f);
        state.setParameterValue(ParamIndex::MOD_FBK, 18.0f);
        state.setParameterValue(ParamIndex::CUTOFF, 58.0f);
        state.setParameterValue(ParamIndex::RESONANCE, 35.0f);
        state.setParameterValue(ParamIndex::DEC_MOD, 45.0f);
        state.setParameterValue(ParamIndex::SUS_MOD, 40.0f);
        state.setParameterValue(ParamIndex::UNISON_AMOUNT, 40.0f);
        state.setParameterValue(ParamIndex::CHORUS_DEPTH, 60.0f);
        state.setParameterValue(ParamIndex::DIST_AMOUNT, 25.0f);
        // Saved after the values above are set, so the preset holds this sound and not the
        // defaults.
        ASSERT_TRUE(state.savePreset("glass bell"));
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissed menus leave the modal stack only as messages run. The wait ends as soon as
        // none is left and gives up after 20 rounds, so a stuck window cannot hang the run.
        for (int i = 0; i < 20 && juce::Component::getNumCurrentlyModalComponents() > 0; ++i)
            pumpMessages(20);
    }

    void writeTheme(const juce::String& path, const juce::String& colours)
    {
        const auto file = folder.userFolder().getChildFile("Themes").getChildFile(path);
        file.getParentDirectory().createDirectory();
        // A failed ASSERT returns from this helper only; the calling test carries on and is marked
        // as failed.
        ASSERT_TRUE(file.replaceWithText("<THEME>" + colours + "</THEME>"));
    }

    std::unique_ptr<PluginEditor> openAt(float scale)
    {
        // Must come before the editor is made, because the constructor takes the window size from
        // the stored scale.
        processor.stateManager->setParameterValue(ParamIndex::UI_SCALE, scale);
        return std::make_unique<PluginEditor>(processor);
    }

    // The editor with every pop-up window that is open drawn over it where it stands on screen.
    static juce::Image withMenus(PluginEditor& editor)
    {
        const auto origin = editor.getScreenPosition();
        // Kept in the editor's own coordinates, so it starts at 0, 0 and its corner goes negative
        // when a menu reaches past the left or top edge.
        juce::Rectangle<int> area = editor.getLocalBounds();
        std::vector<juce::Component*> menus;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != &editor && c->isVisible())
            {
                menus.push_back(c);
                area = area.getUnion(c->getScreenBounds() - origin);
            }
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g(image);
        // Shifts the drawing so that the corner of area lands at 0, 0. If a menu starts 30 pixels
        // left of the editor, area begins at x -30 and the editor is drawn at x 30.
        g.drawImageAt(editor.createComponentSnapshot(editor.getLocalBounds()), -area.getX(), -area.getY());
        for (auto* menu : menus)
        {
            // From screen to picture: with the editor at 1080, 40 and area starting at -30, 0, a
            // menu at 1050, 400 is drawn at 0, 360.
            const auto at = menu->getScreenPosition() - origin - area.getPosition();
            g.drawImageAt(menu->createComponentSnapshot(menu->getLocalBounds()), at.x, at.y);
        }
        return image;
    }

    static void save(const juce::Image& image, const juce::String& name)
    {
        // Relative to the working directory, so the pictures land in the build folder only when
        // the program is started there.
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile(name);
        // A JUCE FileOutputStream appends to an existing file, so an old picture left in place
        // would stay in front of the new one.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // Pop-ups follow the real pointer. Other test programs may share the display, so the
    // windows that need it stand at the far right, and the pointer goes back afterwards.
    inline static const juce::Rectangle<int> menuWindowBounds{1080, 40, 800, 480};
    struct RealPointerKept
    {
        // Read when the object is made and put back by the destructor, which also runs when a
        // failed ASSERT leaves the test early.
        const juce::Point<int> before = juce::Desktop::getMousePosition();
        ~RealPointerKept() { juce::Desktop::setMousePosition(before); }
    };

    // Moves the real pointer (pop-ups follow it, not events) onto item number index of the menu.
    static void hoverItem(juce::Component& menuWindow, int index)
    {
        ASSERT_LT(index, menuWindow.getNumChildComponents());
        // Becomes null if the menu window is deleted while messages are pumped, which ends the
        // loop below and fails the last check instead of leaving a dangling reference.
        juce::Component::SafePointer<juce::Component> window(&menuWindow);
        const auto centre = menuWindow.getChildComponent(index)->getScreenBounds().getCentre();
        // Approaches from 20 pixels to the left, so the pointer really moves even if it already
        // stood on the item's centre.
        juce::Desktop::setMousePosition(centre - juce::Point<int>(20, 0));
        pumpMessages(60);
        juce::Desktop::setMousePosition(centre);
        for (int i = 0; i < 10 && window != nullptr; ++i)
            pumpMessages(50);
        ASSERT_NE(window, nullptr);
    }

    // Without a window manager nothing gives a window the focus, and a menu of an application
    // without the focus closes at once: take it, as a click on the window would.
    static void focus(PluginEditor& editor)
    {
        // JUCE gives the keyboard focus only to components that want it, so this has to come
        // before the grab.
        editor.setWantsKeyboardFocus(true);
        editor.grabKeyboardFocus();
        pumpMessages(50);
    }

    static juce::Component* openMenuWindow()
    {
        // Lets the menu come up first. An open pop-up menu is modal, so it is the current modal
        // component; the result is null when nothing is open.
        pumpMessages(50);
        return juce::Component::getCurrentlyModalComponent();
    }

    static constexpr const char* emberTheme =
        R"(<COLOR id="Dark" value="1A0F0A"/><COLOR id="Mid" value="C8502A"/><COLOR id="Bright" value="FFD27A"/>)"
        R"(<COLOR id="Hover" value="FFF1C9"/><COLOR id="Accent One" value="3FC1C9"/><COLOR id="Accent Two" value="E8336D"/>)";

    // Members are destroyed in reverse order: the processor goes first, while its folder and the
    // colour guard still exist.
    TemporaryUserFolder folder;
    ThemeColoursGuard colours;
    PluginProcessor processor;
};

TEST_F(EditorScreenshot, TheWholeEditorAtThreeScales)
{
    // Set before the editor is made, since the constructor decides then whether to create the
    // badge.
    processor.versionShown = true; // the badge has its own picture
    const std::pair<float, const char*> scales[] = {
        {0.75f, "editor-scale-075.png"}, {1.0f, "editor-scale-100.png"}, {2.0f, "editor-scale-200.png"}};
    for (const auto& [scale, name] : scales)
    {
        auto editor = openAt(scale);
        // Declared after the editor so that it is destroyed first, while the component it refers
        // to is still alive.
        OnDesktop desktop(*editor, {40, 40, editor->getWidth(), editor->getHeight()});
        pumpMessages(30);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        EXPECT_EQ(image.getWidth(), juce::roundToInt(800 * scale));
        save(image, name);
    }
}

TEST_F(EditorScreenshot, WithAStrongCustomTheme)
{
    processor.versionShown = true;
    auto editor = openAt(1.0f);
    OnDesktop desktop(*editor, {40, 40, 800, 480});
    std::map<int, int> ids;
    // Builds the menu without showing it, then hands the same map to the result handler, as a real
    // choice would.
    editor->getInterfaceMenu().buildMenu(ids);
    editor->getInterfaceMenu().handleMenuResult(6, ids); // ember, first in path order
    // Makes sure the theme was applied before its picture is taken.
    EXPECT_EQ(TambColor::mid, juce::Colour(0xFFC8502A));
    pumpMessages(300); // the controls' colour fades settle
    save(editor->createComponentSnapshot(editor->getLocalBounds()), "editor-theme-ember.png");
}

TEST_F(EditorScreenshot, WithThePresetMenuOpen)
{
    processor.versionShown = true;
    auto editor = openAt(1.0f);
    OnDesktop desktop(*editor, menuWindowBounds);
    const RealPointerKept pointer;
    focus(*editor);
    editor->getPresetControls().showPresetMenu();
    auto* menu = openMenuWindow();
    // hoverItem takes a reference, so a menu that failed to open has to stop the test here.
    ASSERT_NE(menu, nullptr);
    hoverItem(*menu, 0); // "Bass"
    const auto image = withMenus(*editor);
    EXPECT_GT(image.getHeight(), 480); // the menu and its submenu hang below the window
    save(image, "editor-preset-menu.png");
}

TEST_F(EditorScreenshot, WithTheInterfaceMenuOpen)
{
    processor.versionShown = true;
    auto editor = openAt(1.0f);
    OnDesktop desktop(*editor, menuWindowBounds);
    const RealPointerKept pointer;
    focus(*editor);
    editor->getInterfaceMenu().showThemeMenu();
    auto* menu = openMenuWindow();
    ASSERT_NE(menu, nullptr);
    hoverItem(*menu, 1); // "color"
    const auto image = withMenus(*editor);
    EXPECT_GT(image.getHeight(), 480); // the menu and its submenu hang below the window
    save(image, "editor-interface-menu.png");
}

TEST_F(EditorScreenshot, TheBadgeWhileItShows)
{
    // Made before the editor, so that the fade moves only when the test advances the time.
    ManualAnimationClock clock;
    auto editor = openAt(2.0f);
    OnDesktop desktop(*editor, {40, 40, editor->getWidth(), editor->getHeight()});
    ASSERT_NE(editor->getVersionBadge(), nullptr);
    const auto whole = editor->createComponentSnapshot(editor->getLocalBounds());
    save(whole, "editor-badge.png");
    // At scale 2 the badge, 26 by 43 at 760, 10, covers 52 by 86 pixels from 1520, 20, well inside
    // this 200 by 240 cut.
    save(whole.getClippedImage({1400, 0, 200, 240}), "editor-badge-close.png");

    // Half way through the fade.
    editor->getVersionBadge()->timerCallback();
    // The timer was called by hand, so there is no wait for the fade to begin. The first step is
    // its starting frame; 1000 is half of the 2000 after which the badge is finished.
    clock.advance(0.0);
    clock.advance(1000.0);
    save(editor->createComponentSnapshot({1400, 0, 200, 240}), "editor-badge-fading.png");
}
} // namespace
