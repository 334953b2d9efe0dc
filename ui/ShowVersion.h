#pragma once

#include "ui/AnimationClock.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The version badge: an emblem above "1.0", drawn with paths in one colour. It holds for 2 s,
// fades into Dark within 2 s, then reports that it is done and goes quiet: no timer and no
// frame callback run after the fade.
class ShowVersion : public juce::Component, public juce::Timer
{
public:
    explicit ShowVersion(std::function<void()> onFinished);
    ~ShowVersion() override;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    static void drawIcon(juce::Graphics& g);

    static constexpr int holdMs = 2000;
    static constexpr int fadeMs = 2000;

    juce::Colour getColour() const noexcept { return color; }
    bool isFinished() const noexcept { return finished; }
    bool hasFrameUpdates() const noexcept { return updater != nullptr; }

private:
    void fadeStep(float progress);
    void fadeEnded();

    juce::Colour color;
    std::function<void()> onFinished;
    std::unique_ptr<FrameAnimatorUpdater> updater;
    juce::Animator fadeAnimation_;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShowVersion)
};
