#include "ui/controls/SineScope.h"

#include "core/engine/SineTables.h"
#include "core/params/ThemeColours.h"
#include "ui/controls/ControlAnimation.h"

#include <cmath>

namespace
{
constexpr unsigned char modCoarseIndex = ParamIndex::MOD_COARSE;
constexpr unsigned char modFineIndex = ParamIndex::MOD_FINE;
constexpr unsigned char modLevelIndex = ParamIndex::MOD_LEVEL;
constexpr unsigned char modFeedbackIndex = ParamIndex::MOD_FBK;
constexpr unsigned char modOffsetIndex = ParamIndex::MOD_OFFSET;
constexpr unsigned char carOffsetIndex = ParamIndex::CAR_OFFSET;
constexpr float amplitude = 42.0f;
} // namespace

SineScope::SineScope(StateManager& manager, unsigned char op)
    : stateManager(manager), operatorIndex(op), watchedNames{"OP 2 Level", "OP 2 Feedback",     "OP 2 Coarse",
                                                             "OP 2 Fine",  "OP 2 Phase Offset", "OP 1 Phase Offset"},
      watchedCount(6), showScopeAAnim_(ControlAnimation::buildWith(juce::Easings::createEaseInOut(), 75.0,
                                                                   [this](float v)
                                                                   {
                                                                       // The animator runs v upward in both directions, so
                                                                       // hiding takes the complement: at v = 0.25 a
                                                                       // modulator fading in has alpha 0.25, one fading out
                                                                       // 0.75.
                                                                       modulatorAlpha = modulatorShown ? v : 1.0f - v;
                                                                       repaint();
                                                                   }))
{
    // The animator is registered before the loop because update may start it: modulatorShown
    // begins false, so an initial level above zero already triggers the fade in.
    updater.addAnimator(showScopeAAnim_);
    for (unsigned char i = 0; i < watchedCount; ++i)
        update(watchedNames[i]);
    stateManager.addListener(this);
}

SineScope::~SineScope()
{
    stateManager.removeListener(this);
}

void SineScope::update(const juce::String& parameterID)
{
    for (unsigned char i = 0; i < watchedCount; ++i)
    {
        if (watchedNames[i] != parameterID)
            continue;
        switch (i)
        {
        case 0:
            level = stateManager.getParameterValue(modLevelIndex) * 0.01f;
            break;
        case 1:
        {
            const float f = stateManager.getParameterValue(modFeedbackIndex);
            // Cubic, so low settings stay subtle: a value of 50 gives 0.25, a value of 100 gives
            // 2.0.
            feedback = 2.0e-6f * f * f * f;
            break;
        }
        case 2:
            // The floor keeps coarse away from zero, because buildPaths divides by coarse plus
            // fine. A setting of 0 acts as one half.
            coarse = std::max(stateManager.getParameterValue(modCoarseIndex), 0.5f);
            break;
        case 3:
            fine = stateManager.getParameterValue(modFineIndex);
            break;
        case 4:
            // Offsets count in eighths of a cycle: a value of 2 becomes 0.25.
            modOffset = stateManager.getParameterValue(modOffsetIndex) * 0.125f;
            break;
        default:
            carOffset = stateManager.getParameterValue(carOffsetIndex) * 0.125f;
            break;
        }
    }

    if (parameterID == watchedNames[0])
    {
        // Only crossing zero starts a fade; going from 0.4 to 0.6 does not. The flag flips before
        // the start because the animator's callback reads it to choose the direction.
        if (level > 0.0f && !modulatorShown)
        {
            modulatorShown = true;
            showScopeAAnim_.start();
        }
        else if (level <= 0.0f && modulatorShown)
        {
            modulatorShown = false;
            showScopeAAnim_.start();
        }
    }
}

void SineScope::parameterChanged(const juce::String& parameterID)
{
    update(parameterID);
    for (unsigned char i = 0; i < watchedCount; ++i)
        if (watchedNames[i] == parameterID)
        {
            repaint();
            return;
        }
}

