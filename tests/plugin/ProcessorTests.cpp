/*
 * Checks the processor as a host sees it: fixed answers, parameter values reaching the engine,
 * note timing, odd buffers and sample rates, allocations, and saving and restoring state. The
 * fixture gives each test a new processor, and its helpers set parameters, build a note and render
 * a block. Many expectations are exact float comparisons, so tests often write the smoothed volume
 * directly instead of waiting for its ramp. Notes sound 64 samples after their position, the same
 * figure the processor reports as latency once prepared. The state tests build on the same fixture
 * and compare the whole state as XML text before and after a load.
 */
#include "core/params/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HostileXml.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
class ProcessorTest : public ::testing::Test
{
protected:
    // Declared before the processor, so the folder exists when the processor is constructed and
    // outlives it on destruction.
    TemporaryUserFolder folder;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    juce::RangedAudioParameter* hostParameter(int index)
    {
        return processor->stateManager->getParameter(static_cast<ParameterIndex>(index));
    }

    // Takes the value in the parameter's own units, such as 75 for a volume in percent, and
    // converts it to the 0 to 1 range that hosts use.
    void setPlain(int index, float plain)
    {
        auto* p = hostParameter(index);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    // The MIDI buffer is taken by value because processBlock empties it; the caller's events stay
    // intact. The audio is cleared first, so a sample that processBlock leaves alone reads as 0.
    juce::AudioBuffer<float> render(int numSamples, juce::MidiBuffer midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> buffer(channels, numSamples);
        buffer.clear();
        processor->processBlock(buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer noteOnAt(int position, int note = 60, int velocity = 100)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), position);
        return midi;
    }

    // Returns -1 for a silent channel. The comparison is exact, so even the faintest sample counts
    // as the start of a note.
    static int firstNonZero(const juce::AudioBuffer<float>& buffer, int channel = 0)
    {
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            if (buffer.getSample(channel, s) != 0.0f)
                return s;
        return -1;
    }

    // Full volume from the first sample, and a carrier that starts at its peak so that the
    // first sample of a note is not the sine's zero crossing.
    void makeNotesAudibleAtOnce(PluginProcessor& p)
    {
        // Smoothing starts at 0 and would take thousands of samples to reach the default volume of
        // 0.5. Writing the target here skips that ramp.
        p.smoothedCurrent[ParamIndex::MAIN_VOLUME] = 0.5;
        auto* offset = p.stateManager->getParameter(ParamIndex::CAR_OFFSET);
        offset->setValueNotifyingHost(offset->convertTo0to1(2.0f));
    }

    juce::String stateText() { return processor->stateManager->getState().toXmlString(); }
};

TEST_F(ProcessorTest, GivesTheFixedAnswersAHostAsksFor)
{
    EXPECT_EQ(processor->getName(), "Kelto-Quon");
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_TRUE(processor->hasEditor());
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    // Selecting a program that does not exist must leave program 0 current.
    processor->setCurrentProgram(3);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getProgramName(0), "Default");
    EXPECT_EQ(processor->getLatencySamples(), 0);
    // The latency is reported only from here on: 0 before preparation, 64 after it.
    processor->prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor->getLatencySamples(), 64);
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getParameters().size(), 33);
    // Stepped parameters must tell hosts their step count.
    EXPECT_TRUE(hostParameter(ParamIndex::VOICE_COUNT)->isDiscrete());
    EXPECT_EQ(hostParameter(ParamIndex::VOICE_COUNT)->getNumSteps(), 16);
    EXPECT_EQ(hostParameter(ParamIndex::MOD_COARSE)->getNumSteps(), 33);
    EXPECT_FALSE(hostParameter(ParamIndex::CUTOFF)->isDiscrete());

    juce::AudioProcessor::BusesLayout layout;
    for (const auto& [set, supported] :
         {std::pair{juce::AudioChannelSet::mono(), true}, std::pair{juce::AudioChannelSet::stereo(), true},
          std::pair{juce::AudioChannelSet::create5point1(), false},
          std::pair{juce::AudioChannelSet::disabled(), false}})
    {
        layout.outputBuses = {set};
        EXPECT_EQ(processor->isBusesLayoutSupported(layout), supported) << set.getDescription();
    }
}

