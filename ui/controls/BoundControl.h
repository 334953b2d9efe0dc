#pragma once

#include "ui/AnimationClock.h"
#include "ui/controls/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The pointer road that every dragged parameter control shares: the hover fade, a press that
// hides and frees the pointer, a drag in whole-pixel steps, a release that shows the pointer at
// the control's return point, and the double click that the platform misses when that point is
// away from the first click. Presses this control never saw (made in a window that has closed
// since) get no drag and no release. Subclasses keep their parameters in ParameterBinding
// members and say what a press, a drag and a release do.
class BoundControl : public juce::Component
{
public:
    // colour is the subclass's own, which the hover fade moves toward goal() on every frame.
    BoundControl(juce::Colour& colour, std::function<juce::Colour()> goal,
                 std::function<void(juce::Colour)> onColour = {});

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    bool isHovered() const noexcept { return hoverAnimation_.isHovered(); }
    bool isHeld() const noexcept { return pointer.isHolding(); }

    FrameAnimatorUpdater updater{*this};
    HoverFade hoverAnimation_;

protected:
    virtual void pressed(const juce::MouseEvent&) {}
    // delta is the movement since the last event, in whole pixels.
    virtual void dragged(const juce::MouseEvent&, juce::Point<int> delta) = 0;
    // The pointer is shown again; the subclass ends its gestures here.
    virtual void released() = 0;
    // Where the pointer reappears, in the control's coordinates, given where it stands now;
    // asked as the button goes up, before released().
    virtual juce::Point<float> returnPoint(const juce::MouseEvent& e, juce::Point<float>)
    {
        return e.mouseDownPosition;
    }
    virtual void hoverChanged() {}

private:
    PointerHold pointer;
    juce::Point<int> lastMousePosition;
};
