#pragma once

#include "state/StateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// While a control is held the pointer is hidden and unbounded; on release it reappears where
// the press began.
namespace PointerHold
{
inline void begin(const juce::MouseEvent& e)
{
    e.source.enableUnboundedMouseMovement(true);
}

inline void endAtPress(const juce::Component& control, const juce::MouseEvent& e)
{
    auto source = e.source;
    source.enableUnboundedMouseMovement(false);
    source.setScreenPosition(control.localPointToGlobal(e.mouseDownPosition));
}
} // namespace PointerHold

// A double click arrives after the second release, outside the presses' gestures: a reset
// brackets itself in a gesture of its own, so that hosts record it.
inline void resetInOwnGesture(StateManager& stateManager, ParameterIndex index, float defaultValue)
{
    stateManager.beginParameterGesture(index);
    stateManager.setParameterValue(index, defaultValue);
    stateManager.endParameterGesture(index);
}
