#pragma once

#include "ui/AnimationClock.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The previous/next arrows of the preset bar; a click nudges the clicked arrow outward and back.
class PresetArrows : public juce::Component
{
public:
    PresetArrows();
    ~PresetArrows() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    static constexpr int nudgeMs = 150;
    // Outward displacement of an arrow for eased progress v: out and back once.
    static float nudgeFor(float v) noexcept { return v < 0.5f ? 2.0f * v : 2.0f * (1.0f - v); }

    std::function<void(int)> onArrowClick;
    float leftNudge = 0.0f;
    float rightNudge = 0.0f;

private:
    juce::Animator makeNudge(float& nudge);

    FrameAnimatorUpdater updater;
    juce::Animator leftAnimation_;
    juce::Animator rightAnimation_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetArrows)
};

// The three bars that open the preset menu.
class PresetMenu : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }
    void paint(juce::Graphics& g) override;

    std::function<void()> onClick;
};
