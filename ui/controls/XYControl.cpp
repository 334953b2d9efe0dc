/*
 * Turns mouse input on a two-parameter pad into normalised parameter writes, and keeps what is
 * drawn in step with them. Drags and the wheel change the targets, write them through the bindings
 * and copy them to the displayed values at once; typed entries and resets write first, then
 * animate the displayed values towards the targets. Changes reported by the state manager only
 * repaint and refresh the label texts. The value labels take the place of the axis names during
 * interaction, and a timer brings the names back.
 */
#include "ui/controls/XYControl.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/ControlAnimation.h"

#include <cmath>

namespace
{
constexpr int labelHideDelayMs = 500;
// Normalised change per pixel: the full range takes 200 pixels, or 5000 with Shift held.
constexpr float dragSensitivity = 0.005f;
constexpr float fineDragSensitivity = 0.0002f;
} // namespace

XYControl::XYControl(StateManager& manager, unsigned char x, unsigned char y, int w, int h, int labelBand,
                     float nameHeight)
    : BoundControl(
          color, [this] { return !active ? TambColor::mid : (isHovered() ? TambColor::hover : TambColor::bright); },
          [this](juce::Colour c) { colorValue = ControlAnimation::colourText(c); }),
      stateManager(manager), xBinding(manager, x), yBinding(manager, y), xSpec(xBinding.spec()), ySpec(yBinding.spec()),
      labelOffset(labelBand), fontHeight(nameHeight), color(TambColor::bright), width(w), height(h),
      valueAnimation_(ControlAnimation::build(
          [this](float v)
          {
              // Each frame covers the fraction v of the distance still left, so v = 0.25 and then
              // 0.5 takes 0 to 0.25 and 0.625 on the way to 1. The targets are read afresh here,
              // so a running animation follows a new target without a restart.
              displayX += (targetX - displayX) * v;
              displayY += (targetY - displayY) * v;
              repaint();
          },
          [this] { animating = false; })),
      xLabel(hoverAnimation_.hoveredFlag(), manager, x), yLabel(hoverAnimation_.hoveredFlag(), manager, y)
{
    updater.addAnimator(valueAnimation_);
    setSize(width, height);

    for (auto* label : {&xLabel, &yLabel})
    {
        label->setColorValue(colorValue);
        label->onBeforeValueEntered = [this]
        {
            // Start point of the animation; onValueEntered reads its end point.
            displayX = xBinding.normalized();
            displayY = yBinding.normalized();
        };
        label->onValueEntered = [this]
        {
            targetX = xBinding.normalized();
            targetY = yBinding.normalized();
            if (!animating)
                startValueAnimation();
        };
        label->onEditStart = [this, label]
        {
            label->getEditor().setVisible(true);
            (label == &xLabel ? xLabelShown : yLabelShown) = true;
            repaint();
            // A pending hide must not close the entry that has just opened.
            stopTimer();
        };
        label->onEditEnd = [this]
        {
            // While the pad is held, released() starts this timer instead.
            if (!isHeld())
                startTimer(labelHideDelayMs);
        };
        addAndMakeVisible(*label);
    }

    displayX = xBinding.normalized();
    displayY = yBinding.normalized();
    stateManager.addListener(this);
}

XYControl::~XYControl()
{
    stopTimer();
    stateManager.removeListener(this);
}

void XYControl::setPosition(int x, int y)
{
    setBounds(x, y, width, height);
    xLabel.setBounds(0, height - labelOffset - 1, 76, 32);
    yLabel.setBounds(width - 76, height - labelOffset - 1, 76, 32);
}

void XYControl::refreshColors()
{
    color = active ? TambColor::bright : TambColor::mid;
    colorValue = ControlAnimation::colourText(color);
}

void XYControl::parameterChanged(const juce::String& parameterID)
{
    if (parameterID == xSpec.name || parameterID == ySpec.name)
        refreshForParameterChange();
}

void XYControl::refreshForParameterChange()
{
    repaint();
    xLabel.refreshText();
    yLabel.refreshText();
}

void XYControl::setLabelsShown()
{
    xLabelShown = true;
    yLabelShown = true;
    xLabel.getEditor().setVisible(true);
    yLabel.getEditor().setVisible(true);
}

