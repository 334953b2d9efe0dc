#pragma once

#include "ui/AccentColor.h"
#include "ui/controls/Dial.h"

#include <array>

// OP 2 level: a ring and a disc that grows with the value.
class ModLevel : public Dial
{
public:
    ModLevel(StateManager& stateManager, ParameterIndex parameterIndex);
    void paint(juce::Graphics&) override;
    void colorsChanged() override;

private:
    TambColor::ACCENT_COLOR accent = TambColor::ACCENT_TWO;
    std::array<juce::Colour, 4> accentColors;
};

// OP 2 feedback: a diamond outline, a filled diamond and three nested diamonds.
class Feedback : public Dial
{
public:
    Feedback(StateManager& stateManager, ParameterIndex parameterIndex);
    void paint(juce::Graphics&) override;
    void colorsChanged() override;

private:
    TambColor::ACCENT_COLOR accent = TambColor::ACCENT_TWO;
    std::array<juce::Colour, 3> accentColors;
};

// Filter mix: three reference filter shapes and a live one that morphs from low- to high-pass.
class SvfForm : public Dial
{
public:
    SvfForm(StateManager& stateManager, ParameterIndex parameterIndex);
    void paint(juce::Graphics&) override;

    // The outline of a filter response at vertical offset y and morph m (0 low-, 0.5 band-, 1 high-pass).
    static juce::Path makeFilterShape(float y, float m);

private:
    std::array<juce::Path, 3> referenceShapes;
};

// Filter envelope depth: a quarter-circle arc and a growing quarter disc with three nested arcs.
class EnvDepth : public Dial
{
public:
    EnvDepth(StateManager& stateManager, ParameterIndex parameterIndex);
    void paint(juce::Graphics&) override;
};
