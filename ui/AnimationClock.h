#pragma once

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The time that drives every control's animations. It is the real millisecond counter, unless a
// test has taken manual control, in which case animations move only when the test advances it.
namespace AnimationClock
{
double nowMs();
// Tests: freeze the clock at the given time (manual mode) or return to real time.
void setManualTime(double milliseconds);
void useRealTime();
bool isManual();
// Tests: moves the manual clock on and updates every live FrameAnimatorUpdater at the new time.
void advance(double milliseconds);
} // namespace AnimationClock

// A control's animator updater: the display's frame callbacks update its animators with the
// animation clock's time. Message thread only.
class FrameAnimatorUpdater : public juce::AnimatorUpdater
{
public:
    explicit FrameAnimatorUpdater(juce::Component& owner);
    ~FrameAnimatorUpdater();

    void updateNow() { update(AnimationClock::nowMs()); }

private:
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE(FrameAnimatorUpdater)
};
