#pragma once

#include "ui/InterfaceMenu.h"
#include "ui/PresetControls.h"
#include "ui/ShowVersion.h"
#include "ui/ViewFM.h"
#include "ui/controls/MiniDials.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class PluginProcessor;

// The plug-in window: an 800 x 480 design surface shown at the stored interface scale, one
// uniform transform on each direct child.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor(PluginProcessor& owner);
    ~PluginEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int baseWidth = 800;
    static constexpr int baseHeight = 480;

    // A stored scale as the window uses it: within 0.5..2, and 1 for a value that is not a number.
    static float usableScale(float stored) noexcept;
    // The window size for a scale, rounded to whole pixels.
    static juce::Point<int> sizeForScale(float scale) noexcept;

    ShowVersion* getVersionBadge() const noexcept { return showVersion.get(); }
    PresetControls& getPresetControls() const noexcept { return *presetControls; }
    InterfaceMenu& getInterfaceMenu() const noexcept { return *interfaceMenu; }
    ViewFM& getSynthPanel() noexcept { return viewFM; }
    // The bottom row in the order it is added: voices, unison, glide, width, distortion, volume.
    std::array<MiniDial*, 6> getBottomRow() const noexcept
    {
        return {voiceCount.get(),   unisonControl.get(), glideControl.get(),
                widthControl.get(), distControl.get(),   mainVolume.get()};
    }

private:
    StateManager& state() const;
    void themeChanged();
    void scaleChanged();
    void badgeFinished();

    PluginProcessor& pluginProcessor;
    std::unique_ptr<ShowVersion> showVersion;
    ViewFM viewFM;
    std::unique_ptr<PresetControls> presetControls;
    std::unique_ptr<VoiceCount> voiceCount;
    std::unique_ptr<GlideControl> glideControl;
    std::unique_ptr<UnisonControl> unisonControl;
    std::unique_ptr<WidthControl> widthControl;
    std::unique_ptr<DistControl> distControl;
    std::unique_ptr<MainVolume> mainVolume;
    std::unique_ptr<InterfaceMenu> interfaceMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};
