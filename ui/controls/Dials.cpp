/*
 * Draws the faces of four value dials on top of the shared Dial base. Each paint() reads
 * drawnValue() once, turns it into radii or offsets inside fixed coordinates, layers the shapes
 * from back to front and ends with drawName(). ModLevel and Feedback work from their own copies of
 * the theme colours, so colorsChanged() has to run again after a theme change before they show it.
 */
#include "ui/controls/Dials.h"

#include "core/params/ThemeColours.h"

#include <cmath>

namespace
{
const juce::PathStrokeType stroke{2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt};

// A square on its corner around (38, 29) with short flats at the four tips.
juce::Path diamond(float r, float flat)
{
    // Half of the flat lies on each side of the axis: with r 26 and flat 1 the top edge runs from
    // x 37.5 to 38.5 at y 3.
    const float h = flat * 0.5f;
    juce::Path p;
    p.startNewSubPath(38.0f - h, 29.0f - r);
    p.lineTo(38.0f + h, 29.0f - r);
    p.lineTo(38.0f + r, 29.0f - h);
    p.lineTo(38.0f + r, 29.0f + h);
    p.lineTo(38.0f + h, 29.0f + r);
    p.lineTo(38.0f - h, 29.0f + r);
    p.lineTo(38.0f - r, 29.0f + h);
    p.lineTo(38.0f - r, 29.0f - h);
    p.closeSubPath();
    return p;
}

void addQuarterArc(juce::Path& p, float radius)
{
    // The last argument starts a new sub-path, so several arcs can share one path without being
    // joined by lines. The arc runs clockwise from straight above (11, 56) to straight right of
    // it.
    p.addCentredArc(11.0f, 56.0f, radius, radius, 0.0f, 0.0f, juce::MathConstants<float>::halfPi, true);
}
} // namespace

//==============================================================================
ModLevel::ModLevel(StateManager& state, ParameterIndex index) : Dial(state, index)
{
    accent = TambColor::ACCENT_TWO;
    // Fills the colour table before the first paint. In a constructor this call reaches the
    // version of this class, not one of a further subclass.
    colorsChanged();
}

void ModLevel::colorsChanged()
{
    // paint() indexes this table with accent, so the order of the entries has to follow the enum.
    accentColors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright, TambColor::mid};
}

void ModLevel::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(accentColors[accent]);
    g.drawEllipse(12.0f, 3.0f, 52.0f, 52.0f, 2.0f);
    g.setColour(color);
    // The offsets shrink by half of what the diameter gains, so the centre stays at (38, 29): the
    // diameter is 12 at v 0 and 46 at v 1, just inside the ring.
    const float d = 34.0f * v + 12.0f;
    g.fillEllipse(32.0f - 17.0f * v, 23.0f - 17.0f * v, d, d);
    g.setColour(TambColor::dark);
    g.drawEllipse(35.0f, 26.0f, 6.0f, 6.0f, 2.0f);
    drawName(g);
}

//==============================================================================
Feedback::Feedback(StateManager& state, ParameterIndex index) : Dial(state, index)
{
    accent = TambColor::ACCENT_TWO;
    colorsChanged();
}

void Feedback::colorsChanged()
{
    accentColors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright};
}

void Feedback::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(accentColors[accent]);
    g.strokePath(diamond(26.0f, 1.0f), stroke);
    g.setColour(color);
    g.fillPath(diamond(16.0f * v + 6.0f, 0.5f));
    g.setColour(TambColor::dark);
    for (int i = 0; i < 3; ++i)
    {
        // Higher powers make the inner diamonds lag behind: v 0.5 gives radii 9.5, 3.625 and 1.5,
        // v 1 gives 18, 11.5 and 5. At 0 all three shrink to radius 1.
        const float r = std::pow(v, static_cast<float>(i + 1)) * (17.0f - 6.5f * static_cast<float>(i)) + 1.0f;
        g.strokePath(diamond(r, 1.0f), stroke);
    }
    drawName(g);
}

//==============================================================================
SvfForm::SvfForm(StateManager& state, ParameterIndex index) : Dial(state, index)
{
    // These shapes don't depend on the value, so they are built once and only stroked in paint().
    referenceShapes = {makeFilterShape(2.0f, 1.0f), makeFilterShape(22.0f, 0.5f), makeFilterShape(43.0f, 0.0f)};
}

juce::Path SvfForm::makeFilterShape(float y, float m)
{
    // m moves one shoulder at a time. Up to 0.5 the left level c sinks from y + 1 to y + 12; above
    // 0.5 the right level e rises from y + 12 to y + 1. The peak d stays at y + 1.
    const float c = juce::jmin(m, 0.5f) * 22.0f + 1.0f + y;
    const float d = y + 1.0f;
    const float e = 12.0f - (juce::jmax(m, 0.5f) - 0.5f) * 22.0f + y;
    juce::Path p;
    p.startNewSubPath(11.0f, c);
    p.lineTo(20.0f, c);
    p.cubicTo(30.5f, c, 28.5f, d, 38.0f, d);
    p.cubicTo(47.5f, d, 45.5f, e, 56.0f, e);
    p.lineTo(65.0f, e);
    return p;
}

void SvfForm::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(TambColor::mid);
    for (const auto& shape : referenceShapes)
        g.strokePath(shape, stroke);
    g.setColour(color);
    // Offset and morph move together, so the live curve meets the lowest reference at v 0 and the
    // highest at v 1.
    g.strokePath(makeFilterShape(43.0f - 41.0f * v, v), stroke);
    drawName(g);
}

//==============================================================================
EnvDepth::EnvDepth(StateManager& state, ParameterIndex index) : Dial(state, index) {}

void EnvDepth::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    juce::Path outer;
    addQuarterArc(outer, 53.0f);
    g.setColour(TambColor::mid);
    g.strokePath(outer, stroke);

    juce::Path disc;
    addQuarterArc(disc, 42.0f * v + 8.0f);
    // The line to the corner and the closing edge turn the open arc into a quarter disc.
    disc.lineTo(11.0f, 56.0f);
    disc.closeSubPath();
    g.setColour(color);
    g.fillPath(disc);

    juce::Path rings;
    for (int i = 0; i < 3; ++i)
        addQuarterArc(rings, 42.0f * v + 4.0f - 6.0f * static_cast<float>(i));
    g.setColour(TambColor::dark);
    g.strokePath(rings, stroke);
    drawName(g);
}
