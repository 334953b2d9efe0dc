#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/AnimationClock.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The whole part of the modulator's frequency ratio as large stroked glyphs (1/2, 1 ... 32).
// A vertical drag or the wheel edits the coarse step; with Shift they edit the fine value.
class Ratio : public juce::Component, public ParameterListener
{
public:
    Ratio(StateManager& stateManager, unsigned char coarseIndex, unsigned char fineIndex);
    ~Ratio() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;

    void parameterChanged(const juce::String& parameterID) override;

    float getCoarseValue() const { return coarseValue; }
    float getFineValue() const { return fineValue; }

    // The glyph colour; the panel sets it to the new Bright after a theme change.
    juce::Colour color;

private:
    void readValues();
    void sendCoarse();
    void sendFine();
    void drawGlyph(juce::Graphics&, const juce::Path& glyph, float x) const;

    StateManager& stateManager;
    ParameterBinding coarse;
    ParameterBinding fine;
    const ParameterSpec& coarseSpec;
    const ParameterSpec& fineSpec;
    PointerHold pointer;
    juce::Path halfGlyph;
    std::array<juce::Path, 10> narrowDigits;
    std::array<juce::Path, 10> wideDigits;
    juce::Point<int> lastMousePosition;
    float coarseValue = 0.0f;
    float fineValue = 0.0f;
    FrameAnimatorUpdater updater{*this};
    HoverFade hoverAnimation_;

    JUCE_DECLARE_NON_COPYABLE(Ratio)
};