TEST_F(ProcessorTest, BlockValuesAreClampedNormalisedAndCopiedIntoEveryVoice)
{
    setPlain(ParamIndex::MAIN_VOLUME, 75.0f);
    setPlain(ParamIndex::PITCH_OFFSET, -96.0f);
    // One sample is enough, because parameter values are passed to the engine at block level.
    render(1);
    const auto& engine = processor->engine;
    EXPECT_EQ(engine.voiceCount, 8);
    EXPECT_EQ(engine.params.blockValues[ParamIndex::VOICE_COUNT], 8.0f);
    // The internal version value 0 lies below its range and reaches the engine as 1.
    EXPECT_EQ(engine.params.blockValues[ParamIndex::PLUGIN_VERSION], 1.0f);
    // Scaling depends on the parameter: 75 percent arrives as 0.75 and a pitch offset of -96 as 0,
    // while the voice count above arrives unscaled as 8.
    EXPECT_EQ(engine.params.blockValues[ParamIndex::MAIN_VOLUME], 0.75f);
    EXPECT_EQ(engine.params.blockValues[ParamIndex::PITCH_OFFSET], 0.0f);
    EXPECT_EQ(engine.params.blockValues[ParamIndex::MOD_COARSE], 1.0f / 32.0f);
    for (const auto& voice : engine.voices)
        for (int i = 0; i < NUM_PARAMETERS; ++i)
            ASSERT_EQ(voice.params.blockValues[i], engine.params.blockValues[i]) << i;
}

TEST_F(ProcessorTest, SmoothedValuesStartFromZeroAndSnapOnceWithinATenThousandth)
{
    render(1);
    // Main volume (target 0.5, coefficient 0.001) covers a thousandth of the way per sample.
    EXPECT_EQ(processor->engine.params.smoothedValues[ParamIndex::MAIN_VOLUME], static_cast<float>(0.5 * 0.001));
    // Voice 15 lies beyond the default count of 8, so this shows that voices not in use are kept
    // up to date as well.
    EXPECT_EQ(processor->engine.voices[15].params.smoothedValues[ParamIndex::MAIN_VOLUME],
              static_cast<float>(0.5 * 0.001));
    // Parameters that are not smoothed are never written per sample.
    EXPECT_EQ(processor->engine.params.smoothedValues[ParamIndex::GLIDE_TIME], 0.0f);

    // Just outside the threshold: one step lands inside it and snaps to the target exactly.
    processor->smoothedCurrent[ParamIndex::MAIN_VOLUME] = 0.5 - 1.0005e-4;
    render(1);
    EXPECT_EQ(processor->smoothedCurrent[ParamIndex::MAIN_VOLUME], 0.5);
    EXPECT_EQ(processor->engine.params.smoothedValues[ParamIndex::MAIN_VOLUME], 0.5f);

    // Within the threshold nothing moves, even though the target differs.
    processor->smoothedCurrent[ParamIndex::MAIN_VOLUME] = 0.5 - 0.5e-4;
    render(16);
    EXPECT_EQ(processor->smoothedCurrent[ParamIndex::MAIN_VOLUME], 0.5 - 0.5e-4);
}

TEST_F(ProcessorTest, NoteStartsSixtyFourSamplesAfterItsPositionInTheBlock)
{
    // The last position is the latest whose note still sounds in this block: 447 + 64 = 511, the
    // final sample.
    for (const int position : {0, 1, 100, 447})
    {
        SCOPED_TRACE(position);
        // Each position gets a new instance, so no voice or delayed sound from the previous round
        // can blur the first non-zero sample.
        processor = std::make_unique<PluginProcessor>();
        processor->prepareToPlay(48000.0, 512);
        makeNotesAudibleAtOnce(*processor);
        const auto buffer = render(512, noteOnAt(position));
        EXPECT_EQ(firstNonZero(buffer), position + 64);
    }
}

TEST_F(ProcessorTest, EventPositionsOutsideTheBlockAreClampedIntoIt)
{
    processor->prepareToPlay(48000.0, 64);
    makeNotesAudibleAtOnce(*processor);
    // A note-on placed far beyond the block's end is taken at its end.
    auto first = render(64, noteOnAt(100000));
    EXPECT_EQ(firstNonZero(first), -1);
    auto second = render(128);
    // Sample 64 here is 128 samples after the start of the first block. Less the delay of 64, the
    // event was taken at position 64, just past the first block's last sample.
    EXPECT_EQ(firstNonZero(second), 64);

    juce::MidiBuffer negative;
    negative.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(90)), -50);
    // Nothing is asserted about the sound; the block only has to complete with an event before its
    // start.
    render(64, negative);
}

