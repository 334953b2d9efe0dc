/*
 * Draws the faces of seven small dials. Each paint() reads drawnValue() once and maps it to
 * offsets or angles in fixed coordinates, so later shapes cover earlier ones and the order of the
 * calls matters. Mouse handling, the hover colour and the repaints come from MiniDial. What
 * doesn't depend on the value, such as the outline of WidthControl and the accent table of
 * OpPhase, is prepared outside paint().
 */
#include "ui/controls/MiniDials.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

#include <cmath>

namespace
{
const juce::PathStrokeType sharpStroke{2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt};
const juce::PathStrokeType roundStroke{2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
} // namespace

//==============================================================================
int VoiceCount::voicesFor(float v)
{
    // The cast cuts towards zero, so the count goes up only when a whole step is reached: 0.5
    // gives -7.5, then -7, and so 8 voices. 0.99 still gives 15.
    return 1 - static_cast<int>(-15.0f * v);
}

void VoiceCount::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    juce::Path waves;
    // The same wave is added twice, the second 9 units lower, and both are stroked as one path.
    for (const float c : {0.0f, 9.0f})
    {
        waves.startNewSubPath(4.0f, c + 7.0f);
        waves.cubicTo(4.0f, c + 7.0f, 6.0f, c + 4.0f, 8.0f, c + 4.0f);
        waves.cubicTo(10.0f, c + 4.0f, 12.0f, c + 6.5f, 12.0f, c + 6.5f);
        waves.cubicTo(12.0f, c + 6.5f, 14.0f, c + 9.0f, 16.0f, c + 9.0f);
        waves.cubicTo(18.0f, c + 9.0f, 20.0f, c + 6.0f, 20.0f, c + 6.0f);
    }
    g.setColour(TambColor::mid);
    g.strokePath(waves, roundStroke);

    g.setColour(color);
    g.setFont(juce::Font(getInterfaceFont().withHeight(28.0f)));
    g.drawText(juce::String::formatted("%d", voicesFor(v)), juce::Rectangle<int>(21, 0, 37, 22),
               juce::Justification::centred, true);
}

//==============================================================================
void UnisonControl::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(TambColor::mid);
    g.fillRect(juce::Rectangle<float>(6.0f, 3.0f, 12.0f, 2.0f));
    g.fillRect(juce::Rectangle<float>(6.0f, 17.0f, 12.0f, 2.0f));
    g.fillRect(juce::Rectangle<float>(6.0f, 10.0f, 12.0f, 2.0f));
    g.setColour(color);
    // At 0 both bars lie on the middle one; at 1 the offset of 7 puts them on the outer ones at y
    // 3 and 17. Being wider, they cover the bars beneath.
    const float o = 7.0f * v;
    g.fillRect(juce::Rectangle<float>(3.0f, 10.0f - o, 18.0f, 2.0f));
    g.fillRect(juce::Rectangle<float>(3.0f, 10.0f + o, 18.0f, 2.0f));
}

//==============================================================================
void GlideControl::paint(juce::Graphics& g)
{
    // The left end sinks by s while the right end rises by s, so the slope turns about its middle
    // at y 11 and is level at 0.
    const float s = 5.5f * drawnValue();
    g.setColour(TambColor::mid);
    juce::Path line;
    line.startNewSubPath(5.5f, 11.0f + s);
    line.lineTo(20.5f, 11.0f - s);
    g.strokePath(line, sharpStroke);
    g.setColour(TambColor::dark);
    // The larger dark discs share their centres with the dots and cut the line off 2 units before
    // each dot.
    g.fillEllipse(0.0f, 5.5f + s, 11.0f, 11.0f);
    g.fillEllipse(15.0f, 5.5f - s, 11.0f, 11.0f);
    g.setColour(TambColor::mid);
    g.fillEllipse(2.0f, 7.5f + s, 7.0f, 7.0f);
    g.setColour(color);
    g.fillEllipse(17.0f, 7.5f - s, 7.0f, 7.0f);
}

//==============================================================================
WidthControl::WidthControl(StateManager& state, ParameterIndex index) : MiniDial(state, index, 38, 22, false)
{
    // The shape doesn't depend on the value, so it is built once. It is 14 units high at the ends
    // and narrows to 6 in the middle.
    outline.startNewSubPath(4.0f, 4.0f);
    for (const auto& p : {juce::Point<float>{5.0f, 4.0f},
                          {18.25f, 8.0f},
                          {19.75f, 8.0f},
                          {33.0f, 4.0f},
                          {34.0f, 4.0f},
                          {34.0f, 18.0f},
                          {33.0f, 18.0f},
                          {19.75f, 14.0f},
                          {18.25f, 14.0f},
                          {5.0f, 18.0f},
                          {4.0f, 18.0f}})
        outline.lineTo(p);
    outline.closeSubPath();
}

