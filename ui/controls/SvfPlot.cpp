/*
 * Paints the filter pad: grid bars, then the response curve, then the axis names, with dragging
 * and animation left to XYControl. The mix is not one of the pad's two axes, so its changes are
 * caught here.
 */
#include "ui/controls/SvfPlot.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/FilterCurve.h"

SvfPlot::SvfPlot(StateManager& manager)
    : XYControl(manager, ParamIndex::CUTOFF, ParamIndex::RESONANCE, designWidth, designHeight, 27, 28.0f)
{
}

void SvfPlot::parameterChanged(const juce::String& parameterID)
{
    // The mix changes the curve's form, so it repaints like the pad's own parameters.
    if (parameterID == PARAMETER_SPECS[ParamIndex::SVF_MIX].name)
        refreshForParameterChange();
    else
        XYControl::parameterChanged(parameterID);
}

void SvfPlot::paint(juce::Graphics& g)
{
    const float mix = stateManager.getParameterValue(ParamIndex::SVF_MIX) * 0.01f;

    g.setColour(TambColor::mid);
    for (const auto& bar : FilterCurve::gridBars())
        g.fillRect(bar);

    g.setColour(color);
    // The drawn values follow the reset animation while it runs, so the curve glides along.
    g.strokePath(FilterCurve::responseCurve(getDrawnX(), getDrawnY(), mix),
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    drawAxisNames(g);
}
