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
    return {juce::roundToInt(static_cast<float>(baseWidth) * scale),
            juce::roundToInt(static_cast<float>(baseHeight) * scale)};
}

PluginEditor::PluginEditor(PluginProcessor& owner) : juce::AudioProcessorEditor(owner), pluginProcessor(owner)
{
    bool notShownYet = false;
    if (pluginProcessor.versionShown.compare_exchange_strong(notShownYet, true))
    {
        showVersion = std::make_unique<ShowVersion>([this] { badgeFinished(); });
        showVersion->setBounds(760, 10, 26, 43);
        addAndMakeVisible(*showVersion);
    }

    presetControls = std::make_unique<PresetControls>(state());
    presetControls->setBounds(410, 402, 270, 38);
    addAndMakeVisible(*presetControls);

    interfaceMenu = std::make_unique<InterfaceMenu>(state());
    interfaceMenu->setBounds(689, 405, 24, 24);
    addAndMakeVisible(*interfaceMenu);

    const auto size = sizeForScale(usableScale(state().getParameterValue(ParamIndex::UI_SCALE)));
    setSize(size.x, size.y);
    setResizable(true, false);
    setResizeLimits(400, 300, 1600, 1200);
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

    for (juce::Component* child :
         {static_cast<juce::Component*>(presetControls.get()), static_cast<juce::Component*>(interfaceMenu.get()),
          static_cast<juce::Component*>(showVersion.get())})
        if (child != nullptr)
            child->setTransform(t);

    state().setParameterValue(ParamIndex::UI_SCALE, s);
}

void PluginEditor::themeChanged()
{
    presetControls->nameField.refreshColors();
    repaint();
}

void PluginEditor::scaleChanged()
{
    const auto size = sizeForScale(usableScale(state().getParameterValue(ParamIndex::UI_SCALE)));
    setSize(size.x, size.y);
}

void PluginEditor::badgeFinished()
{
    juce::MessageManager::callAsync(
        [editor = juce::Component::SafePointer<PluginEditor>(this)]
        {
            if (editor == nullptr || editor->showVersion == nullptr)
                return;
            editor->showVersion->setVisible(false);
            editor->removeChildComponent(editor->showVersion.get());
        });
}
