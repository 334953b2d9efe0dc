#pragma once

#include "core/params/ThemeColours.h"
#include "tests/support/StateTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <vector>

// Records the host's view of change gestures: "+Name" on begin, "-Name" on end.
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        calls.push_back("+" + nameOf(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        calls.push_back("-" + nameOf(index));
    }

    std::vector<std::string> calls;

private:
    std::string nameOf(int index) const
    {
        auto* parameter = processor.getParameters()[index];
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            return withId->paramID.toStdString();
        return "?";
    }

    juce::AudioProcessor& processor;
};

// A window that hosts one control at a known place, with the mouse driven through its peer.
struct ControlWindow
{
    explicit ControlWindow(juce::Component& control, juce::Point<int> at = {20, 20}, int size = 200)
    {
        window.setOpaque(true);
        window.addAndMakeVisible(control);
        control.setTopLeftPosition(at);
        desktop = std::make_unique<OnDesktop>(window, juce::Rectangle<int>(100, 100, size, size));
        // JUCE remembers where the last test left the pointer and would hover the new window.
        mouse.leave(window);
    }

    juce::Component window;
    PeerMouse mouse{window};
    std::unique_ptr<OnDesktop> desktop;
};

// Keeps the six theme colours as they were and puts them back afterwards.
class ThemeGuard
{
public:
    ThemeGuard()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            saved[i] = *TambColor::THEME_ENTRIES[i].colour;
    }
    ~ThemeGuard()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            *TambColor::THEME_ENTRIES[i].colour = saved[i];
    }
    // A theme whose colours differ from the defaults and from each other.
    static void applyTestTheme()
    {
        TambColor::dark = juce::Colour(0xff101820);
        TambColor::mid = juce::Colour(0xff305070);
        TambColor::bright = juce::Colour(0xffe0f040);
        TambColor::hover = juce::Colour(0xfff8ffa0);
        TambColor::accentOne = juce::Colour(0xff20c060);
        TambColor::accentTwo = juce::Colour(0xff2080f0);
    }

private:
    std::array<juce::Colour, 6> saved;
};

inline void setPlain(StateManager& state, ParameterIndex index, float value)
{
    state.setParameterValue(index, value);
}

// The bounding box of the pixels that differ from the background colour.
inline juce::Rectangle<int> litArea(const juce::Image& image, juce::Colour background)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            const int diff = std::abs(c.getRed() - background.getRed()) +
                             std::abs(c.getGreen() - background.getGreen()) +
                             std::abs(c.getBlue() - background.getBlue());
            if (diff > 60)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Renders a control over the editor's background, as it appears in the panel.
inline juce::Image renderOnBackground(juce::Component& c, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)c.getWidth() * scale),
                      juce::roundToInt((float)c.getHeight() * scale), true);
    juce::Graphics g(image);
    g.fillAll(TambColor::dark);
    g.addTransform(juce::AffineTransform::scale(scale));
    c.paintEntireComponent(g, true);
    return image;
}

inline void writePng(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}
