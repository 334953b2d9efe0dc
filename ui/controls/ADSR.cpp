/*
 * Draws one envelope from four parameters and turns presses, drags and double clicks on it into
 * changes of those parameters. The parameters hold the values; targets is where a drag or glide is
 * heading, and displays is the eased copy that paint() draws while animating is true. A press
 * refreshes the zones, picks the stage and opens its gestures, drags go through setStage(), and
 * the release closes the gestures and starts the timer that swaps the value labels back to the
 * stage names.
 */
#include "ui/controls/ADSR.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/ControlAnimation.h"

#include <algorithm>

namespace
{
constexpr int labelHideDelayMs = 500;
// Normalised change per pixel: 200 pixels cross the whole range, or 5000 with Shift.
constexpr float dragSensitivity = 0.005f;
constexpr float fineDragSensitivity = 0.0002f;
// The engine's threshold for the modulator's infinite release, in the engine's own precision.
constexpr float infiniteReleaseThreshold = 0.99f;

const juce::String stageNames[4] = {"atk", "dec", "sus", "rel"};
const juce::Rectangle<int> stageNameAreas[4] = {
    {10, 65, 48, 32}, {71, 65, 48, 32}, {137, 65, 48, 32}, {198, 65, 48, 32}};
const juce::Justification stageNameJustifications[4] = {juce::Justification::left, juce::Justification::centred,
                                                        juce::Justification::centred, juce::Justification::right};
const int labelX[4] = {5, 61, 127, 183};
} // namespace

// BoundControl receives textColor before that member is constructed, so the base constructor may
// keep the reference but must not read the colour through it. The members then initialise in the
// header's order, whatever order is written here.
ADSR::ADSR(StateManager& manager, std::array<unsigned char, 4> stageIndices, TambColor::ACCENT_COLOR accent,
           bool hasInfiniteRelease)
    : BoundControl(
          textColor, [this] { return !active       ? TambColor::mid
                                     : isHovered() ? TambColor::hover
                                                   : TambColor::bright; },
          [this](juce::Colour c) { colorValue = ControlAnimation::colourText(c); }),
      stateManager(manager),
      accentColor(accent), colors{TambColor::accentOne, TambColor::accentTwo, TambColor::bright, TambColor::mid},
      textColor(TambColor::bright), handleColors{TambColor::bright, TambColor::bright, TambColor::bright},
      bindings{ParameterBinding(manager, stageIndices[0]), ParameterBinding(manager, stageIndices[1]),
               ParameterBinding(manager, stageIndices[2]), ParameterBinding(manager, stageIndices[3])},
      labels{ParameterLabel(hoverAnimation_.hoveredFlag(), manager, stageIndices[0]),
             ParameterLabel(hoverAnimation_.hoveredFlag(), manager, stageIndices[1]),
             ParameterLabel(hoverAnimation_.hoveredFlag(), manager, stageIndices[2]),
             ParameterLabel(hoverAnimation_.hoveredFlag(), manager, stageIndices[3])},
      infiniteRelease(hasInfiniteRelease), valueAnimation_(ControlAnimation::build(
                                               [this](float v)
                                               {
                                                   // Each frame covers the fraction v of the distance
                                                   // still left. With a display of 0.2 and a target of
                                                   // 0.8, v = 0.5 gives 0.5 and a next frame at v =
                                                   // 0.75 gives 0.725; v = 1 lands on the target. A
                                                   // target changed midway is simply followed.
                                                   for (size_t i = 0; i < 4; ++i)
                                                       displays[i] += (targets[i] - displays[i]) * v;
                                                   syncInfiniteRelease();
                                                   repaint();
                                               },
                                               [this]
                                               {
                                                   // Cleared first, so the check below reads the
                                                   // release parameter itself, not the last eased copy.
                                                   animating = false;
                                                   syncInfiniteRelease();
                                               })),
      handleAnimation_(ControlAnimation::build(
          [this](float v)
          {
              const auto base = active ? TambColor::bright : TambColor::mid;
              const auto highlight = active ? TambColor::hover : TambColor::mid;
              const int hoveredHandle = hoveredStage < 0 ? -1 : EnvelopeShape::handleOfStage(hoveredStage);
              for (int h = 0; h < 3; ++h)
              {
                  auto& c = handleColors[static_cast<size_t>(h)];
                  c = c.interpolatedWith(h == hoveredHandle ? highlight : base, v);
              }
              repaint();
          })),
      // Eased from where the shape stood when the change began, so it takes the whole 250 ms.
      infAnimation_(ControlAnimation::buildWith(
          juce::Easings::createEaseInOut(), 250.0,
          [this](float v)
          {
              const float target = infiniteShown ? 1.0f : 0.0f;
              infinitePhase = juce::jlimit(0.0f, 1.0f, infiniteStartPhase + (target - infiniteStartPhase) * v);
              repaint();
          }))
{
    updater.addAnimator(valueAnimation_);
    updater.addAnimator(infAnimation_);
    updater.addAnimator(handleAnimation_);
    readTargets();
    updateStageZones();
    setSize(designWidth, designHeight);

    labels[EnvelopeShape::ATTACK].setJustification(juce::Justification::left);
    labels[EnvelopeShape::RELEASE].setJustification(juce::Justification::right);
    for (int stage = 0; stage < 4; ++stage)
    {
        auto& label = labels[static_cast<size_t>(stage)];
        displays[static_cast<size_t>(stage)] = getNormalizedValue(stage);
        label.setColorValue(colorValue);
        label.setMaxLength(4);
        // Stores the shape as it stands before the entry applies; the next callback reads the new
        // values as targets, and the glide covers the gap.
        label.onBeforeValueEntered = [this]
        {
            for (int i = 0; i < 4; ++i)
                displays[static_cast<size_t>(i)] = getNormalizedValue(i);
        };
        label.onValueEntered = [this]
        {
            for (int i = 0; i < 4; ++i)
                targets[static_cast<size_t>(i)] = getNormalizedValue(i);
            if (!animating)
                startValueAnimation();
        };
        label.onEditStart = [this, stage]
        {
            showStageLabel(stage);
            repaint();
            stopTimer();
        };
        label.onEditEnd = [this]
        {
            // With the button down the timer stays off, or the values would vanish during the
            // drag; released() starts it.
            if (!isHeld())
                startTimer(labelHideDelayMs);
        };
        label.refreshText();
        addAndMakeVisible(label);
    }

    // The shape opens as it stands; only later changes animate.
    infiniteShown = infiniteRelease && getDrawnValue(EnvelopeShape::RELEASE) > infiniteReleaseThreshold;
    infinitePhase = infiniteShown ? 1.0f : 0.0f;

    stateManager.addListener(this);
}

