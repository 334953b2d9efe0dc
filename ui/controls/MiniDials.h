#pragma once

#include "ui/AccentColor.h"
#include "ui/controls/MiniDial.h"

#include <array>

// The number of voices beside two rows of waves.
class VoiceCount : public MiniDial
{
public:
    using MiniDial::MiniDial;
    void paint(juce::Graphics&) override;
    // The number drawn for a normalised value: 1 at the bottom of the range, 16 at the top.
    static int voicesFor(float v);
};

// Unison: two bars that move out from the middle bar to the outer ones.
class UnisonControl : public MiniDial
{
public:
    using MiniDial::MiniDial;
    void paint(juce::Graphics&) override;
};

// Glide: a slope whose end points spread apart with the value.
class GlideControl : public MiniDial
{
public:
    using MiniDial::MiniDial;
    void paint(juce::Graphics&) override;
};

// Stereo width: a bow tie filled from the centre outward.
class WidthControl : public MiniDial
{
public:
    WidthControl(StateManager& stateManager, ParameterIndex parameterIndex);
    void paint(juce::Graphics&) override;

private:
    juce::Path outline;
};

// Distortion: a star that grows from a small cross over a plus sign.
class DistControl : public MiniDial
{
public:
    using MiniDial::MiniDial;
    void paint(juce::Graphics&) override;
};

// Main volume: a pointer dot travelling round a disc; it never changes colour.
class MainVolume : public MiniDial
{
public:
    using MiniDial::MiniDial;
    void paint(juce::Graphics&) override;
};

// Phase offset of one operator: a pie slice inside a ring in the operator's accent colour.
class OpPhase : public MiniDial
{
public:
    OpPhase(StateManager& stateManager, ParameterIndex parameterIndex, TambColor::ACCENT_COLOR accent);
    void paint(juce::Graphics&) override;
    void colorsChanged() override;

private:
    TambColor::ACCENT_COLOR accent;
    std::array<juce::Colour, 4> accentColors;
};
