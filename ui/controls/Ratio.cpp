/*
 * Edits two parameters with one control and draws the coarse one as large glyphs. Mouse input
 * moves a cached normalised value (0 to 1), which sendCoarse() or sendFine() limits and passes to
 * the StateManager; the resulting notification reaches parameterChanged(), which reconciles the
 * caches and repaints. The caches may hold positions between two steps, so that small movements
 * add up, whereas paint() reads the stored parameter. Gestures opened in mouseDown() must be
 * closed in mouseUp().
 */
#include "ui/controls/Ratio.h"

#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"
#include "ui/controls/PointerHold.h"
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
float cachedUnlessChanged(float cached, float stored, const juce::NormalisableRange<float>& range)
{
    // For a range of 0 to 32 in steps of 1, a cached 0.05 means 1.6, which snaps to 2 or 0.0625.
    // If 0.0625 is stored, the cache stays at 0.05; any other stored value came from elsewhere and
    // replaces it. The tolerance absorbs float rounding.
    const float snapped = range.convertTo0to1(range.snapToLegalValue(range.convertFrom0to1(cached)));
    return std::abs(snapped - stored) <= 1.0e-6f ? cached : stored;
}
} // namespace

Ratio::Ratio(StateManager& manager, unsigned char coarse, unsigned char fine)
    : color(TambColor::bright), coarseIndex(coarse), fineIndex(fine), stateManager(manager),
      hoverAnimation_(ControlAnimation::buildWith(juce::Easings::createEaseInOut(), 200.0,
                                                  [this](float p)
                                                  {
                                                      // Blends from the current colour, not from a fixed
                                                      // start, so reversing the hover midway causes no
                                                      // jump; at p = 1 the target is reached exactly.
                                                      // `hovered` is read on each frame, which lets one
                                                      // animator serve both directions.
                                                      color = color.interpolatedWith(
                                                          hovered ? TambColor::hover : TambColor::bright, p);
                                                      repaint();
                                                  }))
{
    stateManager.addListener(this);
    halfGlyph = RatioGlyphs::makeHalf();
    narrowDigits = RatioGlyphs::makeNarrowDigits();
    wideDigits = RatioGlyphs::makeWideDigits();
    updater.addAnimator(hoverAnimation_);
    coarseSpec = PARAMETER_SPECS[coarseIndex];
    fineSpec = PARAMETER_SPECS[fineIndex];
    coarseValue = coarseSpec.range.convertTo0to1(stateManager.getParameterValue(coarseIndex));
    fineValue = fineSpec.range.convertTo0to1(stateManager.getParameterValue(fineIndex));
}

Ratio::~Ratio()
{
    stateManager.removeListener(this);
}

// Drops any unsnapped remainder, so a new drag starts from the stored values.
void Ratio::readValues()
{
    coarseValue = coarseSpec.range.convertTo0to1(stateManager.getParameterValue(coarseIndex));
    fineValue = fineSpec.range.convertTo0to1(stateManager.getParameterValue(fineIndex));
}

// The cache itself is limited, not just the value sent. Otherwise a drag past the end would pile
// up distance that had to be undone before the value moved back.
void Ratio::sendCoarse()
{
    coarseValue = juce::jlimit(0.0f, 1.0f, coarseValue);
    stateManager.setParameterValueNormalized(coarseIndex, coarseValue);
}

void Ratio::sendFine()
{
    fineValue = juce::jlimit(0.0f, 1.0f, fineValue);
    stateManager.setParameterValueNormalized(fineIndex, fineValue);
}

void Ratio::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    hoverAnimation_.start();
}

void Ratio::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    hoverAnimation_.start();
}

// Shift can change during the drag and switch the parameter being edited, so both gestures are
// opened here.
void Ratio::mouseDown(const juce::MouseEvent& e)
{
    PointerHold::begin(e);
    readValues();
    lastMousePosition = e.getPosition();
    stateManager.beginParameterGesture(coarseIndex);
    stateManager.beginParameterGesture(fineIndex);
}

// Upward movement gives a negative dy and raises the value: 10 pixels up add about 0.0303, just
// under one of 32 steps (0.03125). The last position is updated in both modes, so pressing Shift
// midway causes no jump.
void Ratio::mouseDrag(const juce::MouseEvent& e)
{
    const int dy = e.getPosition().y - lastMousePosition.y;
    lastMousePosition = e.getPosition();
    if (e.mods.isShiftDown())
    {
        fineValue -= static_cast<float>(dy) * finePerPixel;
        sendFine();
    }
    else
    {
        coarseValue -= static_cast<float>(dy) * coarsePerPixel;
        sendCoarse();
    }
}

void Ratio::mouseUp(const juce::MouseEvent& e)
{
    PointerHold::endAtPress(*this, e);
    stateManager.endParameterGesture(coarseIndex);
    stateManager.endParameterGesture(fineIndex);
}

void Ratio::mouseDoubleClick(const juce::MouseEvent&)
{
    // Only the coarse step goes back to ratio 1; the fine value stays. JUCE calls this after the
    // second release, so the reset brings its own gesture for the host to record it.
    stateManager.beginParameterGesture(coarseIndex);
    stateManager.setParameterValue(coarseIndex, coarseSpec.defaultValue);
    stateManager.endParameterGesture(coarseIndex);
    // Assigned directly because parameterChanged() would keep a cached remainder that snaps to the
    // default.
    coarseValue = coarseSpec.range.convertTo0to1(stateManager.getParameterValue(coarseIndex));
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
    coarseValue = cachedUnlessChanged(
        coarseValue, coarseSpec.range.convertTo0to1(stateManager.getParameterValue(coarseIndex)), coarseSpec.range);
    fineValue = cachedUnlessChanged(fineValue, fineSpec.range.convertTo0to1(stateManager.getParameterValue(fineIndex)),
                                    fineSpec.range);
    // Needed even if both caches were kept, since paint() shows the stored value.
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
    // The limit keeps the tens digit within the glyph arrays. 27 draws narrow 2 and narrow 7, a
    // single digit uses the wide set, and 0 stands for one half.
    const int n = juce::jlimit(0, 32, static_cast<int>(stateManager.getParameterValue(coarseIndex)));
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
