#pragma once

#include "core/params/ParameterTable.h"
#include "state/StateManager.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// A control's one road to one parameter, as a JUCE widget's attachment is. Every value it sends
// lies inside a gesture, so hosts that record touch automation see each edit: inside the
// control's open gesture, or else in a short gesture of its own. A stepped parameter only ever
// receives whole steps, and only when the step changes; the control keeps its own unsnapped
// value, so a slow drag still moves. A gesture still open when the binding dies (the window
// closed during a drag) is ended there. Message thread only.
class ParameterBinding
{
public:
    ParameterBinding(StateManager& stateManager, ParameterIndex parameterIndex);
    ~ParameterBinding();

    ParameterIndex index() const noexcept { return parameterIndex; }
    const ParameterSpec& spec() const noexcept { return parameterSpec; }
    bool isStepped() const noexcept { return parameterSpec.range.interval > 0.0f; }
    float plain() const;
    float normalized() const;
    // The normalised value that a send of this value would store: clamped, and on the grid.
    float legalNormalized(float normalized) const;

    // Opens the gesture once, however often it is asked.
    void beginGesture();
    // Ends the gesture only if this binding opened it: a release whose press went elsewhere
    // ends nothing.
    void endGesture();

    void setNormalized(float normalized);
    void setPlain(float plain);
    // Back to the table's default, as one complete gesture.
    void reset();

private:
    // Runs a send inside the open gesture, or inside one of its own.
    template <typename Send> void send(Send&& sendValue);

    StateManager& stateManager;
    const ParameterIndex parameterIndex;
    const ParameterSpec& parameterSpec;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE(ParameterBinding)
};

// While a control is held the pointer is hidden and unbounded; on release it reappears at the
// control's return point. When that point is away from the press, the second click of a double
// click lands elsewhere than the first and the platform does not pair them: a press at the
// return point soon after the release is taken as that second click.
class PointerHold
{
public:
    PointerHold() = default;
    // A control destroyed while held (the window closed during a drag) shows the pointer again.
    ~PointerHold();

    void press(const juce::MouseEvent& e);
    // Shows the pointer again at the return point, in the control's coordinates, which the
    // control works out from where the pointer stands once it is bounded again. Returns false,
    // doing nothing, for a release whose press this control never saw (a press made in a window
    // that has closed since).
    using ReturnPoint = std::function<juce::Point<float>(juce::Point<float> pointer)>;
    bool release(const juce::Component& control, const juce::MouseEvent& e, const ReturnPoint& returnPoint);
    bool isHolding() const noexcept { return source.has_value(); }
    // True from a press that completes a double click the platform missed, because the pointer
    // was moved between the clicks, until the next press.
    bool isSecondClick() const noexcept { return secondClick; }

private:
    std::optional<juce::MouseInputSource> source;
    juce::Point<float> returnedTo;
    juce::Time releaseTime;
    bool movedAway = false;
    bool secondClick = false;

    JUCE_DECLARE_NON_COPYABLE(PointerHold)
};

// The hover state of a control and the colour fade that follows it. The fade moves the colour
// toward the goal the owner computes anew on every frame.
class HoverFade
{
public:
    HoverFade(juce::Component& owner, juce::Colour& colour, std::function<juce::Colour()> goal,
              std::function<void(juce::Colour)> onColour = {});

    juce::Animator& animator() noexcept { return fade; }
    void enter();
    void exit();
    void start() { fade.start(); }
    bool isHovered() const noexcept { return hovered; }
    // The labels over a control set this flag as the pointer moves onto them.
    bool& hoveredFlag() noexcept { return hovered; }

private:
    bool hovered = false;
    juce::Animator fade;
};

// Wheel travel counted in notches, whatever size of delta the device sends: a free-spinning
// wheel or a touchpad sends many small deltas, a plain wheel one delta a notch.
class WheelNotches
{
public:
    // One notch as JUCE reports it: 50/256 on Linux, 60/256 (120 wheel units) on Windows.
#if JUCE_WINDOWS
    static constexpr float notch = 60.0f / 256.0f;
#else
    static constexpr float notch = 50.0f / 256.0f;
#endif

    // Adds the travel of one event and returns the whole notches it completes, signed.
    int add(float delta);

private:
    float travel = 0.0f;
};