TEST_F(ProcessorTest, OutputDoesNotDependOnTheBlockSize)
{
    // Notes at fixed absolute times, rendered in blocks of 1, 37 and 512 samples.
    const int total = 6000;
    // Two notes share time 10, so the order of simultaneous events matters too. The rest start and
    // end notes on two channels at times that fall differently within each block size.
    const std::pair<int, juce::MidiMessage> events[] = {
        {10, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))},
        {10, juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(80))},
        {700, juce::MidiMessage::noteOff(1, 60)},
        {1500, juce::MidiMessage::noteOn(2, 72, static_cast<juce::uint8>(127))},
        {4000, juce::MidiMessage::noteOff(1, 67)},
        {4001, juce::MidiMessage::noteOff(2, 72)},
    };

    // Every distortion unit in the process draws its own noise seed; give each run the same.
    uint32_t seeds[2][4] = {};
    bool haveSeeds = false;

    // Renders the whole piece with a new instance and returns left and right samples interleaved,
    // so that runs can be compared as flat arrays whatever their block size.
    auto renderAll = [&](int blockSize)
    {
        auto p = std::make_unique<PluginProcessor>();
        for (int unit = 0; unit < 2; ++unit)
            for (int word = 0; word < 4; ++word)
            {
                // The first run records the seeds its instance drew; each later run overwrites its
                // own with them.
                if (!haveSeeds)
                    seeds[unit][word] = p->engine.distortion[unit].noiseState[word];
                p->engine.distortion[unit].noiseState[word] = seeds[unit][word];
            }
        haveSeeds = true;
        p->prepareToPlay(48000.0, blockSize);
        auto* level = p->stateManager->getParameter(ParamIndex::MOD_LEVEL);
        level->setValueNotifyingHost(0.6f);
        p->stateManager->getParameter(ParamIndex::CHORUS_DEPTH)->setValueNotifyingHost(0.5f);
        p->stateManager->getParameter(ParamIndex::DIST_AMOUNT)->setValueNotifyingHost(0.3f);
        std::vector<float> out;
        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be shorter. With blocks of 512, eleven full ones cover 5632
            // samples and the twelfth has 368.
            const int n = std::min(blockSize, total - start);
            juce::MidiBuffer midi;
            // Turns absolute times into positions within the block. The event at 700 lands at 188
            // in the 512-sample block starting at 512, and at 34 in the 37-sample block starting
            // at 666.
            for (const auto& [time, message] : events)
                if (time >= start && time < start + n)
                    midi.addEvent(message, time - start);
            juce::AudioBuffer<float> buffer(2, n);
            p->processBlock(buffer, midi);
            for (int s = 0; s < n; ++s)
            {
                out.push_back(buffer.getSample(0, s));
                out.push_back(buffer.getSample(1, s));
            }
        }
        return out;
    };

    const auto reference = renderAll(512);
    // Guards against a hollow pass: silent runs would match at any block size.
    EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 0.001f);
    for (const int blockSize : {1, 37})
    {
        const auto other = renderAll(blockSize);
        ASSERT_EQ(other.size(), reference.size());
        EXPECT_EQ(std::memcmp(other.data(), reference.data(), reference.size() * sizeof(float)), 0)
            << "block size " << blockSize;
    }
}

TEST_F(ProcessorTest, AMonoBusCarriesTheRightHandSample)
{
    processor->prepareToPlay(48000.0, 512);
    setPlain(ParamIndex::CHORUS_DEPTH, 100.0f);
    processor->smoothedCurrent[ParamIndex::MAIN_VOLUME] = 0.5;
    auto stereoTwin = std::make_unique<PluginProcessor>();
    stereoTwin->prepareToPlay(48000.0, 512);
    // Normalised 1.0 is the same setting as the plain 100 given to the mono instance.
    stereoTwin->stateManager->getParameter(ParamIndex::CHORUS_DEPTH)->setValueNotifyingHost(1.0f);
    stereoTwin->smoothedCurrent[ParamIndex::MAIN_VOLUME] = 0.5;

    auto mono = render(2048, noteOnAt(0), 1);
    juce::AudioBuffer<float> stereo(2, 2048);
    auto midi = noteOnAt(0);
    stereoTwin->processBlock(stereo, midi);
    // Both instances get the same note, so the mono channel must equal channel 1 of the stereo
    // output sample by sample, not channel 0 or a mix of the two.
    for (int s = 0; s < 2048; ++s)
        ASSERT_EQ(mono.getSample(0, s), stereo.getSample(1, s)) << s;
}