void WidthControl::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    // At exactly 0 a thin bar in the middle replaces the wings. It goes under the outline, whose
    // stroke covers its ends.
    if (v == 0.0f)
    {
        g.setColour(color);
        g.fillRect(juce::Rectangle<float>(18.0f, 8.0f, 2.0f, 6.0f));
    }
    g.setColour(TambColor::mid);
    g.strokePath(outline, sharpStroke);
    g.setColour(color);
    if (v > 0.0f)
    {
        const float c = 7.7f * v;
        // a and c grow in the same ratio as the sides of the shortest wing, so the wings get
        // longer without changing their slope. At v 1 they reach x 7 and 31, and y 7.5 to 14.5.
        const float a = 2.275f * v;
        juce::Path wings;
        wings.startNewSubPath(18.0f, 10.75f);
        wings.lineTo(14.7f - c, 9.775f - a);
        wings.lineTo(14.7f - c, 12.225f + a);
        wings.lineTo(18.0f, 11.25f);
        wings.closeSubPath();
        wings.startNewSubPath(20.0f, 10.75f);
        wings.lineTo(23.3f + c, 9.775f - a);
        wings.lineTo(23.3f + c, 12.225f + a);
        wings.lineTo(20.0f, 11.25f);
        wings.closeSubPath();
        g.fillPath(wings);
    }
}

//==============================================================================
void DistControl::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(TambColor::mid);
    g.fillRect(juce::Rectangle<float>(3.0f, 10.0f, 22.0f, 2.0f));
    g.fillRect(juce::Rectangle<float>(13.0f, 3.0f, 2.0f, 16.0f));

    juce::Path star;
    const auto line = [&star](float x1, float y1, float x2, float y2)
    {
        // A new sub-path for each line keeps the strokes from being joined to one another.
        star.startNewSubPath(x1, y1);
        star.lineTo(x2, y2);
    };
    // The two diagonals have a length even at 0, from (12, 13) to (16, 9), and so form the small
    // cross.
    line(12.0f - 8.0f * v, 13.0f + 5.0f * v, 16.0f + 8.0f * v, 9.0f - 5.0f * v);
    line(16.0f + 8.0f * v, 13.0f + 5.0f * v, 12.0f - 8.0f * v, 9.0f - 5.0f * v);
    // The four rays start at the centre with no length and grow to 5 units up and down and 8 to
    // the sides.
    line(14.0f, 11.0f, 14.0f, 11.0f - 5.0f * v);
    line(14.0f, 11.0f, 14.0f, 11.0f + 5.0f * v);
    line(14.0f, 11.0f, 14.0f - 8.0f * v, 11.0f);
    line(14.0f, 11.0f, 14.0f + 8.0f * v, 11.0f);
    g.setColour(color);
    g.strokePath(star, roundStroke);
}

//==============================================================================
void MainVolume::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    g.setColour(TambColor::mid);
    g.fillEllipse(2.0f, 2.0f, 18.0f, 18.0f);
    g.setColour(TambColor::dark);
    // The angle runs from 36 to 324 degrees, measured from straight down. The dot starts at the
    // lower left, is at the top at v 0.5 and ends at the lower right, leaving a gap at the bottom.
    const float a = 0.2f * juce::MathConstants<float>::pi + 1.6f * juce::MathConstants<float>::pi * v;
    g.fillEllipse(9.0f - 4.0f * std::sin(a), 9.0f + 4.0f * std::cos(a), 4.0f, 4.0f);
}

//==============================================================================
OpPhase::OpPhase(StateManager& state, ParameterIndex index, TambColor::ACCENT_COLOR accentColor)
    : MiniDial(state, index, 24, 24, true), accent(accentColor)
{
    // Fills the accent table before the first paint.
    colorsChanged();
}

void OpPhase::colorsChanged()
{
    // Indexed by accent in paint(), so the order has to follow the enum.
    accentColors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright, TambColor::mid};
}

void OpPhase::paint(juce::Graphics& g)
{
    const float v = drawnValue();
    const float turn = juce::MathConstants<float>::twoPi * v;
    g.setColour(TambColor::dark);
    g.fillEllipse(1.0f, 1.0f, 22.0f, 22.0f);
    g.setColour(accentColors[accent]);
    g.drawEllipse(4.0f, 4.0f, 16.0f, 16.0f, 2.0f);

    juce::Path slice;
    slice.startNewSubPath(12.0f, 12.0f);
    // The final false joins the arc to the centre point instead of starting a new sub-path, which
    // makes the closed shape a slice.
    slice.addCentredArc(12.0f, 12.0f, 9.0f, 9.0f, 0.0f, 0.0f, turn, false);
    slice.closeSubPath();
    g.setColour(color);
    g.fillPath(slice);

    juce::Path radii;
    radii.startNewSubPath(12.0f, 3.0f);
    radii.lineTo(12.0f, 12.0f);
    // Follows the end of the slice clockwise from the top; the cosine is subtracted because y
    // grows downward. v 0.25 gives (21, 12).
    radii.lineTo(12.0f + 9.0f * std::sin(turn), 12.0f - 9.0f * std::cos(turn));
    g.setColour(TambColor::dark);
    g.strokePath(radii, juce::PathStrokeType(2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));

    g.setColour(color);
    // Drawn last, over the dark radius at the top, so the zero position stays visible at each
    // value, even when the slice is empty.
    g.fillRect(juce::Rectangle<float>(11.0f, 3.0f, 2.0f, 9.0f));
}
