#pragma once

#include "state/StateManager.h"
#include "ui/controls/ADSR.h"
#include "ui/controls/Dials.h"
#include "ui/controls/MiniDials.h"
#include "ui/controls/OpSidebar.h"
#include "ui/controls/Ratio.h"
#include "ui/controls/RatioFine.h"
#include "ui/controls/SineScope.h"
#include "ui/controls/SvfPlot.h"
#include "ui/controls/ToggleButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The synth panel: builds, places and owns the controls of the two operators, the filter and the
// three envelopes. It paints nothing; it keeps the filter section's look in step with the filter
// switch and passes theme changes on to its controls.
class ViewFM : public juce::Component, public ParameterListener
{
public:
    explicit ViewFM(StateManager& stateManager);
    ~ViewFM() override;

    void parameterChanged(const juce::String& parameterID) override;
    // After the theme colours changed; the editor repaints afterwards.
    void refreshColors();

    // The filter counts as on from half way up.
    static bool isFilterOn(float filterStateValue) { return filterStateValue >= 0.5f; }

private:
    void applyInitialFilterLook();

    StateManager& stateManager;

public:
    // Public so the editor's tests and screenshots can reach the controls; owned here.
    std::unique_ptr<SineScope> modScope;
    std::unique_ptr<SineScope> carScope;
    std::unique_ptr<ModLevel> modLevel;
    std::unique_ptr<Feedback> modFeedback;
    std::unique_ptr<ADSR> modEnvelope;
    std::unique_ptr<ADSR> carEnvelope;
    std::unique_ptr<ADSR> filterEnvelope;
    std::unique_ptr<OpSidebar> modSidebar;
    std::unique_ptr<OpSidebar> carSidebar;
    std::unique_ptr<OpSyncButton> modSync;
    std::unique_ptr<OpSyncButton> carSync;
    std::unique_ptr<OpPhase> modPhase;
    std::unique_ptr<OpPhase> carPhase;
    std::unique_ptr<Ratio> modRatio;
    std::unique_ptr<RatioFine> modRatioFine;
    std::unique_ptr<SvfBypass> filterBypass;
    std::unique_ptr<SvfKeytrack> filterKeytrack;
    std::unique_ptr<SvfPlot> filterPlot;
    std::unique_ptr<SvfForm> filterForm;
    std::unique_ptr<EnvDepth> filterEnvDepth;

private:
    JUCE_DECLARE_NON_COPYABLE(ViewFM)
};
