/*
 * Keeps one process-wide time source and a list of live updaters, so that animations can be
 * stepped by hand. Each updater joins the list when constructed and leaves it when destroyed. In
 * manual mode, advance moves the time and then runs the updaters itself, without waiting for a
 * display frame.
 */
#include "ui/AnimationClock.h"

#include <algorithm>
#include <vector>

namespace
{
bool manual = false;
double manualTime = 0.0;

std::vector<FrameAnimatorUpdater*>& liveUpdaters()
{
    static std::vector<FrameAnimatorUpdater*> updaters;
    return updaters;
}
} // namespace

namespace AnimationClock
{
double nowMs()
{
    return manual ? manualTime : juce::Time::getMillisecondCounterHiRes();
}

void setManualTime(double milliseconds)
{
    manual = true;
    manualTime = milliseconds;
}

void useRealTime()
{
    manual = false;
}

bool isManual()
{
    return manual;
}

void advance(double milliseconds)
{
    setManualTime(manualTime + milliseconds);
    // Copy: an update may end an animation whose callback removes a control.
    const auto updaters = liveUpdaters();
    // An updater destroyed during the loop is no longer in the live list and is skipped.
    for (auto* updater : updaters)
        if (std::find(liveUpdaters().begin(), liveUpdaters().end(), updater) != liveUpdaters().end())
            updater->updateNow();
}
} // namespace AnimationClock

FrameAnimatorUpdater::FrameAnimatorUpdater(juce::Component& owner) : frames(&owner, [this] { updateNow(); })
{
    liveUpdaters().push_back(this);
}

FrameAnimatorUpdater::~FrameAnimatorUpdater()
{
    auto& updaters = liveUpdaters();
    updaters.erase(std::remove(updaters.begin(), updaters.end(), this), updaters.end());
}
