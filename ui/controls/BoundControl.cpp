/*
 * Turns mouse events into press, drag and release calls for the subclass and runs the hover fade
 * around them.
 */
#include "ui/controls/BoundControl.h"

BoundControl::BoundControl(juce::Colour& colour, std::function<juce::Colour()> goal,
                           std::function<void(juce::Colour)> onColour)
    : hoverAnimation_(*this, colour, std::move(goal), std::move(onColour))
{
    updater.addAnimator(hoverAnimation_.animator());
}

void BoundControl::mouseEnter(const juce::MouseEvent&)
{
    hoverAnimation_.enter();
    hoverChanged();
}

void BoundControl::mouseExit(const juce::MouseEvent&)
{
    hoverAnimation_.exit();
    hoverChanged();
}

void BoundControl::mouseDown(const juce::MouseEvent& e)
{
    // Comes first, so isHeld() is already true inside pressed().
    pointer.press(e);
    lastMousePosition = e.getPosition();
    pressed(e);
}

void BoundControl::mouseDrag(const juce::MouseEvent& e)
{
    if (!pointer.isHolding())
        return;
    const auto delta = e.getPosition() - lastMousePosition;
    lastMousePosition = e.getPosition();
    dragged(e, delta);
}

void BoundControl::mouseUp(const juce::MouseEvent& e)
{
    if (!pointer.release(*this, e, [this, &e](juce::Point<float> at) { return returnPoint(e, at); }))
        return;
    released();
    // Comes after released(), so the subclass has closed its drag gestures before a double click
    // resets anything.
    if (pointer.isSecondClick())
        mouseDoubleClick(e);
}
