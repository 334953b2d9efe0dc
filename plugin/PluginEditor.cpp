#include "plugin/PluginEditor.h"

#include "core/params/ThemeColours.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"

#include <cmath>

float PluginEditor::usableScale(float stored) noexcept
{
    return std::isfinite(stored) ? juce::jlimit(0.5f, 2.0f, stored) : 1.0f;
}

juce::Point<int> PluginEditor::sizeForScale(float scale) noexcept
{
    // Rounded: width / 800 stored at a resize must give the same width again.
    return {juce::roundToInt(static_cast<float>(baseWidth) * scale),
            juce::roundToInt(static_cast<float>(baseHeight) * scale)};
}

PluginEditor::PluginEditor(PluginProcessor& owner)
    : juce::AudioProcessorEditor(owner), pluginProcessor(owner), viewFM(*owner.stateManager)
{
    bool notShownYet = false;
    if (pluginProcessor.versionShown.compare_exchange_strong(notShownYet, true))
    {
        showVersion = std::make_unique<ShowVersion>([this] { badgeFinished(); });
        showVersion->setBounds(760, 10, 26, 43);
        addAndMakeVisible(*showVersion);
    }

    // The panel paints nothing itself, so the badge below it shows through.
    addAndMakeVisible(viewFM);

    auto place = [this](auto& control, int x, int y)
    {
        control->setPosition(x, y);
        addAndMakeVisible(*control);
    };
    voiceCount = std::make_unique<VoiceCount>(state(), ParamIndex::VOICE_COUNT, 60, 22, true);
    place(voiceCount, 53, 407);
    unisonControl = std::make_unique<UnisonControl>(state(), ParamIndex::UNISON_AMOUNT, 24, 22, false);
    place(unisonControl, 113, 407);
    glideControl = std::make_unique<GlideControl>(state(), ParamIndex::GLIDE_TIME, 26, 22, false);
    place(glideControl, 149, 407);
    widthControl = std::make_unique<WidthControl>(state(), ParamIndex::CHORUS_DEPTH);
    place(widthControl, 203, 407);
    distControl = std::make_unique<DistControl>(state(), ParamIndex::DIST_AMOUNT, 28, 22, false);
    place(distControl, 252, 407);

    presetControls = std::make_unique<PresetControls>(state());
    presetControls->setBounds(410, 402, 270, 38);
    addAndMakeVisible(*presetControls);

    interfaceMenu = std::make_unique<InterfaceMenu>(state());
    interfaceMenu->setBounds(689, 405, 24, 24);
    addAndMakeVisible(*interfaceMenu);

    mainVolume = std::make_unique<MainVolume>(state(), ParamIndex::MAIN_VOLUME, 22, 22, false);
    place(mainVolume, 726, 406);

    const auto size = sizeForScale(usableScale(state().getParameterValue(ParamIndex::UI_SCALE)));
    setSize(size.x, size.y);
    setResizable(true, false);
    // The tallest window at 5:3 is 960 high. Saying so in the limits changes nothing for the
    // constrainer, but a host or wrapper that clamps to the limits before applying the ratio
    // would otherwise reach 2000 x 1200.
    setResizeLimits(400, 300, 1600, 960);
    getConstrainer()->setFixedAspectRatio(static_cast<double>(static_cast<float>(baseWidth) / baseHeight));

    interfaceMenu->onThemeChanged = [this] { themeChanged(); };
    interfaceMenu->onScaleChanged = [this] { scaleChanged(); };
}

PluginEditor::~PluginEditor() = default;

StateManager& PluginEditor::state() const
{
    return *pluginProcessor.stateManager;
}

void PluginEditor::paint(juce::Graphics& g)
{
    g.fillAll(TambColor::dark);
}

void PluginEditor::resized()
{
    // A host may lay the window out at zero width first; that is no scale to store.
    if (getWidth() <= 0)
        return;
    const float s = static_cast<float>(getWidth()) / static_cast<float>(baseWidth);
    const auto t = juce::AffineTransform::scale(s);

    juce::Component* const children[] = {&viewFM,
                                         presetControls.get(),
                                         interfaceMenu.get(),
                                         voiceCount.get(),
                                         unisonControl.get(),
                                         glideControl.get(),
                                         widthControl.get(),
                                         distControl.get(),
                                         mainVolume.get(),
                                         showVersion.get()};
    for (auto* child : children)
        if (child != nullptr)
            child->setTransform(t);

    state().setParameterValue(ParamIndex::UI_SCALE, s);
}

void PluginEditor::themeChanged()
{
    viewFM.refreshColors();
    MiniDial* const leftRow[] = {voiceCount.get(), unisonControl.get(), glideControl.get(), widthControl.get(),
                                 distControl.get()};
    for (auto* control : leftRow)
        control->refreshColors();
    presetControls->nameField.refreshColors();
    mainVolume->refreshColors();
    // The badge keeps its colours: it fades out in the colours it appeared in.
    repaint();
}

void PluginEditor::scaleChanged()
{
    const auto size = sizeForScale(usableScale(state().getParameterValue(ParamIndex::UI_SCALE)));
    setSize(size.x, size.y);
}

void PluginEditor::badgeFinished()
{
    // The window may close before this runs.
    juce::MessageManager::callAsync(
        [editor = juce::Component::SafePointer<PluginEditor>(this)]
        {
            if (editor == nullptr || editor->showVersion == nullptr)
                return;
            editor->showVersion->setVisible(false);
            editor->removeChildComponent(editor->showVersion.get());
        });
}
