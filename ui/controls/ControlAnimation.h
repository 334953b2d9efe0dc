#pragma once

#include <juce_animation/juce_animation.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

// The controls' shared animation settings: ease-in-out over 200 ms unless a control needs its own.
namespace ControlAnimation
{
constexpr double durationMs = 200.0;

// The callback receives the eased progress, 0 to 1 (a spring overshoots 1).
inline juce::Animator buildWith(std::function<float(float)> easing, double milliseconds,
                                std::function<void(float)> onValue, std::function<void()> onComplete = {})
{
    auto builder = juce::ValueAnimatorBuilder{}
                       .withEasing(std::move(easing))
                       .withDurationMs(milliseconds)
                       .withValueChangedCallback(std::move(onValue));
    if (onComplete)
        builder = builder.withOnCompleteCallback(std::move(onComplete));
    return builder.build();
}

inline juce::Animator build(std::function<void(float)> onValue, std::function<void()> onComplete = {})
{
    return buildWith(juce::Easings::createEaseInOut(), durationMs, std::move(onValue), std::move(onComplete));
}

// The ARGB word as lower-case hexadecimal digits without prefix, the form the labels read back.
inline juce::String colourText(juce::Colour colour)
{
    return juce::String::toHexString(static_cast<juce::int64>(colour.getARGB()));
}
} // namespace ControlAnimation
