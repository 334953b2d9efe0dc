#pragma once

#include "core/params/ParameterTable.h"
#include "state/ParameterListener.h"
#include "state/PresetFiles.h"
#include "state/RandomizeRule.h"
#include "state/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The one place where the processor, the presets and the controls read, set and observe the
// parameters. Host parameters live in the parameter tree (visible to the host); the two internal
// values (plugin version, interface scale) live in the properties tree plus an atomic copy.
//
// Threads: getParameterValue may run on the audio thread; parameterChanged on any thread;
// getState/loadState on the host's thread; everything else on the message thread.
class StateManager : public juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    explicit StateManager(juce::AudioProcessor& processor);
    ~StateManager() override;

    static std::unique_ptr<juce::AudioParameterFloat> createParameter(ParameterIndex index, const ParameterSpec& spec);

    // Plain (unnormalised) value. Lock-free and allocation-free: safe on the audio thread.
    float getParameterValue(ParameterIndex index) const noexcept;
    // Where getParameterValue reads the value (null for an index out of range), for a reader that takes every
    // value in every block.
    const std::atomic<float>* getValueSource(ParameterIndex index) const noexcept
    {
        return index < NUM_PARAMETERS ? valueSources[index] : nullptr;
    }
    void setParameterValue(ParameterIndex index, float value);
    void setParameterValueNormalized(ParameterIndex index, float normalized);
    // Counted: the host's gesture opens with the first begin and ends with the matching last end;
    // an end without an open gesture does nothing.
    void beginParameterGesture(ParameterIndex index);
    void endParameterGesture(ParameterIndex index);
    void resetParameter(ParameterIndex index);
    juce::RangedAudioParameter* getParameter(ParameterIndex index) const;
    juce::String getParameterText(ParameterIndex index, int maximumStringLength) const;
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return *apvts; }

    // Listeners are called on the message thread, after the change that caused the call has
    // returned; several changes of one parameter in between may arrive as one call. The timer
    // that delivers them runs only while a listener is registered (and for one last round after
    // the last one leaves): an instance without an editor never wakes the message thread, and
    // changes made while nobody listens are told to nobody.
    void addListener(ParameterListener* listener);
    void removeListener(ParameterListener* listener);
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    bool isNotificationTimerRunning() const noexcept { return isTimerRunning(); }
    // True while a change waits for the timer to tell the listeners.
    bool hasUndeliveredChanges() const noexcept;

    // The STATE document. Loading takes only what is present and sound in the document; the rest
    // keeps its current value. Returns false (changing nothing) for a null or foreign document.
    juce::ValueTree getState() const;
    bool loadState(const juce::XmlElement* document, bool keepUiScale);

    bool savePreset(const juce::String& name);
    juce::Array<juce::File> getPresetFiles() const;
    bool loadPresetFile(const juce::File& file);
    juce::File getPresetsFolder() const { return presetsFolder; }
    juce::File getUserPresetsFolder() const { return presetsFolder.getChildFile(PresetFiles::userFolderName); }
    // The name, followed by "*" while the sound differs from the saved or loaded preset.
    juce::String getPresetName() const;
    void setPresetName(const juce::String& name);
    bool isPresetModified() const;
    void initPreset();

    void randomizeParameter(const RandomizeRule& rule);
    juce::Random& getRandom() noexcept { return random; }

    static constexpr int notificationIntervalMs = 10;

private:
    void createParameters(juce::AudioProcessor& processor);
    void createPresetTree();
    void setInternalValue(ParameterIndex index, float value);
    void markPresetModified(ParameterIndex index);
    void timerCallback() override;
    // False when a listener ended this instance during the delivery.
    bool deliverPendingChanges();

    const juce::File presetsFolder;
    const juce::String defaultPresetName{"new sound"};

    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;

    // Guards properties and preset, which the host's thread reads and writes in getState/loadState.
    juce::CriticalSection treeLock;
    juce::ValueTree properties;
    juce::ValueTree preset;

    // Resolved once, so the audio thread never searches by name: host entries point into the
    // parameter tree, internal entries into internalValues.
    std::array<std::atomic<float>, NUM_PARAMETERS> internalValues{};
    std::array<std::atomic<float>*, NUM_PARAMETERS> valueSources{};
    std::array<juce::RangedAudioParameter*, NUM_PARAMETERS> hostParameters{};
    // Gestures open per parameter, counted across the controls that asked (message thread).
    std::array<int, NUM_PARAMETERS> openGestures{};

    juce::Random random;

    // Change notification without allocation or locks on the changing thread: each parameter
    // carries the sequence number of its first undelivered change (0 = nothing pending); the
    // message thread collects them in sequence order.
    std::atomic<juce::uint64> changeSequence{0};
    std::array<std::atomic<juce::uint64>, NUM_PARAMETERS> pendingChange{};

    std::vector<ParameterListener*> listeners;
    // Expires with this object, so a delivery can tell that a listener ended the instance.
    const std::shared_ptr<int> lifetimeToken = std::make_shared<int>(0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StateManager)
};
