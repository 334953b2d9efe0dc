/*
 * Builds the FM panel from its controls at fixed places and keeps the filter section's look in
 * step with the filter's on/off parameter. The constructor creates the controls and then sets that
 * look at once; later changes arrive through parameterChanged, which flips the same active flags
 * but lets the controls fade. A theme change comes in separately through refreshColors. The panel
 * owns the controls, while the state manager is only referenced and has to outlive it.
 */
#include "ui/ViewFM.h"

#include "core/params/ThemeColours.h"

namespace
{
// A position in the parameter list, used both to read the value and to find the name that
// notifications are compared with. It has to follow any reordering of that list.
constexpr ParameterIndex filterStateIndex = 30;
} // namespace

ViewFM::ViewFM(StateManager& manager) : stateManager(manager)
{
    // Before any control, so the panel hears of a change before the controls do.
    stateManager.addListener(this);
    // The positions below are absolute within this area. They form three rows 112 apart, with the
    // modulator at y = 52, the carrier at 164 and the filter at 276, so a control moved in one row
    // usually has partners in the others.
    setBounds(0, 0, 800, 600);

    modScope = std::make_unique<SineScope>(stateManager, 1);
    modScope->setPosition(178, 52, 144);
    addAndMakeVisible(*modScope);

    carScope = std::make_unique<SineScope>(stateManager, 0);
    carScope->setPosition(96, 164, 390);
    addAndMakeVisible(*carScope);

    // The last argument is 0 for the modulator and 1 for the carrier, the reverse of the numbers
    // the two scopes take above.
    modSidebar = std::make_unique<OpSidebar>(stateManager, TambColor::ACCENT_TWO, 0);
    modSidebar->setPosition(52, 52);
    addAndMakeVisible(*modSidebar);

    carSidebar = std::make_unique<OpSidebar>(stateManager, TambColor::BRIGHT, 1);
    carSidebar->setPosition(52, 164);
    addAndMakeVisible(*carSidebar);

    // MOD_FINE goes to this control and to the one below, so both depend on the same parameter.
    modRatio = std::make_unique<Ratio>(stateManager, ParamIndex::MOD_COARSE, ParamIndex::MOD_FINE);
    modRatio->setBounds(87, 52, 76, 59);
    addAndMakeVisible(*modRatio);

    modRatioFine = std::make_unique<RatioFine>(stateManager, ParamIndex::MOD_FINE);
    modRatioFine->setBounds(87, 122, 76, 20);
    addAndMakeVisible(*modRatioFine);

    modLevel = std::make_unique<ModLevel>(stateManager, ParamIndex::MOD_LEVEL);
    modLevel->setPosition(337, 52);
    addAndMakeVisible(*modLevel);

    modFeedback = std::make_unique<Feedback>(stateManager, ParamIndex::MOD_FBK);
    modFeedback->setPosition(419, 52);
    addAndMakeVisible(*modFeedback);

    // The phase control starts 24 to the right of its button, the same number the button is given:
    // 177 + 24 = 201 here and 95 + 24 = 119 for the carrier. Change the three numbers together.
    modSync = std::make_unique<OpSyncButton>(stateManager, ParamIndex::MOD_RESET, 24, 24);
    modSync->setPosition(177, 119);
    addAndMakeVisible(*modSync);

    modPhase = std::make_unique<OpPhase>(stateManager, ParamIndex::MOD_OFFSET, TambColor::ACCENT_TWO);
    modPhase->setPosition(201, 119);
    addAndMakeVisible(*modPhase);

    carSync = std::make_unique<OpSyncButton>(stateManager, ParamIndex::CAR_RESET, 24, 24);
    carSync->setPosition(95, 231);
    addAndMakeVisible(*carSync);

    carPhase = std::make_unique<OpPhase>(stateManager, ParamIndex::CAR_OFFSET, TambColor::BRIGHT);
    carPhase->setPosition(119, 231);
    addAndMakeVisible(*carPhase);

    // Neither of the two methods that switch the filter section's look touches this button; from
    // the panel it only gets theme colours.
    filterBypass = std::make_unique<SvfBypass>(stateManager, ParamIndex::SVF_ACTIVE, 26, 19);
    filterBypass->setPosition(52, 276);
    addAndMakeVisible(*filterBypass);

    filterKeytrack = std::make_unique<SvfKeytrack>(stateManager, ParamIndex::SVF_KEYTRACK, 26, 18);
    filterKeytrack->setPosition(52, 316);
    addAndMakeVisible(*filterKeytrack);

    filterPlot = std::make_unique<SvfPlot>(stateManager);
    filterPlot->setPosition(87, 276);
    addAndMakeVisible(*filterPlot);

    filterForm = std::make_unique<SvfForm>(stateManager, ParamIndex::SVF_MIX);
    filterForm->setPosition(337, 276);
    addAndMakeVisible(*filterForm);

    filterEnvDepth = std::make_unique<EnvDepth>(stateManager, ParamIndex::ENV_SVF_DEPTH);
    filterEnvDepth->setPosition(419, 276);
    addAndMakeVisible(*filterEnvDepth);

    // The indexes go in attack, decay, sustain, release order; the control tells its four stages
    // apart by position.
    modEnvelope = std::make_unique<ADSR>(stateManager,
                                         std::array<unsigned char, 4>{ParamIndex::ATK_MOD, ParamIndex::DEC_MOD,
                                                                      ParamIndex::SUS_MOD, ParamIndex::REL_MOD},
                                         TambColor::ACCENT_TWO, true);
    modEnvelope->setPosition(501, 52);
    addAndMakeVisible(*modEnvelope);

    carEnvelope = std::make_unique<ADSR>(stateManager,
                                         std::array<unsigned char, 4>{ParamIndex::ATK_CAR, ParamIndex::DEC_CAR,
                                                                      ParamIndex::SUS_CAR, ParamIndex::REL_CAR},
                                         TambColor::BRIGHT, false);
    carEnvelope->setPosition(501, 164);
    addAndMakeVisible(*carEnvelope);

    filterEnvelope = std::make_unique<ADSR>(stateManager,
                                            std::array<unsigned char, 4>{ParamIndex::ATK_SVF, ParamIndex::DEC_SVF,
                                                                         ParamIndex::SUS_SVF, ParamIndex::REL_SVF},
                                            TambColor::MID, false);
    filterEnvelope->setPosition(501, 276);
    addAndMakeVisible(*filterEnvelope);

    // Has to come after the filter controls exist, because it dereferences five of them.
    applyInitialFilterLook();
}