void XYControl::pressed(const juce::MouseEvent& e)
{
    // Entries close before the targets are read, so a drag starts from the parameters as they
    // stand afterwards.
    xLabel.endEdit();
    yLabel.endEdit();
    setLabelsShown();

    pressMovesPad = !e.mods.isRightButtonDown();
    if (pressMovesPad)
    {
        targetX = xBinding.normalized();
        targetY = yBinding.normalized();
    }

    // Right-button presses open gestures too, because released() ends both unconditionally.
    xBinding.beginGesture();
    yBinding.beginGesture();
}

void XYControl::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    if (!pressMovesPad)
        return;

    // A hide timer left from an earlier release can fire during this press, so the labels are
    // shown again.
    setLabelsShown();
    if (animating)
        valueAnimation_.complete();

    const float s = e.mods.isShiftDown() ? fineDragSensitivity : dragSensitivity;
    // From y = 0.5, a delta of (3, -4) leaves x alone and raises y to 0.52, since screen y grows
    // downwards.
    const float fx = static_cast<float>(delta.x) * s;
    const float fy = static_cast<float>(delta.y) * s;
    // One axis per event, so a diagonal drag never moves both at once; ties go to x.
    if (std::abs(fx) >= std::abs(fy))
        targetX = juce::jlimit(0.0f, 1.0f, targetX + fx);
    else
        targetY = juce::jlimit(0.0f, 1.0f, targetY - fy);

    xBinding.setNormalized(targetX);
    yBinding.setNormalized(targetY);
    // getDrawnX() and getDrawnY() read these copies while animating is set.
    displayX = targetX;
    displayY = targetY;
    xLabel.refreshText();
    yLabel.refreshText();
}

juce::Point<int> XYControl::pointerReturnPosition(int localY) const
{
    // Maps 0..1 between margins of 47 pixels: with a width of 244, a target of 0.5 gives 122.
    return {juce::roundToInt(47.0f + static_cast<float>(width - 94) * targetX), localY};
}

juce::Point<float> XYControl::returnPoint(const juce::MouseEvent&, juce::Point<float> pointer)
{
    // Above the curve's peak; after a press that moved nothing, where the pointer stands.
    return pressMovesPad ? pointerReturnPosition(juce::roundToInt(pointer.y)).toFloat() : pointer;
}

void XYControl::released()
{
    startTimer(labelHideDelayMs);
    // From here on returnPoint() yields the pointer's own position.
    pressMovesPad = false;
    xBinding.endGesture();
    yBinding.endGesture();
}

void XYControl::mouseDoubleClick(const juce::MouseEvent&)
{
    // Taken before the reset, so the curve glides from the old values.
    displayX = xBinding.normalized();
    displayY = yBinding.normalized();
    xBinding.reset();
    yBinding.reset();
    targetX = xBinding.normalized();
    targetY = yBinding.normalized();
    if (!animating)
        startValueAnimation();
    xLabel.refreshText();
    yLabel.refreshText();
}

void XYControl::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel leaves a half-typed value alone: neither sent nor hidden.
    if (isTyping())
        return;
    yLabelShown = true;
    yLabel.getEditor().setVisible(true);
    if (animating)
        valueAnimation_.complete();

    float step = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        step = -step;
    // Starts from the parameter, not the old target, so a change made elsewhere is kept. From 0.5,
    // a deltaY of 0.2 with Shift gives 0.55.
    targetY = juce::jlimit(0.0f, 1.0f, yBinding.normalized() + wheel.deltaY * step);
    yBinding.setNormalized(targetY);
    displayY = targetY;
    // Restarts the countdown, so the labels stay until the wheel has rested for the full delay.
    startTimer(labelHideDelayMs);
    yLabel.refreshText();
}

void XYControl::timerCallback()
{
    // JUCE timers repeat; stopping here makes each start fire once.
    stopTimer();
    // Hiding an entry would take its focus and apply what is typed so far.
    if (isTyping())
        return;
    xLabelShown = false;
    yLabelShown = false;
    xLabel.getEditor().setVisible(false);
    yLabel.getEditor().setVisible(false);
    repaint();
}

void XYControl::startValueAnimation()
{
    // Switches drawing to the animated copies until the completion callback clears the flag.
    animating = true;
    valueAnimation_.start();
}

void XYControl::drawAxisNames(juce::Graphics& g) const
{
    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));
    // Name and value label share a corner, so only one of them shows.
    if (!xLabelShown)
        g.drawText(xSpec.shortName, juce::Rectangle<int>(0, height - labelOffset, 68, 32), juce::Justification::centred,
                   true);
    if (!yLabelShown)
        g.drawText(ySpec.shortName, juce::Rectangle<int>(width - 68, height - labelOffset, 68, 32),
                   juce::Justification::centred, true);
}
