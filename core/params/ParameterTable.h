#pragma once

#include "core/engine/EngineTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

// Index of a parameter in PARAMETER_SPECS (0..34).
using ParameterIndex = unsigned char;

struct ParameterSpec
{
    juce::Identifier id;
    juce::String name;
    juce::String shortName;
    juce::String unit;
    juce::NormalisableRange<float> range;
    std::vector<juce::String> valueLabels;
    float defaultValue = 0.0f;
    bool normalizeForEngine = false;
    bool isHostParameter = false;
    bool isSmoothed = false;
    double smoothingCoefficient = 0.005;
};

extern const std::vector<juce::String> COARSE_RATIO_LABELS;
extern const std::vector<juce::String> PHASE_OFFSET_LABELS;
extern const juce::NormalisableRange<float> TOGGLE_RANGE;
extern const ParameterSpec PARAMETER_SPECS[NUM_PARAMETERS];

// Value texts in the classic "C" locale whatever the process locale: a fixed two-decimal
// number (or the step's label) followed by a blank and the unit, cut to maximumLength.
juce::String parameterValueToText(const ParameterSpec& spec, float value, int maximumLength);

// A normalised value clamped to 0..1 and, for a stepped parameter, moved onto its nearest step:
// the value the parameter keeps and the host should hear.
float legalNormalized(const ParameterSpec& spec, float normalized);

// Reverse of parameterValueToText: a label gives its index, otherwise the leading number
// ("C" locale); a text without a finite number gives 0.
float parameterTextToValue(const ParameterSpec& spec, const juce::String& text);
