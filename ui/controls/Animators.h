#pragma once

#include <juce_animation/juce_animation.h>

#include <functional>

// A value animator whose callback receives the eased progress, 0 to 1 (a spring overshoots 1).
inline juce::Animator makeValueAnimator(std::function<float(float)> easing, double durationMs,
                                        std::function<void(float)> onValue)
{
    return juce::ValueAnimatorBuilder{}
        .withEasing(std::move(easing))
        .withDurationMs(durationMs)
        .withValueChangedCallback(std::move(onValue))
        .build();
}
