#pragma once

#include <juce_core/juce_core.h>

// Implemented by everything that shows a parameter. Called on the message thread with the
// parameter's display name; the listener reads the current value back from the StateManager.
class ParameterListener
{
public:
    virtual ~ParameterListener() = default;
    virtual void parameterChanged(const juce::String& parameterName) = 0;
};
