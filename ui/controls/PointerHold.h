#pragma once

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