ViewFM::~ViewFM()
{
    // Before any control goes: a notification must never reach a half-destroyed panel.
    stateManager.removeListener(this);
}

void ViewFM::applyInitialFilterLook()
{
    // At once, without a fade; the value labels keep their colour until the control's next fade.
    const bool on = isFilterOn(stateManager.getParameterValue(filterStateIndex));
    // A copy of the theme colour as it is now; a later theme reaches these controls through
    // refreshColors.
    const auto main = on ? TambColor::bright : TambColor::mid;

    filterEnvelope->active = on;
    filterEnvelope->textColor = main;
    filterEnvelope->repaint();

    filterEnvDepth->active = on;
    filterEnvDepth->setMainColor(main);
    filterEnvDepth->repaint();

    filterForm->active = on;
    filterForm->setMainColor(main);
    filterForm->repaint();

    filterPlot->active = on;
    filterPlot->color = main;
    filterPlot->repaint();

    // Bright only when both the filter and key tracking are on.
    filterKeytrack->active = on;
    filterKeytrack->refreshColors();
    filterKeytrack->repaint();
}

// Only the name is passed in, so the value is read back from the state manager. The method starts
// animators and repaints components, so it has to run on the message thread.
void ViewFM::parameterChanged(const juce::String& parameterID)
{
    if (parameterID != PARAMETER_SPECS[filterStateIndex].name)
        return;
    // Every notification restarts the fades, also one that did not cross the threshold.
    const bool on = isFilterOn(stateManager.getParameterValue(filterStateIndex));

    // Unlike the initial look, no colour is handed over here: the flag is all this method tells a
    // control about on or off, so it is set before the fade starts.
    filterEnvelope->active = on;
    filterEnvelope->hoverAnimation_.start();
    filterEnvelope->handleAnimation_.start();
    filterEnvelope->repaint();

    filterEnvDepth->active = on;
    filterEnvDepth->startColorFade();
    filterEnvDepth->repaint();

    filterForm->active = on;
    filterForm->startColorFade();
    filterForm->repaint();

    filterPlot->active = on;
    filterPlot->hoverAnimation_.start();
    filterPlot->repaint();

    filterKeytrack->active = on;
    filterKeytrack->startColorAnimation();
    filterKeytrack->repaint();
}

// Controls that store a theme colour hold a copy that does not follow the theme by itself, so a
// new control of that kind needs a line here as well as in the constructor. The two ratio controls
// have their colour member set directly to Bright.
void ViewFM::refreshColors()
{
    modSidebar->refreshColors();
    carSidebar->refreshColors();
    modLevel->refreshColors();
    modFeedback->refreshColors();
    modPhase->refreshColors();
    carPhase->refreshColors();
    modSync->refreshColors();
    carSync->refreshColors();
    modRatioFine->color = TambColor::bright;
    filterForm->refreshColors();
    filterPlot->refreshColors(); // its colour and the text its value labels follow
    filterBypass->refreshColors();
    filterKeytrack->refreshColors();
    filterEnvDepth->refreshColors();
    modEnvelope->refreshColors();
    carEnvelope->refreshColors();
    filterEnvelope->refreshColors();
    modRatio->color = TambColor::bright;
}