void SineScope::setPosition(int x, int y, int width)
{
    setBounds(x, y, width, 90);
}

float SineScope::readTable(float phase)
{
    // Subtracting the floor wraps negative phases too: -0.25 becomes 0.75. A tiny negative phase
    // can round up to exactly 1, which the next test brings back to 0.
    float p = phase - std::floor(phase);
    if (p >= 1.0f)
        p -= 1.0f;
    // Negated because comparisons with a NaN are false; converting one to int below would be
    // undefined.
    if (!(p >= 0.0f)) // not a number
        p = 0.0f;
    const float q = p * 1024.0f;
    const int k = std::min(static_cast<int>(q), 1023);
    const float a = SINE_TABLE[static_cast<size_t>(k)];
    // Blends entry k with the next by the fraction of q: q = 256.25 goes a quarter of the way from
    // entry 256 to 257. The mask makes entry 0 follow 1023, so the cycle joins up.
    return a + (SINE_TABLE[static_cast<size_t>((k + 1) & 1023)] - a) * (q - static_cast<float>(k));
}

void SineScope::buildPaths(juce::Path& modulatorPath, juce::Path& carrierPath) const
{
    const float w = static_cast<float>(getWidth());
    const float middle = static_cast<float>(getHeight()) * 0.5f;
    // Modulation depth in cycles, squared for finer control at low levels: level 0.5 gives 1,
    // level 1 gives 4.
    const float depth = 4.0f * level * level;
    const float ratio = coarse + fine;
    float s = 0.0f;
    modulatorPath.clear();
    carrierPath.clear();

    for (int i = 0; i < numPoints; ++i)
    {
        const float p = static_cast<float>(i) / static_cast<float>(numPoints);
        // Dividing the offset by the ratio cancels the multiplication after it, so modOffset stays
        // a fraction of the modulator's own cycle at any ratio.
        const float m = readTable((modOffset / ratio + p) * ratio + s * feedback);
        // Feedback uses the running average left by the previous point, so this must follow the
        // read of m. The recursion advances once per point, so changing numPoints also changes the
        // drawn feedback shape.
        s = (m + s) * 0.5f;
        const float c = readTable(p + carOffset + m * depth);
        // In floating point: whole pixels would bunch the points unevenly across the width.
        const float x = 3.0f + static_cast<float>(i) * (w - 6.0f) / static_cast<float>(numPoints);

        const juce::Point<float> a(x, middle - amplitude * (operatorIndex == 0 ? level * m : m));
        if (i == 0)
            modulatorPath.startNewSubPath(a);
        else
            modulatorPath.lineTo(a);

        if (operatorIndex == 0)
        {
            const juce::Point<float> b(x, middle - amplitude * c);
            if (i == 0)
                carrierPath.startNewSubPath(b);
            else
                carrierPath.lineTo(b);
        }
    }
}

void SineScope::paint(juce::Graphics& g)
{
    juce::Path modulatorPath;
    juce::Path carrierPath;
    buildPaths(modulatorPath, carrierPath);
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (operatorIndex != 0)
    {
        g.setColour(TambColor::accentTwo);
        g.strokePath(modulatorPath, stroke);
        return;
    }

    // The uint8 type selects the withAlpha overload that takes 0 to 255; the float one expects 0
    // to 1.
    const auto alpha = modulatorAlpha <= 0.0f   ? juce::uint8(0)
                       : modulatorAlpha >= 1.0f ? juce::uint8(255)
                                                : static_cast<juce::uint8>(juce::roundToInt(modulatorAlpha * 255.0f));
    g.setColour(TambColor::accentTwo.withAlpha(alpha));
    // The modulator goes first so that the carrier lies on top of it.
    g.strokePath(modulatorPath, stroke);
    g.setColour(TambColor::bright);
    g.strokePath(carrierPath, stroke);
}
