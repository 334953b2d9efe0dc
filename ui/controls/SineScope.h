#pragma once

#include "state/StateManager.h"
#include "ui/AnimationClock.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// One carrier period of an operator's wave, drawn from the parameter values (not from the
// audio). Operator 1 shows the modulator alone; operator 0 the phase-modulated carrier over
// the modulator wave scaled by the modulator's level.
class SineScope : public juce::Component, public ParameterListener
{
public:
    SineScope(StateManager& stateManager, unsigned char operatorIndex);
    ~SineScope() override;

    void update(const juce::String& parameterID);
    void parameterChanged(const juce::String& parameterID) override;
    void setPosition(int x, int y, int width);
    void paint(juce::Graphics&) override;

    static constexpr int numPoints = 256;
    // The two waves as drawn (path A: modulator, path B: carrier, empty in the modulator scope).
    void buildPaths(juce::Path& modulatorPath, juce::Path& carrierPath) const;
    float getModulatorAlpha() const { return modulatorAlpha; }
    // The interpolated read of the sine table at a phase in cycles, wrapped to 0..1 first.
    static float readTable(float phase);

private:
    StateManager& stateManager;
    const unsigned char operatorIndex;
    float level = 0.0f;
    float feedback = 0.0f;
    float coarse = 0.0f;
    float fine = 0.0f;
    float modOffset = 0.0f;
    float carOffset = 0.0f;
    float modulatorAlpha = 0.0f;
    bool modulatorShown = false;
    std::array<juce::String, 6> watchedNames;
    unsigned char watchedCount = 0;
    FrameAnimatorUpdater updater{*this};
    juce::Animator showScopeAAnim_;

    JUCE_DECLARE_NON_COPYABLE(SineScope)
};