ADSR::~ADSR()
{
    // The updater is a base class member and outlives the members these callbacks use, so the
    // animators must leave it here.
    for (auto* animator : {&valueAnimation_, &infAnimation_, &handleAnimation_})
        updater.removeAnimator(*animator);
    stateManager.removeListener(this);
}

float ADSR::getNormalizedValue(int stage) const
{
    return bindings[static_cast<size_t>(stage)].normalized();
}

float ADSR::getDrawnValue(int stage) const
{
    return animating ? displays[static_cast<size_t>(stage)] : getNormalizedValue(stage);
}

juce::Colour ADSR::getFillColor() const
{
    return colors[std::min<size_t>(accentColor, colors.size() - 1)];
}

void ADSR::readTargets()
{
    for (size_t i = 0; i < 4; ++i)
        targets[i] = bindings[i].plain() * 0.01f;
}

// Works from targets, so they must be current: callers run readTargets() first. The zones then
// stay put through a drag until returnPoint() renews them.
void ADSR::updateStageZones()
{
    zones = EnvelopeShape::computeZones(targets[EnvelopeShape::ATTACK], targets[EnvelopeShape::DECAY],
                                        targets[EnvelopeShape::RELEASE]);
}

void ADSR::setPosition(int x, int y)
{
    setBounds(x, y, designWidth, designHeight);
    for (size_t i = 0; i < 4; ++i)
        labels[i].setBounds(labelX[i], 65, 68, 32);
}

void ADSR::refreshColors()
{
    const auto c = active ? TambColor::bright : TambColor::mid;
    textColor = c;
    handleColors.fill(c);
    // Written directly, since the fade's callback, which otherwise updates colorValue, does not
    // run here. The fill table below holds copies of the theme colours and must be taken again.
    colorValue = ControlAnimation::colourText(c);
    colors = {TambColor::accentOne, TambColor::accentTwo, TambColor::bright, TambColor::mid};
}

// Leaves targets and displays alone: outside a glide the shape is drawn straight from the
// parameters, so a repaint is enough for automation to show.
void ADSR::parameterChanged(const juce::String& parameterID)
{
    for (size_t i = 0; i < 4; ++i)
    {
        if (parameterID == bindings[i].spec().name)
        {
            repaint();
            labels[i].refreshText();
            if (i == EnvelopeShape::RELEASE)
                syncInfiniteRelease();
        }
    }
}