TEST_F(ProcessorTest, SurvivesHostsThatSkipPreparationOrSendOddBuffers)
{
    // Processing before any preparation, then preparations with rates no engine can use.
    auto before = render(256, noteOnAt(0));
    for (int s = 0; s < 256; ++s)
        ASSERT_TRUE(std::isfinite(before.getSample(0, s)));
    // The last rate is a finite double but overflows a float, so a finiteness check on the double
    // alone would let it through. Each of these rates must fall back to 44100.
    for (const double rate : {0.0, -44100.0, std::nan(""), static_cast<double>(INFINITY), 1e300})
    {
        processor->prepareToPlay(rate, 512);
        EXPECT_EQ(processor->engine.sampleRate, 44100.0f) << rate;
    }
    auto after = render(256);
    for (int s = 0; s < 256; ++s)
        ASSERT_TRUE(std::isfinite(after.getSample(1, s)));

    // A buffer without channels renders nothing, and a zero-length block is fine.
    juce::AudioBuffer<float> empty(0, 128);
    auto midi = noteOnAt(5);
    processor->processBlock(empty, midi);
    render(0, noteOnAt(0));
}

TEST_F(ProcessorTest, MidiOtherThanNotesIsIgnoredAndNoMidiComesOut)
{
    processor->prepareToPlay(48000.0, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 1000), 1);
    midi.addEvent(juce::MidiMessage::programChange(1, 5), 2);
    // A note-on with velocity 0 is a note-off, so it must not start a voice either.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)), 3);
    juce::AudioBuffer<float> buffer(2, 512);
    processor->processBlock(buffer, midi);
    // The same buffer carries MIDI in and out, so whatever stayed in it would be sent on as the
    // plug-in's output.
    EXPECT_TRUE(midi.isEmpty());
    // The buffer was not cleared beforehand, so a magnitude of 0 also requires processBlock to
    // have written its silence.
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
    for (const auto& voice : processor->engine.voices)
        EXPECT_FALSE(voice.active);
}

TEST_F(ProcessorTest, ProcessingAndHostAutomationAllocateNothing)
{
    processor->prepareToPlay(96000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    render(512); // first block outside the count: nothing lazy may hide in it either way
    for (int block = 0; block < 50; ++block)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 40 + block % 40, static_cast<juce::uint8>(100)), block % 512);
        // From block 20 on, this releases the note started 20 blocks earlier: block 25 gives 40 +
        // 5 = 45, the note from block 5. Before that it names notes that have not been started.
        midi.addEvent(juce::MidiMessage::noteOff(1, 40 + (block + 20) % 40), (block * 7) % 512);
        // Counting begins after the MIDI buffer is filled, because adding events allocates memory
        // that is not the processor's doing.
        AllocationCounter::start();
        // Automation as a VST3 wrapper applies it on the audio thread, before the block.
        auto* cutoff = hostParameter(ParamIndex::CUTOFF);
        const float value = static_cast<float>(block % 10) / 10.0f;
        cutoff->setValue(value);
        cutoff->sendValueChangedMessageToListeners(value);
        processor->processBlock(buffer, midi);
        EXPECT_EQ(AllocationCounter::stop(), 0) << "block " << block;
    }
}

// From the top byte down, the packed word holds the note-on flag, velocity, channel counted from
// 0, and note. 0x0164003C is thus a note-on with velocity 100 (0x64) on channel 0 for note 60
// (0x3C).
TEST(NoteEvent, PacksNoteChannelVelocityAndTheNoteOnFlag)
{
    struct Case
    {
        juce::uint8 status, data1, data2;
        juce::uint32 packed;
    };
    // The third case clears the flag because its velocity is 0, and the fourth is a release that
    // keeps its velocity of 40 (0x28). The last two have data bytes with the top bit set, which is
    // masked off: 0xFF becomes 0x7F and 0x85 becomes 5.
    const Case cases[] = {
        {0x90, 60, 100, 0x0164003C}, {0x9F, 127, 127, 0x017F0F7F},   {0x90, 60, 0, 0x0000003C},
        {0x83, 64, 40, 0x00280340},  {0x80, 0xFF, 0xFF, 0x007F007F}, {0x95, 0x80 | 5, 1, 0x01010505},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteEvent::fromMidiBytes(c.status, c.data1, c.data2).packed(), c.packed)
            << std::hex << int(c.status) << " " << int(c.data1) << " " << int(c.data2);
}

