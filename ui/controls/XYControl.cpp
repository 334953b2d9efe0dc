/*
 * Turns mouse input on a pad into edits of two parameters and keeps the state that subclasses draw
 * from. Target values are where an edit leads; display values chase them during an animation,
 * after a typed value or a double click, and a drag or wheel move sets both at once. A press opens
 * a host gesture on both parameters and the release closes them. Value labels replace the axis
 * names during interaction, until a timer hides them again.
 */
#include "ui/controls/XYControl.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

#include <cmath>

namespace
{
constexpr int labelHideDelayMs = 500;
// Normalised change per pixel: 200 pixels cover the full range, or 5000 with shift held.
constexpr float dragSensitivity = 0.005f;
constexpr float fineDragSensitivity = 0.0002f;

juce::String colourText(juce::Colour c)
{
    return juce::String::toHexString(static_cast<int>(c.getARGB()));
}
} // namespace

XYControl::XYControl(StateManager& manager, unsigned char x, unsigned char y, int w, int h, int labelBand,
                     float nameHeight)
    : stateManager(manager), xIndex(x), yIndex(y), xSpec(PARAMETER_SPECS[x]), ySpec(PARAMETER_SPECS[y]),
      labelOffset(labelBand), fontHeight(nameHeight), xLabel(hovered, manager, x), yLabel(hovered, manager, y),
      color(TambColor::bright), width(w), height(h), updater(*this),
      valueAnimation_(juce::ValueAnimatorBuilder{}
                          .withEasing(juce::Easings::createEaseInOut())
                          .withDurationMs(200.0)
                          .withValueChangedCallback(
                              [this](float v)
                              {
                                  // Each frame covers the fraction v of the distance that is left,
                                  // so v = 1 lands on the target. From 0.2 toward 0.8, v = 0.5
                                  // gives 0.5. Since the target is read every frame, it may change
                                  // midway without a restart.
                                  displayX += (targetX - displayX) * v;
                                  displayY += (targetY - displayY) * v;
                                  repaint();
                              })
                          .withOnCompleteCallback([this] { animating = false; })
                          .build()),
      hoverAnimation_(juce::ValueAnimatorBuilder{}
                          .withEasing(juce::Easings::createEaseInOut())
                          .withDurationMs(200.0)
                          .withValueChangedCallback(
                              [this](float v)
                              {
                                  // An inactive pad fades to the dimmed colour even while hovered.
                                  // The text form is updated with it for the labels, which were
                                  // handed colorValue.
                                  const auto target =
                                      !active ? TambColor::mid : (hovered ? TambColor::hover : TambColor::bright);
                                  color = color.interpolatedWith(target, v);
                                  colorValue = colourText(color);
                                  repaint();
                              })
                          .build())
{
    updater.addAnimator(valueAnimation_);
    updater.addAnimator(hoverAnimation_);
    setSize(width, height);

    for (auto* label : {&xLabel, &yLabel})
    {
        label->setColorValue(colorValue);
        // Captures the values before the entry is applied, as the animation's starting point;
        // onValueEntered then reads the new ones as targets.
        label->onBeforeValueEntered = [this]
        {
            displayX = normalizedValue(xIndex);
            displayY = normalizedValue(yIndex);
        };
        label->onValueEntered = [this]
        {
            targetX = normalizedValue(xIndex);
            targetY = normalizedValue(yIndex);
            if (!animating)
                startValueAnimation();
        };
        // Stopping the timer keeps the label from being hidden while its text is edited.
        label->onEditStart = [this, label]
        {
            label->getEditor().setVisible(true);
            (label == &xLabel ? xLabelShown : yLabelShown) = true;
            repaint();
            stopTimer();
        };
        label->onEditEnd = [this]
        {
            // While a button is held, mouseUp starts the countdown instead.
            if (!mouseHeld)
                startTimer(labelHideDelayMs);
        };
        addAndMakeVisible(*label);
    }

    displayX = normalizedValue(xIndex);
    displayY = normalizedValue(yIndex);
    stateManager.addListener(this);
}

XYControl::~XYControl()
{
    stopTimer();
    stateManager.removeListener(this);
}

float XYControl::normalizedValue(unsigned char index) const
{
    return PARAMETER_SPECS[index].range.convertTo0to1(stateManager.getParameterValue(index));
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
    colorValue = colourText(color);
}

void XYControl::parameterChanged(const juce::String& parameterID)
{
    if (parameterID == xSpec.name || parameterID == ySpec.name)
        refreshForParameterChange();
}

// The display copies are left alone: outside an animation getDrawnX and getDrawnY read the
// parameters directly.
void XYControl::refreshForParameterChange()
{
    repaint();
    xLabel.refreshText();
    yLabel.refreshText();
}

void XYControl::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    hoverAnimation_.start();
}

void XYControl::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    hoverAnimation_.start();
}

void XYControl::setLabelsShown()
{
    xLabelShown = true;
    yLabelShown = true;
    xLabel.getEditor().setVisible(true);
    yLabel.getEditor().setVisible(true);
}

void XYControl::mouseDown(const juce::MouseEvent& e)
{
    // Set before the edits are ended, because onEditEnd tests it to decide whether to start the
    // hide timer.
    mouseHeld = true;
    xLabel.endEdit();
    yLabel.endEdit();
    setLabelsShown();
    e.source.enableUnboundedMouseMovement(true);

    if (!e.mods.isRightButtonDown())
    {
        // Starts from the parameters, which the host may have moved since the last drag.
        targetX = normalizedValue(xIndex);
        targetY = normalizedValue(yIndex);
        lastMousePosition = e.getPosition();
    }
    // Any other button keeps the targets and the last position of an earlier drag, so its drag
    // would jump toward them: it moves nothing.
    pressMovesPad = e.mods.isLeftButtonDown() && !e.mods.isRightButtonDown();

    // Opened for any button, as mouseUp closes both without checking which one was pressed.
    stateManager.beginParameterGesture(xIndex);
    stateManager.beginParameterGesture(yIndex);
}