void ADSR::syncInfiniteRelease()
{
    if (!infiniteRelease)
        return;
    const bool infinite = getDrawnValue(EnvelopeShape::RELEASE) > infiniteReleaseThreshold;
    if (infinite == infiniteShown)
        return;
    infiniteShown = infinite;
    infiniteStartPhase = infinitePhase;
    infAnimation_.start();
}

void ADSR::updateHoveredStage(int x)
{
    const int stage = EnvelopeShape::stageAt(zones, x, hoveredStage);
    if (stage != hoveredStage)
    {
        hoveredStage = stage;
        handleAnimation_.start();
    }
}

void ADSR::mouseMove(const juce::MouseEvent& e)
{
    updateHoveredStage(e.getPosition().x);
}

void ADSR::hoverChanged()
{
    if (!isHovered() && hoveredStage >= 0)
    {
        hoveredStage = EnvelopeShape::NO_STAGE;
        handleAnimation_.start();
    }
}

void ADSR::showStageLabel(int stage)
{
    labelShown[static_cast<size_t>(stage)] = true;
    labels[static_cast<size_t>(stage)].getEditor().setVisible(true);
}

void ADSR::pressed(const juce::MouseEvent& e)
{
    // Zones from the values as they are now: automation may have moved them since the last release.
    readTargets();
    updateStageZones();
    // A timer left from the last release would hide the values in mid-drag.
    stopTimer();

    // The stage under the press itself, with the zones just computed: the last pointer movement
    // may be stale or missing.
    updateHoveredStage(e.getPosition().x);
    if (hoveredStage < 0)
    {
        grabbedStage = EnvelopeShape::NO_STAGE;
        return;
    }

    // A press abandons any text entry, so a typed value cannot land on top of the drag later.
    for (auto& label : labels)
        label.endEdit();
    grabbedStage = hoveredStage;

    if (isKnee(grabbedStage))
    {
        for (int stage : {EnvelopeShape::DECAY, EnvelopeShape::SUSTAIN})
        {
            showStageLabel(stage);
            targets[static_cast<size_t>(stage)] = getNormalizedValue(stage);
        }
        binding(EnvelopeShape::DECAY).beginGesture();
        binding(EnvelopeShape::SUSTAIN).beginGesture();
    }
    else
    {
        showStageLabel(grabbedStage);
        targets[static_cast<size_t>(grabbedStage)] = getNormalizedValue(grabbedStage);
        binding(grabbedStage).beginGesture();
    }
}

// Keeps the running value in targets rather than reading it back, so tiny Shift steps add up even
// if the parameter rounds. The clamp drops overshoot: pushed 50 pixels past 1.0, a stage falls to
// 0.95 as soon as the pointer comes back 10 pixels.
void ADSR::setStage(int stage, float normalized)
{
    const auto i = static_cast<size_t>(stage);
    targets[i] = juce::jlimit(0.0f, 1.0f, normalized);
    bindings[i].setNormalized(targets[i]);
    displays[i] = targets[i];
    labels[i].refreshText();
}

void ADSR::dragged(const juce::MouseEvent& e, juce::Point<int> delta)
{
    if (grabbedStage < 0)
        return;
    // A glide still running is told to finish, or it would ease against the pointer. setStage()
    // also writes displays because the shape is drawn from them until the completion callback
    // clears animating.
    if (animating)
        valueAnimation_.complete();

    const float s = e.mods.isShiftDown() ? fineDragSensitivity : dragSensitivity;
    const float dx = static_cast<float>(delta.x) * s;
    const float dy = static_cast<float>(delta.y) * s;

    if (isKnee(grabbedStage))
    {
        // Decay across and sustain up, both in the same event.
        setStage(EnvelopeShape::DECAY, targets[EnvelopeShape::DECAY] + dx);
        // Screen y grows downward, so the sign turns: 20 pixels up make dy -0.1 and raise sustain
        // by 0.1.
        setStage(EnvelopeShape::SUSTAIN, targets[EnvelopeShape::SUSTAIN] - dy);
    }
    else
    {
        setStage(grabbedStage, targets[static_cast<size_t>(grabbedStage)] + dx);
    }
    syncInfiniteRelease();
}

