/*
 * Connects the host to the synth engine: parameters and MIDI go in, audio comes out, and state
 * travels both ways as an XML blob. The constructor builds the state manager, takes from it one
 * atomic value source per parameter, and gives the engine its smoothing coefficients. On each
 * block, processBlock has readParameters pass fresh values to the engine, then alternates
 * renderSamples with note events so that notes start at their sample position. The theme colours
 * that loadThemeSettings changes are shared by the whole process, so constructing another instance
 * applies the settings file again for all of them.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/PluginEditor.h"

#include "core/engine/Envelope.h"
#include "core/engine/FloatToInt.h"
#include "core/params/BoundedXmlReader.h"
#include "core/params/ParameterTable.h"
#include "core/params/SettingsFile.h"
#include "core/params/ThemeColours.h"
#include "core/params/UserFolder.h"
#include "state/PresetFiles.h"
#include "state/StateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int LATENCY_SAMPLES = 64;
constexpr int MAX_STATE_DEPTH = 8;
constexpr juce::int64 MAX_SETTINGS_BYTES = 1 << 20;
constexpr int MAX_SETTINGS_DEPTH = 8;
// First four bytes of a blob written by copyXmlToBinary, read as a little-endian number;
// readStateBlob refuses a blob that starts otherwise.
constexpr juce::uint32 XML_BLOB_MAGIC = 0x21324356;
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    stateManager = std::make_unique<StateManager>(*this);

    // Parameters that are not smoothed keep a coefficient of 0 here.
    double coefficients[NUM_PARAMETERS] = {};
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (PARAMETER_SPECS[i].isSmoothed)
            coefficients[i] = PARAMETER_SPECS[i].smoothingCoefficient;
    engine.smoothing.configure(coefficients);
    // Needs the state manager built above. Keeping the pointers lets the audio thread read each
    // value with one atomic load.
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        parameterSources[i] = stateManager->getValueSource(static_cast<ParameterIndex>(i));

    loadThemeSettings();
}

PluginProcessor::~PluginProcessor()
{
    // The state manager goes first: it unregisters from parameters that the base class owns.
    stateManager.reset();
}

const juce::String PluginProcessor::getName() const
{
    return "Kelto-Quon";
}

void PluginProcessor::prepareToPlay(double sampleRate, int)
{
    // The narrowed value is tested as well as the double: a tiny positive rate such as 1e-60
    // passes as a double but becomes 0 as a float.
    const auto rate = static_cast<float>(sampleRate);
    // A host may hand over 0 or garbage; the engine then keeps the rate it already has.
    if (std::isfinite(sampleRate) && sampleRate > 0.0 && std::isfinite(rate) && rate > 0.0f)
    {
        getEnvelopeTables(rate);
        engine.prepare(rate);
    }
    setLatencySamples(LATENCY_SAMPLES);
}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void PluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    // Clears the outputs that have no matching input, limited to the channels the buffer really
    // has.
    for (int channel = getTotalNumInputChannels(); channel < juce::jmin(getTotalNumOutputChannels(), numChannels);
         ++channel)
        buffer.clear(channel, 0, n);

    readParameters();

    // Without a channel there is nowhere to render; notes are still taken so none hangs.
    const bool canRender = numChannels > 0 && n > 0;
    int rendered = 0;
    // The block is cut at event positions. With 512 samples and notes at 100 and 300, it renders
    // 0-99, takes the first note, renders 100-299, takes the second, and the call after the loop
    // renders 300-511. Events sharing a position add no extra cut.
    for (const auto metadata : midiMessages)
    {
        // A position outside the block is pulled to its nearest edge, so a note stamped 600 in a
        // 512-sample block is taken after all 512 are rendered.
        const int position = juce::jlimit(0, juce::jmax(n, 0), metadata.samplePosition);
        if (canRender && position > rendered)
        {
            renderSamples(buffer, position - rendered, rendered);
            rendered = position;
        }

        if (metadata.numBytes < 3)
            continue;
        const juce::uint8 status = metadata.data[0];
        // Drops the channel in the low four bits, so 0x93 counts as 0x90 and notes on all sixteen
        // channels are accepted.
        const int kind = status & 0xF0;
        if (kind == 0x80 || kind == 0x90)
            engine.handleNoteEvent(NoteEvent::fromMidiBytes(status, metadata.data[1], metadata.data[2]));
    }

    if (canRender && rendered < n)
        renderSamples(buffer, n - rendered, rendered);

    // The buffer also carries MIDI back to the host, so the consumed events must not stay in it.
    midiMessages.clear();
}

// Runs once per block, before any rendering, so a parameter change during a block reaches the
// engine with the next one.
void PluginProcessor::readParameters()
{
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        // The state manager's getParameterValue, without a call per value.
        const auto* source = parameterSources[i];
        // Relaxed order is enough because each value stands alone. A missing source reads as 0,
        // which is then clamped like any other value.
        const float raw = source != nullptr ? source->load(std::memory_order_relaxed) : 0.0f;
        if (haveLastValues && sameBits(raw, lastRawValues[i]))
            continue;
        const auto& spec = PARAMETER_SPECS[i];
        // NaN fails the first comparison and becomes the range start.
        float v = !(raw >= spec.range.start) ? spec.range.start : std::min(raw, spec.range.end);
        // Must follow the clamp: on a linear 0..100 range, a raw 150 is first cut to 100 and then
        // becomes 1.
        if (spec.normalizeForEngine)
            v = spec.range.convertTo0to1(v);
        // Keeps the value before clamping, since that is what the next block compares against.
        lastRawValues[i] = raw;
        lastEngineValues[i] = v;
    }
    haveLastValues = true;
    engine.setBlockValues(lastEngineValues);
}

// Callers must ensure at least one channel and a span inside the buffer. In mono, both pointers
// name the same channel, so the engine gets one destination twice.
void PluginProcessor::renderSamples(juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    float* left = buffer.getWritePointer(0, startSample);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1, startSample) : left;
    engine.renderBlock(left, right, numSamples);
}

double PluginProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool PluginProcessor::acceptsMidi() const
{
    return true;
}

bool PluginProcessor::producesMidi() const
{
    return false;
}

bool PluginProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor(*this);
}

bool PluginProcessor::hasEditor() const
{
    return true;
}

int PluginProcessor::getNumPrograms()
{
    return 1;
}

int PluginProcessor::getCurrentProgram()
{
    return 0;
}

void PluginProcessor::setCurrentProgram(int) {}

const juce::String PluginProcessor::getProgramName(int)
{
    // Hosts and validators reject an unnamed program.
    return "Default";
}

void PluginProcessor::changeProgramName(int, const juce::String&) {}

// copyXmlToBinary puts an 8-byte header, magic and text length, before the UTF-8 text;
// readStateBlob takes that apart again.
void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const juce::ValueTree tree = stateManager->getState();
    if (const auto xml = tree.createXml())
        copyXmlToBinary(*xml, destData);
}

std::unique_ptr<juce::XmlElement> PluginProcessor::readStateBlob(const void* data, int sizeInBytes)
{
    // Also keeps sizeInBytes - 8 positive, which the unsigned comparison below relies on. A
    // 108-byte blob may claim at most 100 bytes of text.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const juce::uint8*>(data);
    juce::uint32 magic = 0;
    juce::uint32 length = 0;
    // Copied rather than read through a cast pointer, because the host's data need not be aligned
    // for 32-bit access.
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&length, bytes + 4, 4);
    magic = juce::ByteOrder::swapIfBigEndian(magic);
    length = juce::ByteOrder::swapIfBigEndian(length);

    // A stored length beyond the data means the blob was cut short: take nothing from it.
    if (magic != XML_BLOB_MAGIC || length == 0 || length > static_cast<juce::uint32>(sizeInBytes - 8))
        return nullptr;
    // The state is a preset file's document, so it is refused beyond a preset file's size before
    // anything reads it.
    if (length > PresetFiles::maxFileBytes)
        return nullptr;

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(bytes + 8), static_cast<int>(length));
    return parseBoundedXml(text, MAX_STATE_DEPTH);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A refused blob still reaches loadState, as a null pointer.
    const auto xml = readStateBlob(data, sizeInBytes);
    stateManager->loadState(xml.get(), false);
}

// Without a settings file, writes one holding the default colours and leaves the current colours
// alone. A file that cannot be read within the size and depth limits also changes nothing, and is
// not overwritten.
void PluginProcessor::loadThemeSettings()
{
    const juce::File file = getSettingsFile();

    if (!file.existsAsFile())
    {
        // A folder of that name belongs to the user: leave it, and keep the current colours.
        if (file.isDirectory())
            return;
        file.getParentDirectory().createDirectory();
        juce::String defaults[6];
        for (size_t i = 0; i < 6; ++i)
            defaults[i] = TambColor::THEME_ENTRIES[i].defaultValue;
        createSettingsDocument(defaults)->writeTo(file);
        return;
    }

    const auto document = readBoundedXmlFile(file, MAX_SETTINGS_BYTES, MAX_SETTINGS_DEPTH);
    if (document == nullptr)
        return;

    // The first THEME element, in any letter case, decides; later ones are ignored.
    for (auto* child : document->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase("THEME"))
        {
            TambColor::applyThemeElement(*child);
            break;
        }
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