class StateBlobTest : public ProcessorTest
{
protected:
    // Saves a second instance whose cutoff and voice count were moved off their defaults, so that
    // loading the blob into the fixture's processor makes a visible change.
    juce::MemoryBlock differentState()
    {
        auto other = std::make_unique<PluginProcessor>();
        other->stateManager->getParameter(ParamIndex::CUTOFF)->setValueNotifyingHost(0.25f);
        other->stateManager->getParameter(ParamIndex::VOICE_COUNT)->setValueNotifyingHost(0.0f);
        juce::MemoryBlock blob;
        other->getStateInformation(blob);
        return blob;
    }

    // Comparing the full XML text catches a partial load too, where only some values were taken
    // over before the data was refused.
    void expectIgnored(const void* data, int size, const char* what)
    {
        const auto before = stateText();
        processor->setStateInformation(data, size);
        EXPECT_EQ(stateText(), before) << what;
    }
};

TEST_F(StateBlobTest, AValidBlobRestoresAnotherInstancesState)
{
    const auto blob = differentState();
    processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    // The values are read back in plain units: normalised 0.25 is a cutoff of 25, and normalised 0
    // is the lowest voice count, 1.
    EXPECT_EQ(processor->stateManager->getParameterValue(ParamIndex::CUTOFF), 25.0f);
    EXPECT_EQ(processor->stateManager->getParameterValue(ParamIndex::VOICE_COUNT), 1.0f);
}

TEST_F(StateBlobTest, MalformedBlobsLeaveTheStateAsItWas)
{
    // A header and nothing else: the four magic characters, then a little-endian length of 4 with
    // no text behind it.
    const char eightBytes[8] = {'V', 'C', '2', '!', 4, 0, 0, 0};
    expectIgnored(nullptr, 0, "null");
    expectIgnored("", 0, "empty");
    expectIgnored(eightBytes, 8, "8 bytes");

    auto blob = differentState();
    auto* bytes = static_cast<juce::uint8*>(blob.getData());

    // Each variant is damaged in its own copy, so the original blob stays valid for the truncation
    // loop at the end.
    juce::MemoryBlock wrongMagic(blob);
    static_cast<juce::uint8*>(wrongMagic.getData())[0] ^= 0xFF;
    expectIgnored(wrongMagic.getData(), static_cast<int>(wrongMagic.getSize()), "wrong magic");

    juce::MemoryBlock tooLong(blob);
    const juce::uint32 storedLength = static_cast<juce::uint32>(blob.getSize());
    // The length field sits right after the four magic bytes. Storing the blob's total size there
    // claims 8 bytes more than follow the header.
    std::memcpy(static_cast<juce::uint8*>(tooLong.getData()) + 4, &storedLength, 4);
    expectIgnored(tooLong.getData(), static_cast<int>(tooLong.getSize()), "stored length beyond the data");

    juce::MemoryBlock wrongRoot;
    // This blob is well formed and parses, so it has to be refused for the name of its root
    // element.
    juce::XmlElement root("PRESET");
    root.setAttribute("PRESET_NAME", "x");
    juce::AudioProcessor::copyXmlToBinary(root, wrongRoot);
    expectIgnored(wrongRoot.getData(), static_cast<int>(wrongRoot.getSize()), "wrong root");

    // Deep nesting hidden behind quoted "/>": it once overflowed the parser's stack.
    for (const auto quote : {'"', '\''})
    {
        juce::MemoryBlock deep;
        juce::MemoryOutputStream out(deep, false);
        const auto text = deeplyNestedDocument(quote);
        const auto length = static_cast<juce::uint32>(text.getNumBytesAsUTF8() + 1);
        out.writeInt(0x21324356); // the binary XML wrapper's magic, little-endian
        out.writeInt(static_cast<int>(length));
        out.write(text.toRawUTF8(), length);
        // Flushing trims the memory block to the bytes written; until then its size may include
        // spare room.
        out.flush();
        expectIgnored(deep.getData(), static_cast<int>(deep.getSize()), "deeply nested");
    }

    // Every cut through the document (the trailing terminator is not part of it).
    for (int size = 0; size < static_cast<int>(blob.getSize()) - 1; ++size)
    {
        SCOPED_TRACE(size);
        expectIgnored(bytes, size, "truncated");
    }
}
} // namespace