// Relies on zones and targets being current. The knee's height runs over 52 pixels, from y = 2 at
// full sustain to y = 54 at none; sustain 0.25 gives 0.75 * 52 + 2 = 41.
juce::Point<float> ADSR::pointerReturnPosition(int stage, float localY) const
{
    if (isKnee(stage))
        return {zones.end[EnvelopeShape::DECAY], (1.0f - targets[EnvelopeShape::SUSTAIN]) * 52.0f + 2.0f};
    return {zones.end[static_cast<size_t>(stage)], localY};
}

juce::Point<float> ADSR::returnPoint(const juce::MouseEvent&, juce::Point<float> pointer)
{
    // The zones still date from the press; without this the pointer would reappear where the
    // handle was before the drag.
    readTargets();
    updateStageZones();
    // Onto the grabbed handle; after a press beside the handles, where the pointer stands.
    return grabbedStage < 0 ? pointer : pointerReturnPosition(grabbedStage, pointer.y);
}

void ADSR::released()
{
    startTimer(labelHideDelayMs);
    // Covers all four bindings, so the knee's two gestures need no case of their own. grabbedStage
    // stays set, because a double click is handled after the release and needs it.
    for (auto& b : bindings)
        b.endGesture();
}

void ADSR::mouseDoubleClick(const juce::MouseEvent&)
{
    if (grabbedStage < 0)
        return;

    // The glide starts from the shape as drawn now: every stage, not only the reset ones, or a
    // stage moved by automation since the last glide would jump back to its old place.
    for (int stage = 0; stage < 4; ++stage)
    {
        displays[static_cast<size_t>(stage)] = getNormalizedValue(stage);
        targets[static_cast<size_t>(stage)] = displays[static_cast<size_t>(stage)];
    }
    const auto reset = [this](int stage)
    {
        // The display keeps the value before the reset and the target takes the one after it; the
        // glide covers that gap.
        binding(stage).reset();
        targets[static_cast<size_t>(stage)] = getNormalizedValue(stage);
        labels[static_cast<size_t>(stage)].refreshText();
    };
    if (isKnee(grabbedStage))
    {
        reset(EnvelopeShape::DECAY);
        reset(EnvelopeShape::SUSTAIN);
    }
    else
    {
        reset(grabbedStage);
    }
    if (!animating)
        startValueAnimation();
}

bool ADSR::isTyping() const
{
    return std::any_of(labels.begin(), labels.end(), [](const ParameterLabel& l) { return l.isTyping(); });
}

// Raising animating switches drawing to displays, so callers must fill them first or the shape
// would jump.
void ADSR::startValueAnimation()
{
    animating = true;
    valueAnimation_.start();
}

void ADSR::timerCallback()
{
    // A JUCE timer repeats until stopped, and this one should fire once. If an entry is open, the
    // end of the edit starts it again.
    stopTimer();
    // Hiding an entry would take its focus and apply what is typed so far.
    if (isTyping())
        return;
    labelShown.fill(false);
    for (auto& label : labels)
        label.getEditor().setVisible(false);
    repaint();
}

void ADSR::paint(juce::Graphics& g)
{
    const float a = getDrawnValue(EnvelopeShape::ATTACK);
    const float d = getDrawnValue(EnvelopeShape::DECAY);
    const float s = getDrawnValue(EnvelopeShape::SUSTAIN);
    const float r = getDrawnValue(EnvelopeShape::RELEASE);

    g.setColour(getFillColor());
    g.fillPath(EnvelopeShape::createFill(a, d, s, r, infinitePhase));

    const auto corners = EnvelopeShape::handleCorners(EnvelopeShape::computePoints(a, d, s, r, infinitePhase));
    for (size_t h = 0; h < corners.size(); ++h)
    {
        // A 12-pixel dark square under an 8-pixel handle leaves a 2-pixel rim that sets it off
        // from the fill.
        g.setColour(TambColor::dark);
        g.fillRoundedRectangle(corners[h].x, corners[h].y, 12.0f, 12.0f, 3.0f);
        g.setColour(handleColors[h]);
        g.fillRoundedRectangle(corners[h].x + 2.0f, corners[h].y + 2.0f, 8.0f, 8.0f, 1.0f);
    }

    g.setColour(textColor);
    g.setFont(juce::Font(getInterfaceFont().withHeight(28.0f)));
    for (size_t i = 0; i < 4; ++i)
        if (!labelShown[i])
            g.drawText(stageNames[i], stageNameAreas[i], stageNameJustifications[i], true);
}
