#include "ui/controls/Ratio.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/RatioGlyphs.h"

#include <cmath>

namespace
{
constexpr float coarsePerPixel = 0.0030303029f; // 330 pixels cover the 32 steps
// Eight pixels cover the whole fine range.
constexpr float finePerPixel = 0.125f;
constexpr float coarsePerWheelUnit = 0.75f;
constexpr float finePerWheelUnit = 0.5f;

// The host snaps a stepped parameter, so the notification of the control's own edit brings
// back the step, not the value sent. Throwing the unsnapped remainder away would make a slow
// drag step about twice as fast: keep the cache while it still stands for the stored value.
float cachedUnlessChanged(float cached, const ParameterBinding& binding)
{
    const float stored = binding.normalized();
    return std::abs(binding.legalNormalized(cached) - stored) <= 1.0e-6f ? cached : stored;
}
} // namespace

Ratio::Ratio(StateManager& manager, unsigned char coarseIndex, unsigned char fineIndex)
    : BoundControl(color, [this] { return isHovered() ? TambColor::hover : TambColor::bright; }),
      color(TambColor::bright), stateManager(manager), coarse(manager, coarseIndex), fine(manager, fineIndex),
      coarseSpec(coarse.spec()), fineSpec(fine.spec())
{
    stateManager.addListener(this);
    halfGlyph = RatioGlyphs::makeHalf();
    narrowDigits = RatioGlyphs::makeNarrowDigits();
    wideDigits = RatioGlyphs::makeWideDigits();
    readValues();
}

Ratio::~Ratio()
{
    stateManager.removeListener(this);
}

void Ratio::readValues()
{
    coarseValue = coarse.normalized();
    fineValue = fine.normalized();
}

void Ratio::sendCoarse()
{
    coarseValue = juce::jlimit(0.0f, 1.0f, coarseValue);
    coarse.setNormalized(coarseValue);
}

void Ratio::sendFine()
{
    fineValue = juce::jlimit(0.0f, 1.0f, fineValue);
    fine.setNormalized(fineValue);
}

void Ratio::pressed(const juce::MouseEvent&)
{
    readValues();
    // Shift may come and go during the drag: both parameters are held.
    coarse.beginGesture();
    fine.beginGesture();
}

void Ratio::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    if (e.mods.isShiftDown())
    {
        fineValue -= static_cast<float>(delta.y) * finePerPixel;
        sendFine();
    }
    else
    {
        coarseValue -= static_cast<float>(delta.y) * coarsePerPixel;
        sendCoarse();
    }
}

void Ratio::released()
{
    coarse.endGesture();
    fine.endGesture();
}

void Ratio::mouseDoubleClick(const juce::MouseEvent&)
{
    // Only the coarse step goes back to ratio 1; the fine value stays.
    coarse.reset();
    coarseValue = coarse.normalized();
}

// The cache is not re-read first, so small wheel movements add up: from an exact step, a deltaY of
// 0.02 adds 0.015, which snaps back, and a second one makes 0.03, which reaches the next step.
void Ratio::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float direction = wheel.isReversed ? -1.0f : 1.0f;
    if (e.mods.isShiftDown())
    {
        fineValue += wheel.deltaY * finePerWheelUnit * direction;
        sendFine();
    }
    else
    {
        coarseValue += wheel.deltaY * coarsePerWheelUnit * direction;
        sendCoarse();
    }
}

void Ratio::parameterChanged(const juce::String& parameterID)
{
    if (parameterID != coarseSpec.name && parameterID != fineSpec.name)
        return;
    coarseValue = cachedUnlessChanged(coarseValue, coarse);
    fineValue = cachedUnlessChanged(fineValue, fine);
    repaint();
}

void Ratio::drawGlyph(juce::Graphics& g, const juce::Path& glyph, float x) const
{
    // Placed by the top-left corner of its bounds, control points included, without scaling.
    const auto bounds = glyph.getBounds();
    auto placed = glyph;
    placed.applyTransform(glyph.getTransformToScaleToFit({x, 3.0f, bounds.getWidth(), bounds.getHeight()}, true));
    g.strokePath(placed, juce::PathStrokeType(2.0f));
}

void Ratio::paint(juce::Graphics& g)
{
    g.setColour(color);
    const int n = juce::jlimit(0, 32, static_cast<int>(coarse.plain()));
    if (n >= 10)
    {
        drawGlyph(g, narrowDigits[static_cast<size_t>(n / 10)], 12.0f);
        drawGlyph(g, narrowDigits[static_cast<size_t>(n % 10)], 41.0f);
    }
    else if (n >= 1)
    {
        drawGlyph(g, wideDigits[static_cast<size_t>(n)], n == 1 ? 23.0f : 24.0f);
    }
    else
    {
        drawGlyph(g, halfGlyph, 12.0f);
    }
}
