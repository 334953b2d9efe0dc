#pragma once

#include "ui/controls/Button.h"

// Phase reset of an operator: a rounded square with an arrow onto a line.
class OpSyncButton : public Button
{
public:
    using Button::Button;
    void paint(juce::Graphics&) override;
};

// The filter's on/off switch: a power symbol.
class SvfBypass : public Button
{
public:
    using Button::Button;
    void paint(juce::Graphics&) override;
};

// The filter's key tracking: a piano key.
class SvfKeytrack : public Button
{
public:
    SvfKeytrack(StateManager& stateManager, unsigned char parameterIndex, int width, int height);
    void paint(juce::Graphics&) override;

private:
    juce::Path keyPath;
};
