#pragma once

#include <juce_animation/juce_animation.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

// The controls' shared animation settings: ease-in-out over 200 ms.
namespace ControlAnimation
{
constexpr double durationMs = 200.0;

inline juce::Animator build(std::function<void(float)> onValue, std::function<void()> onComplete = {})
{
    auto builder = juce::ValueAnimatorBuilder{}
                       .withEasing(juce::Easings::createEaseInOut())
                       .withDurationMs(durationMs)
                       .withValueChangedCallback(std::move(onValue));
    if (onComplete)
        builder = builder.withOnCompleteCallback(std::move(onComplete));
    return builder.build();
}

// The ARGB word as lower-case hexadecimal digits without prefix, the form the labels read back.
inline juce::String colourText(juce::Colour colour)
{
    return juce::String::toHexString(static_cast<juce::int64>(colour.getARGB()));
}
} // namespace ControlAnimation
