#pragma once

#include "core/engine/EngineTypes.h"
#include "core/engine/SynthEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class StateManager;

class PluginProcessor : public juce::AudioProcessor
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    SynthEngine engine;
    // The smoothing runs in the engine, which also hands its values to the voices.
    double (&smoothedCurrent)[NUM_PARAMETERS] = engine.smoothing.current;
    float (&smoothedTarget)[NUM_PARAMETERS] = engine.smoothing.target;
    std::atomic<bool> versionShown{false};
    std::unique_ptr<StateManager> stateManager;

    // Unwraps the host's state blob; a blob whose stored length does not fit the data or passes
    // a preset file's size, or whose text does not parse, gives nullptr.
    static std::unique_ptr<juce::XmlElement> readStateBlob(const void* data, int sizeInBytes);

private:
    // Where readParameters reads, and what it made of the values it read last (a value that did not change
    // gives the same engine value again).
    const std::atomic<float>* parameterSources[NUM_PARAMETERS] = {};
    float lastRawValues[NUM_PARAMETERS] = {};
    float lastEngineValues[NUM_PARAMETERS] = {};
    bool haveLastValues = false;

    void readParameters();
    void renderSamples(juce::AudioBuffer<float>& buffer, int numSamples, int startSample);
    void loadThemeSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessor)
};
