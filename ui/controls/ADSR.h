#pragma once

#include "core/params/ParameterTable.h"
#include "state/ParameterListener.h"
#include "state/StateManager.h"
#include "ui/AccentColor.h"
#include "ui/AnimationClock.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/EnvelopeShape.h"
#include "ui/controls/ParameterBinding.h"
#include "ui/controls/ParameterLabel.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// One envelope as a filled four-stage shape with three handles: the attack peak, the knee
// (decay across, sustain up, both at once) and the release end. Four value labels sit under the
// shape. Message thread only.
class ADSR : public BoundControl, public ParameterListener, public juce::Timer
{
public:
    ADSR(StateManager& stateManager, std::array<unsigned char, 4> indices, TambColor::ACCENT_COLOR accentColor,
         bool infiniteRelease);
    ~ADSR() override;

    static constexpr int designWidth = 256;
    static constexpr int designHeight = 92;

    void setPosition(int x, int y);
    // After a theme change: names, labels and handles without a fade, and the fill table.
    void refreshColors();

    void parameterChanged(const juce::String& parameterID) override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    // Where the pointer reappears after a drag of the grabbed stage, in the editor's coordinates.
    juce::Point<float> pointerReturnPosition(int stage, float localY) const;

    // Normalised value of a stage as drawn now: the animated copy while a value animation runs.
    float getDrawnValue(int stage) const;
    float getNormalizedValue(int stage) const;
    float getTarget(int stage) const { return targets[static_cast<size_t>(stage)]; }
    bool isAnimating() const { return animating; }
    bool isLabelShown(int stage) const { return labelShown[static_cast<size_t>(stage)]; }
    bool isInfiniteShown() const { return infiniteShown; }
    float getInfinitePhase() const { return infinitePhase; }
    int getHoveredStage() const { return hoveredStage; }
    int getGrabbedStage() const { return grabbedStage; }
    const EnvelopeShape::Zones& getStageZones() const { return zones; }
    juce::Colour getHandleColor(int handle) const { return handleColors[static_cast<size_t>(handle)]; }
    juce::Colour getFillColor() const;
    ParameterLabel& getLabel(int stage) { return labels[static_cast<size_t>(stage)]; }
    juce::String getColorValueText() const { return colorValue.toString(); }

private:
    StateManager& stateManager;
    const TambColor::ACCENT_COLOR accentColor;
    std::array<juce::Colour, 4> colors;

public:
    // Colour of the stage names and the label texts.
    juce::Colour textColor;
    // Dims names, labels and handles to Mid while false; the editor stays editable. After changing
    // it, the owner starts hoverAnimation_ and handleAnimation_.
    bool active = true;

private:
    std::array<juce::Colour, 3> handleColors;
    std::array<ParameterBinding, 4> bindings;
    std::array<bool, 4> labelShown{};
    // Declared before the labels that listen to it, so it outlives them.
    juce::Value colorValue;
    std::array<ParameterLabel, 4> labels;
    EnvelopeShape::Zones zones;
    std::array<float, 4> targets{};
    std::array<float, 4> displays{};
    bool animating = false;
    const bool infiniteRelease;
    bool infiniteShown = false;
    float infinitePhase = 0.0f;
    float infiniteStartPhase = 0.0f;
    int grabbedStage = EnvelopeShape::NO_STAGE;
    int hoveredStage = EnvelopeShape::NO_STAGE;

public:
    juce::Animator valueAnimation_;
    juce::Animator handleAnimation_;
    juce::Animator infAnimation_;

private:
    void readTargets();
    void updateStageZones();
    void updateHoveredStage(int x);
    void startValueAnimation();
    // Follows the drawn release: a change across the engine's threshold starts the shape change.
    void syncInfiniteRelease();
    void showStageLabel(int stage);
    void setStage(int stage, float normalized);
    bool isKnee(int stage) const { return stage == EnvelopeShape::DECAY || stage == EnvelopeShape::SUSTAIN; }
    bool isTyping() const;
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override;
    juce::Point<float> returnPoint(const juce::MouseEvent&, juce::Point<float> pointer) override;
    void hoverChanged() override;
    ParameterBinding& binding(int stage) { return bindings[static_cast<size_t>(stage)]; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ADSR)
};
