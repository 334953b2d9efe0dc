#pragma once

#include "ui/AnimationClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

// Animations move only when the test advances the clock, for the lifetime of this object.
class ManualAnimationClock
{
public:
    ManualAnimationClock() { AnimationClock::setManualTime(1000.0); }
    ~ManualAnimationClock() { AnimationClock::useRealTime(); }
    void advance(double milliseconds) { AnimationClock::advance(milliseconds); }
};

// A plug-in gets no X error handler from JUCE (the host installs one), so without one Xlib ends
// the test program on harmless errors, such as the window-manager atoms missing under a bare
// Xvfb. Install one that ignores them, as JUCE's own applications do.
inline void ignoreXErrors()
{
#if JUCE_LINUX
    static const bool installed = []
    {
        using Handler = int (*)(void*, void*);
        using SetHandler = Handler (*)(Handler);
        auto* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (x11 == nullptr)
            x11 = dlopen("libX11.so.6", RTLD_NOW);
        if (x11 != nullptr)
            if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
                set([](void*, void*) { return 0; });
        return true;
    }();
    (void)installed;
#endif
}

// Puts a component on the desktop (a real peer under Xvfb) for the lifetime of the object.
// UI tests fail rather than skip when there is no display.
class OnDesktop
{
public:
    explicit OnDesktop(juce::Component& c, juce::Rectangle<int> bounds = {}) : component(c)
    {
        if (!bounds.isEmpty())
            component.setBounds(bounds);
        ignoreXErrors();
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    ~OnDesktop()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
    }
    juce::ComponentPeer& peer() const
    {
        auto* p = component.getPeer();
        if (p == nullptr)
            throw std::runtime_error("no window peer: UI tests need a display (run under xvfb-run)");
        return *p;
    }

private:
    juce::Component& component;
};

// Drives the mouse through a top-level component's real peer, so JUCE's own routing (enter and
// exit, double clicks, child components, wheel, unbounded movement) takes part. Positions are in
// the coordinates of the component given to each call. Event times advance by themselves.
class PeerMouse
{
public:
    explicit PeerMouse(juce::Component& topLevel) : top(topLevel) {}

    static juce::ModifierKeys left() { return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys leftWithShift()
    {
        return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    }

    void move(juce::Component& c, juce::Point<float> p) { send(c, p, {}); }
    void press(juce::Component& c, juce::Point<float> p, juce::ModifierKeys buttons = left())
    {
        send(c, p, {}); // the pointer enters before it presses
        send(c, p, buttons);
        held = buttons;
    }
    void drag(juce::Component& c, juce::Point<float> p) { send(c, p, held); }
    // Changes the modifier keys held from the next event on (for example Shift during a drag).
    void hold(juce::ModifierKeys buttons) { held = buttons; }
    void release(juce::Component& c, juce::Point<float> p)
    {
        send(c, p, held.withoutMouseButtons());
        held = {};
    }
    void click(juce::Component& c, juce::Point<float> p)
    {
        press(c, p);
        release(c, p);
    }
    void doubleClick(juce::Component& c, juce::Point<float> p)
    {
        click(c, p);
        click(c, p);
    }
    void wheel(juce::Component& c, juce::Point<float> p, float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details{};
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        time += 20;
        peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, toPeer(c, p), time, details);
    }
    // Lets this much event time pass before the next event.
    void wait(juce::int64 milliseconds) { time += milliseconds; }
    // Moves the pointer far away so that the component sees the exit.
    void leave(juce::Component& c) { send(c, {-1000.0f, -1000.0f}, {}); }

private:
    juce::ComponentPeer& peer() const
    {
        auto* p = top.getPeer();
        if (p == nullptr)
            throw std::runtime_error("no window peer: UI tests need a display (run under xvfb-run)");
        return *p;
    }
    juce::Point<float> toPeer(juce::Component& c, juce::Point<float> p) const
    {
        return &c == &top ? p : top.getLocalPoint(&c, p);
    }
    void send(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, toPeer(c, p), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component& top;
    juce::ModifierKeys held;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Renders a component and writes it as a PNG into the test's working folder (the build tree).
inline juce::Image snapshot(juce::Component& c, const juce::String& pngName, float scale = 1.0f)
{
    auto image = c.createComponentSnapshot(c.getLocalBounds(), true, scale);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(pngName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return image;
}