void XYControl::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressMovesPad)
        return;

    setLabelsShown();
    if (animating)
        valueAnimation_.complete();

    const auto position = e.getPosition();
    const auto delta = position - lastMousePosition;
    // Stored even for the axis that loses below, so its movement is dropped and not saved up. A
    // delta of (20, -6) gives fx 0.1 and fy -0.03: x rises by 0.1 and the 6 pixels upward are
    // forgotten.
    lastMousePosition = position;

    const float s = e.mods.isShiftDown() ? fineDragSensitivity : dragSensitivity;
    const float fx = static_cast<float>(delta.x) * s;
    const float fy = static_cast<float>(delta.y) * s;
    // One axis per event, so a diagonal drag never moves both at once; ties go to x.
    if (std::abs(fx) >= std::abs(fy))
        targetX = juce::jlimit(0.0f, 1.0f, targetX + fx);
    else
        targetY = juce::jlimit(0.0f, 1.0f, targetY - fy);

    stateManager.setParameterValueNormalized(xIndex, targetX);
    stateManager.setParameterValueNormalized(yIndex, targetY);
    // With the copies equal to the targets, a late callback of the value animation has no distance
    // left to move.
    displayX = targetX;
    displayY = targetY;
    xLabel.refreshText();
    yLabel.refreshText();
}

juce::Point<int> XYControl::pointerReturnPosition(int localY) const
{
    // Maps the target into the width less 47 pixels at each side: on a pad 244 wide, 0 gives 47,
    // 0.5 gives 122 and 1 gives 197.
    return {juce::roundToInt(47.0f + static_cast<float>(width - 94) * targetX), localY};
}

void XYControl::mouseUp(const juce::MouseEvent& e)
{
    mouseHeld = false;
    startTimer(labelHideDelayMs);

    e.source.enableUnboundedMouseMovement(false);
    if (pressMovesPad)
    {
        auto source = e.source;
        // Keeps the pointer's height and replaces only its horizontal position, converting from
        // screen to pad coordinates and back.
        const auto local = getLocalPoint(nullptr, source.getScreenPosition()).roundToInt();
        source.setScreenPosition(localPointToGlobal(pointerReturnPosition(local.y)).toFloat());
    }
    pressMovesPad = false;

    stateManager.endParameterGesture(xIndex);
    stateManager.endParameterGesture(yIndex);
}

void XYControl::mouseDoubleClick(const juce::MouseEvent&)
{
    // Order matters: the old values are copied here, before the reset, and the targets are read
    // after it. Otherwise the animation would have no distance to cover.
    displayX = normalizedValue(xIndex);
    displayY = normalizedValue(yIndex);
    // The double click arrives after the second release: the reset needs its own gesture for the
    // host to record it.
    stateManager.beginParameterGesture(xIndex);
    stateManager.setParameterValue(xIndex, xSpec.defaultValue);
    stateManager.endParameterGesture(xIndex);
    stateManager.beginParameterGesture(yIndex);
    stateManager.setParameterValue(yIndex, ySpec.defaultValue);
    stateManager.endParameterGesture(yIndex);
    targetX = normalizedValue(xIndex);
    targetY = normalizedValue(yIndex);
    if (!animating)
        startValueAnimation();
    xLabel.refreshText();
    yLabel.refreshText();
}

void XYControl::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    yLabelShown = true;
    yLabel.getEditor().setVisible(true);
    if (animating)
        valueAnimation_.complete();

    float step = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (wheel.isReversed)
        step = -step;
    // Steps from the parameter's current value, not from an old target. From 0.5, a deltaY of 0.2
    // leads to 0.7, or to 0.55 with shift; the result is clamped to the range.
    targetY = juce::jlimit(0.0f, 1.0f, normalizedValue(yIndex) + wheel.deltaY * step);
    stateManager.setParameterValueNormalized(yIndex, targetY);
    displayY = targetY;
    // Restarts the countdown, so the label stays up while wheel events keep coming.
    startTimer(labelHideDelayMs);
    yLabel.refreshText();
}

void XYControl::timerCallback()
{
    xLabelShown = false;
    yLabelShown = false;
    xLabel.getEditor().setVisible(false);
    yLabel.getEditor().setVisible(false);
    // A JUCE timer repeats until stopped; this makes the hiding happen once.
    stopTimer();
    repaint();
}

void XYControl::startValueAnimation()
{
    // Raised before the start so that the drawn values switch to the animated copies; the
    // completion callback clears it.
    animating = true;
    valueAnimation_.start();
}

// A name is drawn only while its value label is hidden, because both occupy the same bottom
// corner.
void XYControl::drawAxisNames(juce::Graphics& g) const
{
    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));
    if (!xLabelShown)
        g.drawText(xSpec.shortName, juce::Rectangle<int>(0, height - labelOffset, 68, 32), juce::Justification::centred,
                   true);
    if (!yLabelShown)
        g.drawText(ySpec.shortName, juce::Rectangle<int>(width - 68, height - labelOffset, 68, 32),
                   juce::Justification::centred, true);
}
