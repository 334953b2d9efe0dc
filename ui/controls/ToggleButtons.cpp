/*
 * Paints three button faces as vector shapes at fixed pixel coordinates, so none of them scales
 * with the button's size.
 */
#include "ui/controls/ToggleButtons.h"

#include "core/params/ThemeColours.h"

void OpSyncButton::paint(juce::Graphics& g)
{
    g.setColour(TambColor::dark);
    g.fillRoundedRectangle(1.0f, 1.0f, 22.0f, 22.0f, 4.0f);
    g.setColour(color);
    // Inset by 2 on each side, which leaves a dark rim 2 wide around the coloured square.
    g.fillRoundedRectangle(3.0f, 3.0f, 18.0f, 18.0f, 2.0f);

    // Three separate strokes in one path: the arrow head, its shaft and the line it points to.
    juce::Path arrow;
    arrow.startNewSubPath(7.0f, 10.0f);
    arrow.lineTo(11.5f, 14.0f);
    arrow.lineTo(12.5f, 14.0f);
    arrow.lineTo(17.0f, 10.0f);
    arrow.startNewSubPath(12.0f, 5.0f);
    arrow.lineTo(12.0f, 14.0f);
    arrow.startNewSubPath(5.0f, 18.0f);
    arrow.lineTo(19.0f, 18.0f);
    g.setColour(TambColor::dark);
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

void SvfBypass::paint(juce::Graphics& g)
{
    juce::Path power;
    power.startNewSubPath(13.0f, 2.0f);
    power.lineTo(13.0f, 10.0f);
    // Three curves form an arc of radius 6 about (13, 10), open at the top around the bar. Its
    // ends lie 4.24 across and 4.24 up from that centre.
    power.startNewSubPath(8.76f, 5.76f);
    power.cubicTo(6.41f, 8.1f, 6.41f, 11.9f, 8.76f, 14.24f);
    power.cubicTo(11.1f, 16.59f, 14.9f, 16.59f, 17.24f, 14.24f);
    power.cubicTo(19.59f, 11.9f, 19.59f, 8.1f, 17.24f, 5.76f);
    g.setColour(color);
    g.strokePath(power, juce::PathStrokeType(2.0f));
}

// The outline is constant, so it is built once and paint only fills it. The step from x 9 to x 8
// at y 11 is the notch for a neighbouring black key.
SvfKeytrack::SvfKeytrack(StateManager& manager, unsigned char index, int w, int h) : Button(manager, index, w, h)
{
    keyPath.startNewSubPath(8.0f, 2.0f);
    keyPath.lineTo(6.0f, 2.0f);
    keyPath.cubicTo(6.0f, 2.0f, 5.0f, 2.0f, 5.0f, 3.0f);
    keyPath.lineTo(5.0f, 15.0f);
    keyPath.cubicTo(5.0f, 15.0f, 5.0f, 16.0f, 6.0f, 16.0f);
    keyPath.lineTo(9.0f, 16.0f);
    keyPath.lineTo(9.0f, 11.0f);
    keyPath.lineTo(8.0f, 11.0f);
    keyPath.closeSubPath();
}

void SvfKeytrack::paint(juce::Graphics& g)
{
    g.setColour(color);
    g.fillPath(keyPath);
}
