#pragma once

#include "core/params/ThemeColours.h"
#include "state/StateManager.h"
#include "tests/support/ControlTestSupport.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// Restores the six theme colours that a test replaces.
class ThemeColourGuard
{
public:
    ThemeColourGuard()
        : saved{TambColor::dark,  TambColor::mid,       TambColor::bright,
                TambColor::hover, TambColor::accentOne, TambColor::accentTwo}
    {
    }
    ~ThemeColourGuard()
    {
        TambColor::dark = saved[0];
        TambColor::mid = saved[1];
        TambColor::bright = saved[2];
        TambColor::hover = saved[3];
        TambColor::accentOne = saved[4];
        TambColor::accentTwo = saved[5];
    }

private:
    std::array<juce::Colour, 6> saved;
};

// The real pointer on the (virtual) display, as the controls read and set it.
inline juce::Point<int> realPointer()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

inline void warpPointer(juce::Point<int> screen)
{
    juce::Desktop::setMousePosition(screen);
}

// Parks the real pointer away from every test window.
inline void parkPointer()
{
    warpPointer({1900, 1060});
}

// A state manager, a frozen animation clock and a dark host window on the desktop in which one
// control sits at (20, 20). The test sets the parameters it needs, then creates the control.
template <typename Control> struct ControlBench
{
    explicit ControlBench(juce::Point<int> hostSize) : hostBounds(100, 100, hostSize.x, hostSize.y) {}

    template <typename... Args> Control& create(Args&&... args)
    {
        parkPointer();
        control = std::make_unique<Control>(*rig, std::forward<Args>(args)...);
        control->setPosition(20, 20);
        host.addAndMakeVisible(*control);
        desktop = std::make_unique<OnDesktop>(host, hostBounds);
        mouse = std::make_unique<PeerMouse>(host);
        // The pointer JUCE remembers from an earlier test may lie where this window now is.
        mouse->leave(host);
        clock.advance(0.0);
        return *control;
    }
    ~ControlBench()
    {
        if (mouse != nullptr)
            mouse->leave(host);
        mouse.reset();
        desktop.reset();
        control.reset();
        parkPointer();
    }

    // Runs every pending notification and animation frame at the frozen time.
    void settle()
    {
        deliverNotifications();
        clock.advance(0.0);
    }
    // Frames at 60 Hz from now on; the first one starts what was started since the last frame.
    void animate(double ms, double frameMs = 1000.0 / 60.0)
    {
        clock.advance(0.0);
        for (double t = 0.0; t < ms - 1.0e-9; t += frameMs)
            clock.advance(std::min(frameMs, ms - t));
    }
    void set(ParameterIndex index, float plainValue) { rig->setParameterValue(index, plainValue); }
    float normalized(ParameterIndex index) const
    {
        return PARAMETER_SPECS[index].range.convertTo0to1(rig.state->getParameterValue(index));
    }
    juce::Point<int> toScreen(juce::Point<float> local) const
    {
        return control->localPointToGlobal(local).roundToInt();
    }

    const juce::Rectangle<int> hostBounds;
    StateRig rig;
    ManualAnimationClock clock;
    ControlHost host;
    std::unique_ptr<Control> control;
    std::unique_ptr<OnDesktop> desktop;
    std::unique_ptr<PeerMouse> mouse;
};

// Lays snapshots out in a grid with captions and writes one PNG, so that a look can be judged
// side by side.
inline void writeContactSheet(const std::vector<std::pair<juce::String, juce::Image>>& cells,
                              const juce::String& pngName, int columns)
{
    int cellW = 0, cellH = 0;
    for (const auto& cell : cells)
    {
        cellW = std::max(cellW, cell.second.getWidth());
        cellH = std::max(cellH, cell.second.getHeight());
    }
    const int captionH = 18, gap = 8;
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    juce::Image sheet(juce::Image::ARGB, columns * (cellW + gap) + gap, rows * (cellH + captionH + gap) + gap, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff404048));
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const int x = gap + static_cast<int>(i) % columns * (cellW + gap);
        const int y = gap + static_cast<int>(i) / columns * (cellH + captionH + gap);
        g.setColour(juce::Colours::white);
        g.setFont(13.0f);
        g.drawText(cells[i].first, x, y, cellW, captionH, juce::Justification::centredLeft);
        g.drawImageAt(cells[i].second, x, y + captionH);
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(pngName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(sheet, out);
}
