#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The whole part of the modulator's frequency ratio as large stroked glyphs (1/2, 1 ... 32).
// A vertical drag or the wheel edits the coarse step; with Shift they edit the fine value.
class Ratio : public BoundControl, public ParameterListener
{
public:
    Ratio(StateManager& stateManager, unsigned char coarseIndex, unsigned char fineIndex);
    ~Ratio() override;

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
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override;
    void drawGlyph(juce::Graphics&, const juce::Path& glyph, float x) const;

    StateManager& stateManager;
    ParameterBinding coarse;
    ParameterBinding fine;
    const ParameterSpec& coarseSpec;
    const ParameterSpec& fineSpec;
    juce::Path halfGlyph;
    std::array<juce::Path, 10> narrowDigits;
    std::array<juce::Path, 10> wideDigits;
    float coarseValue = 0.0f;
    float fineValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(Ratio)
};
