#pragma once

#include "core/params/ParameterTable.h"
#include "state/ParameterListener.h"
#include "state/StateManager.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/ParameterBinding.h"
#include "ui/controls/ParameterLabel.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A two-parameter pad: a horizontal drag edits x, a vertical drag y, the wheel y alone, a double
// click resets both. It keeps animated copies of both values and of its text colour; subclasses
// draw. Message thread only.
class XYControl : public BoundControl, public ParameterListener, public juce::Timer
{
public:
    XYControl(StateManager& stateManager, unsigned char xIndex, unsigned char yIndex, int width, int height,
              int labelOffset = 27, float fontHeight = 28.0f);
    ~XYControl() override;

    void setPosition(int x, int y);
    // After a theme change: the main colour without a fade.
    void refreshColors();

    void parameterChanged(const juce::String& parameterID) override;

    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;
    void paint(juce::Graphics&) override {}

    // Where the pointer reappears after a drag, in the pad's coordinates: above the curve's peak.
    juce::Point<int> pointerReturnPosition(int localY) const;

    // Normalised values drawn now: the animated copies while a value animation runs, else the
    // parameters themselves, so host automation shows at once.
    float getDrawnX() const { return animating ? displayX : xBinding.normalized(); }
    float getDrawnY() const { return animating ? displayY : yBinding.normalized(); }

    float getTargetX() const { return targetX; }
    float getTargetY() const { return targetY; }
    bool isAnimating() const { return animating; }
    bool isXLabelShown() const { return xLabelShown; }
    bool isYLabelShown() const { return yLabelShown; }
    ParameterLabel& getXLabel() { return xLabel; }
    ParameterLabel& getYLabel() { return yLabel; }
    juce::String getColorValueText() const { return colorValue.toString(); }

    // Dimmed while false (the filter is off); the pad stays editable. After changing it, the
    // owner starts hoverAnimation_ to fade the colour.
    bool active = true;

protected:
    // Repaint and new label texts after a change of a parameter that the pad shows.
    void refreshForParameterChange();
    void drawAxisNames(juce::Graphics& g) const;

    StateManager& stateManager;
    ParameterBinding xBinding;
    ParameterBinding yBinding;
    const ParameterSpec& xSpec;
    const ParameterSpec& ySpec;
    const int labelOffset;
    const float fontHeight;

public:
    // Colour of the curve, the axis names and the label texts.
    juce::Colour color;

protected:
    const int width;
    const int height;
    // False for a right-button press: it keeps the targets and last position of an earlier drag,
    // which a drag must never head for, so it moves nothing and leaves the pointer where it is.
    bool pressMovesPad = false;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float displayX = 0.0f;
    float displayY = 0.0f;
    bool xLabelShown = false;
    bool yLabelShown = false;
    bool animating = false;
    // Declared before the labels that listen to it, so it outlives them.
    juce::Value colorValue;

public:
    juce::Animator valueAnimation_;

protected:
    ParameterLabel xLabel;
    ParameterLabel yLabel;

private:
    void startValueAnimation();
    void setLabelsShown();
    void pressed(const juce::MouseEvent&) override;
    void dragged(const juce::MouseEvent&, juce::Point<int> delta) override;
    void released() override;
    juce::Point<float> returnPoint(const juce::MouseEvent&, juce::Point<float> pointer) override;
    bool isTyping() const { return xLabel.isTyping() || yLabel.isTyping(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(XYControl)
};
