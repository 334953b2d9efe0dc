/*
 * Takes the badge through hold, fade and end. The timer ends the hold by starting the fade
 * animator, which the updater then moves on with the display's frames; each step blends the colour
 * and asks for a repaint. The finished flag lets the end be handled only once.
 */
#include "ui/ShowVersion.h"

#include "core/params/ThemeColours.h"

ShowVersion::ShowVersion(std::function<void()> finishedCallback)
    : color(TambColor::mid), onFinished(std::move(finishedCallback)),
      updater(std::make_unique<FrameAnimatorUpdater>(*this)),
      fadeAnimation_(juce::ValueAnimatorBuilder{}
                         .withEasing(juce::Easings::createEaseOut())
                         .withDurationMs(static_cast<double>(fadeMs))
                         .withValueChangedCallback([this](float p) { fadeStep(p); })
                         .withOnCompleteCallback([this] { fadeEnded(); })
                         .build())
{
    updater->addAnimator(fadeAnimation_);
    startTimer(holdMs);
}

ShowVersion::~ShowVersion()
{
    stopTimer();
    // Null once the fade has ended and the queued reset has run.
    if (updater != nullptr)
        updater->removeAnimator(fadeAnimation_);
}

void ShowVersion::timerCallback()
{
    if (finished)
    {
        stopTimer();
        return;
    }
    fadeAnimation_.start();
    repaint();
}

void ShowVersion::fadeStep(float progress)
{
    // Each frame blends from the previous frame's colour, so it reaches Dark exactly at the end.
    color = color.interpolatedWith(TambColor::dark, progress);
    repaint();
}

void ShowVersion::fadeEnded()
{
    if (finished)
        return;
    finished = true;
    stopTimer();
    // This runs inside the updater's update loop, which still holds the fade's entry: the
    // finished fade stays registered (it only reports idle) until the updater goes, once the
    // loop has returned.
    juce::MessageManager::callAsync(
        [self = juce::Component::SafePointer<ShowVersion>(this)]
        {
            if (auto* badge = self.getComponent())
                badge->updater.reset();
        });
    // At this point isFinished is already true, but hasFrameUpdates stays true until the queued
    // message runs.
    if (onFinished)
        onFinished();
}

// Fills in the colour already set on g, so the caller chooses it first.
void ShowVersion::drawIcon(juce::Graphics& g)
{
    juce::Path icon;
    icon.startNewSubPath(4.0f, 11.0f);
    icon.lineTo(22.0f, 4.0f);
    icon.lineTo(22.0f, 11.5f);
    icon.lineTo(4.0f, 18.5f);
    icon.closeSubPath();

    icon.startNewSubPath(4.0f, 28.0f);
    icon.cubicTo(5.25f, 22.75f, 11.0f, 15.25f, 22.0f, 14.0f);
    icon.lineTo(22.0f, 21.25f);
    icon.cubicTo(17.25f, 21.75f, 14.0f, 23.75f, 12.25f, 28.0f);
    icon.closeSubPath();
    g.fillPath(icon);
}

void ShowVersion::paint(juce::Graphics& g)
{
    g.setColour(color);
    drawIcon(g);

    juce::Path digits;
    digits.startNewSubPath(4.0f, 32.5f);
    digits.lineTo(7.0f, 32.5f);
    digits.lineTo(7.0f, 38.5f);
    digits.startNewSubPath(4.0f, 38.5f);
    digits.lineTo(10.0f, 38.5f);
    digits.startNewSubPath(16.5f, 32.5f);
    digits.lineTo(21.5f, 32.5f);
    digits.lineTo(21.5f, 38.5f);
    digits.lineTo(16.5f, 38.5f);
    digits.closeSubPath();
    g.strokePath(digits, juce::PathStrokeType(1.0f));

    // The point, whose bottom at 37 + 2 = 39 meets the lower edge of the 1 wide strokes centred on
    // 38.5.
    g.fillEllipse(12.0f, 37.0f, 2.0f, 2.0f);
}
