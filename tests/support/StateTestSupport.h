#pragma once

#include "state/StateManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// The smallest processor a StateManager can live on, so these tests see only the state code.
class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor() : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)) {}

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// A processor with its state manager; the manager can be destroyed early, as the real
// processor's destructor does first.
struct StateRig
{
    StateRig() { live().push_back(this); }
    ~StateRig() { live().erase(std::find(live().begin(), live().end(), this)); }

    BareProcessor processor;
    std::unique_ptr<StateManager> state = std::make_unique<StateManager>(processor);

    StateManager& operator*() { return *state; }
    StateManager* operator->() { return state.get(); }

    static std::vector<StateRig*>& live()
    {
        static std::vector<StateRig*> rigs;
        return rigs;
    }
    static bool anyUndelivered()
    {
        return std::any_of(live().begin(), live().end(),
                           [](const StateRig* r) { return r->state != nullptr && r->state->hasUndeliveredChanges(); });
    }
};

inline int indexOfName(const juce::String& name)
{
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (PARAMETER_SPECS[i].name == name)
            return i;
    return -1;
}

// Records every delivery with the value the listener reads back at that moment.
class RecordingListener : public ParameterListener
{
public:
    explicit RecordingListener(StateManager& s) : state(s) {}

    void parameterChanged(const juce::String& name) override
    {
        const int index = indexOfName(name);
        calls.emplace_back(name, index >= 0 ? state.getParameterValue(static_cast<ParameterIndex>(index)) : -1.0f);
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> result;
        for (const auto& call : calls)
            result.push_back(call.first);
        return result;
    }

    StateManager& state;
    std::vector<std::pair<juce::String, float>> calls;
};

// Gives the notification timer time to run.
inline void deliverNotifications()
{
    pumpMessages(5 * StateManager::notificationIntervalMs + 20);
    // On a loaded machine the timer may be late: wait for it, within reason.
    for (int waited = 0; waited < 2000 && StateRig::anyUndelivered(); waited += 10)
        pumpMessages(10);
}

inline void setAllHostParametersTo(StateManager& state, float normalized)
{
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (PARAMETER_SPECS[i].isHostParameter)
            state.setParameterValueNormalized(static_cast<ParameterIndex>(i), normalized);
}

// A preset name of two- and three-byte characters, so that a cut must fall between characters.
inline juce::String longPresetName(int characters)
{
    const auto pair = juce::String::fromUTF8("\xc3\xa9\xe4\xb8\xad");
    auto name = juce::String::repeatedString(pair, characters / 2);
    return characters % 2 == 0 ? name : name + pair.substring(0, 1);
}

// A name read from outside is kept up to its longest start that a preset file can have as its name.
inline void expectNameCutForAPresetFile(const juce::String& stored, const juce::String& given)
{
    if (PresetFiles::isValidName(given))
    {
        EXPECT_EQ(stored, given);
        return;
    }
    EXPECT_TRUE(given.startsWith(stored)) << stored.substring(0, 40);
    EXPECT_TRUE(PresetFiles::isValidName(stored)) << stored.substring(0, 40);
    EXPECT_FALSE(PresetFiles::isValidName(given.substring(0, stored.length() + 1))) << "cut shorter than it must be";
}
