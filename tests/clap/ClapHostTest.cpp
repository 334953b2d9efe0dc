// Loads the built Kelto-Quon.clap as a CLAP host does and checks what a host sees. A separate
// program against the CLAP headers only: it links no JUCE and none of the plug-in's code.

#include "tests/clap/ClapModule.h"
#include "tests/clap/PluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Tests create their instance by this id through create(), and the descriptor must report the same
// text. It is also compared once more after the create-and-destroy rounds, to show that the
// factory still answers correctly.
constexpr const char* PLUGIN_ID = "com.tamb.kelto-quon";
// Counted in samples, not in time, so it is the same at every sample rate. It must be both the
// latency the plug-in reports and the real gap between a note-on and the first nonzero sample: at
// 48000 Hz a note at frame 2413 must sound first at frame 2477.
constexpr uint32_t START_DELAY = 64;

// start, end and defaultValue are plain values, while the host only deals in 0 to 1. The tests
// match rows to the plug-in's parameters by position, so a new row must stand exactly where the
// host lists that parameter.
struct ExpectedParameter
{
    const char* name;
    double start;
    double end;
    double defaultValue;
    // Value texts at 0, 0.5 and 1 (normalised) and at the default; 0.5 falls between two
    // steps of the stepped parameters and shows the step it snaps to.
    const char* startText;
    const char* middleText;
    const char* endText;
    const char* defaultText;

    // Linear, so it holds only while a range has no skew, and end must differ from start. Voice
    // Count gives (8 - 1) / (16 - 1) = 0.4667, and Pitch Offset gives (0 + 96) / 192 = 0.5.
    double normalisedDefault() const { return (defaultValue - start) / (end - start); }
};

// The 33 host parameters in host order.
const ExpectedParameter EXPECTED[] = {
    {"Voice Count", 1, 16, 8, "1.00 ", "9.00 ", "16.00 ", "8.00 "},
    {"Glide Time", 0, 100, 0, "0.00 ", "50.00 ", "100.00 ", "0.00 "},
    {"Pitch Offset", -96, 96, 0, "-96.00 ", "0.00 ", "96.00 ", "0.00 "},
    {"Main Volume", 0, 100, 50, "0.00 ", "50.00 ", "100.00 ", "50.00 "},
    {"OP 2 Coarse", 0, 32, 1, "0.5 ", "16 ", "32 ", "1 "},
    {"OP 2 Fine", 0, 1, 0, "0.00 ", "0.50 ", "1.00 ", "0.00 "},
    {"OP 2 Level", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"OP 2 Feedback", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"OP 2 Phase Reset", 0, 1, 1, "Off ", "On ", "On ", "On "},
    {"OP 2 Phase Offset", 0, 8, 0, "0 ", "0.5 ", "1 ", "0 "},
    {"OP 1 Phase Reset", 0, 1, 1, "Off ", "On ", "On ", "On "},
    {"OP 1 Phase Offset", 0, 8, 0, "0 ", "0.5 ", "1 ", "0 "},
    {"OP 2 Attack", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"OP 2 Decay", 0, 100, 25, "0.00 %", "50.00 %", "100.00 %", "25.00 %"},
    {"OP 2 Sustain", 0, 100, 100, "0.00 %", "50.00 %", "100.00 %", "100.00 %"},
    {"OP 2 Release", 0, 100, 50, "0.00 %", "50.00 %", "100.00 %", "50.00 %"},
    {"OP 1 Attack", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"OP 1 Decay", 0, 100, 25, "0.00 %", "50.00 %", "100.00 %", "25.00 %"},
    {"OP 1 Sustain", 0, 100, 100, "0.00 %", "50.00 %", "100.00 %", "100.00 %"},
    {"OP 1 Release", 0, 100, 50, "0.00 %", "50.00 %", "100.00 %", "50.00 %"},
    {"Cutoff", 0, 100, 100, "0.00 %", "50.00 %", "100.00 %", "100.00 %"},
    {"Resonance", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"Filter Mix", 0, 100, 0, "0.00 ", "50.00 ", "100.00 ", "0.00 "},
    {"Filter Attack", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"Filter Decay", 0, 100, 25, "0.00 %", "50.00 %", "100.00 %", "25.00 %"},
    {"Filter Sustain", 0, 100, 100, "0.00 %", "50.00 %", "100.00 %", "100.00 %"},
    {"Filter Release", 0, 100, 50, "0.00 %", "50.00 %", "100.00 %", "50.00 %"},
    {"Filter Env Depth", 0, 100, 0, "0.00 %", "50.00 %", "100.00 %", "0.00 %"},
    {"Filter State", 0, 1, 1, "Off ", "On ", "On ", "On "},
    {"Filter Keytracking", 0, 1, 1, "Off ", "On ", "On ", "On "},
    {"Unison", 0, 100, 0, "0.00 ", "50.00 ", "100.00 ", "0.00 "},
    {"Stereo Width", 0, 100, 0, "0.00 ", "50.00 ", "100.00 ", "0.00 "},
    {"Distortion", 0, 100, 0, "0.00 ", "50.00 ", "100.00 ", "0.00 "},
};

// The on/off switches: the only parameters a host should show as stepped.
const std::set<std::string> SWITCHES = {"OP 2 Phase Reset", "OP 1 Phase Reset", "Filter State", "Filter Keytracking"};

// Does not own the module: ModuleEnvironment does. It is null before the environment is set up and
// after it is torn down, which is why the fixture checks it before each test.
ClapModule* loadedModule = nullptr;

// The module stays loaded for the whole run, as a host keeps a module whose factory it uses.
class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // An unset variable becomes an empty path, so no null pointer is passed on. Whether
        // loading worked is not checked here but in the fixture's SetUp, where each test then
        // fails with the module's own error text.
        const char* path = std::getenv("KELTO_CLAP_MODULE");
        module = std::make_unique<ClapModule>(path != nullptr ? path : "");
        loadedModule = module.get();
    }

    void TearDown() override
    {
        // Cleared before the module goes, so that the global never points at a destroyed object.
        loadedModule = nullptr;
        module.reset();
    }

private:
    std::unique_ptr<ClapModule> module;
};

bool isClean(float x)
{
    // Zero counts as clean, because fpclassify gives it a class of its own. A subnormal such as
    // 1e-40f does not: it is finite, but arithmetic on such values can be very slow on some
    // processors.
    return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL;
}

int countUnclean(const Rendered& rendered)
{
    // Counts samples, not frames: a NaN in both channels at the same position adds two.
    int count = 0;
    for (const auto* channel : {&rendered.left, &rendered.right})
        for (const float x : *channel)
            if (!isClean(x))
                ++count;
    return count;
}

float peak(const std::vector<float>& samples, size_t from, size_t to)
{
    // The range is half open and its end is cut to the length of the buffer; an empty range gives
    // 0. A NaN is passed over, because std::max keeps its first argument when the comparison is
    // false, so a peak check needs countUnclean beside it.
    float result = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        result = std::max(result, std::abs(samples[i]));
    return result;
}

// Index of the first sample of either channel that is not exactly 0, or the length.
size_t firstSound(const Rendered& rendered)
{
    // The right channel is read with the left one's length, so both must be equally long. For a
    // silent render the length comes back, which can't be mistaken for a real position.
    for (size_t i = 0; i < rendered.left.size(); ++i)
        if (rendered.left[i] != 0.0f || rendered.right[i] != 0.0f)
            return i;
    return rendered.left.size();
}

std::function<uint32_t()> blocksOf(uint32_t size)
{
    return [size] { return size; };
}

// Block sizes that change from block to block, as some hosts send them.
std::function<uint32_t()> varyingBlocks(uint32_t seed)
{
    // std::function copies what it holds. Through the shared pointer all copies advance one
    // generator; a generator held by value would make each copy repeat the same sizes. The upper
    // limit of 1024 must not exceed the block size given to activate.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng] { return std::uniform_int_distribution<uint32_t>(1, 1024)(*rng); };
}

// The plug-in's state wrapper: magic number and text length (little-endian), the text, a zero.
std::vector<uint8_t> stateBlob(uint32_t magic, const std::string& xml)
{
    // Nine bytes surround the text: four for the magic number, four for the length and the closing
    // zero, which the length does not count. Words go out lowest byte first, so a length of 300
    // (0x12C) becomes 2C 01 00 00.
    std::vector<uint8_t> blob;
    blob.reserve(xml.size() + 9);
    for (const uint32_t word : {magic, static_cast<uint32_t>(xml.size())})
        for (int shift = 0; shift < 32; shift += 8)
            blob.push_back(static_cast<uint8_t>(word >> shift));
    for (const char c : xml)
        blob.push_back(static_cast<uint8_t>(c));
    blob.push_back(0);
    return blob;
}

// Each test makes its own instances, while the module and its factory are shared by the whole run.
// State kept in an instance therefore can't pass from one test to the next, but state kept in the
// module's globals can.
class ClapHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use
        // factory() without checking the pointer. The order matters too: the second line already
        // reads through it.
        ASSERT_NE(loadedModule, nullptr);
        ASSERT_TRUE(loadedModule->error().empty()) << loadedModule->error();
    }

    static const clap_plugin_factory& factory() { return *loadedModule->factory(); }
    static std::unique_ptr<PluginInstance> create() { return PluginInstance::create(factory(), PLUGIN_ID); }

    // Every parameter moved away from its default, the same way in every run.
    static std::vector<HostEvent> changedValues(const PluginInstance& instance, uint32_t seed)
    {
        // One draw per parameter, in the host's order, so a seed fixes the whole set of values.
        // Tests that need two differing instances use two seeds, such as 5 and 6.
        std::mt19937 rng(seed);
        std::vector<HostEvent> events;
        for (const auto& info : instance.parameters())
            events.push_back(parameterValue(0, info, std::uniform_real_distribution<double>(0.0, 1.0)(rng)));
        return events;
    }
};

TEST_F(ClapHost, EntryAndFactoryDescribeOneInstrument)
{
    // An unknown factory id has to be answered with null, not with the plug-in factory whatever
    // was asked.
    EXPECT_EQ(loadedModule->entry()->get_factory("no.such.factory"), nullptr);
    ASSERT_EQ(factory().get_plugin_count(&factory()), 1u);

    const clap_plugin_descriptor* descriptor = factory().get_plugin_descriptor(&factory(), 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    EXPECT_STREQ(descriptor->id, PLUGIN_ID);
    EXPECT_STREQ(descriptor->name, "Kelto-Quon");
    EXPECT_STREQ(descriptor->vendor, "Tamb");
    EXPECT_STREQ(descriptor->version, "1.0");
    std::vector<std::string> features;
    // The feature list ends with a null entry instead of carrying a count. A null list is read as
    // an empty one, so it fails the comparison below instead of crashing here.
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    EXPECT_EQ(features, (std::vector<std::string>{CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER}));

    // The factory is called directly because create() always asks for PLUGIN_ID, and here the id
    // has to be one the factory does not know.
    const PluginHost host;
    EXPECT_EQ(factory().create_plugin(&factory(), host.clapHost(), "com.tamb.other"), nullptr);

    // A host may load the VST3 and the CLAP module into one process: neither may hand its own
    // globals to the dynamic linker, or the second module would bind to the first one's copies.
    EXPECT_TRUE(loadedModule->exports("clap_entry"));
    // The loop covers a table, a constant array and a function, so that data and code symbols are
    // both shown to stay inside the module.
    for (const char* internal : {"PARAMETER_SPECS", "SINE_TABLE", "createPluginFilter"})
        EXPECT_FALSE(loadedModule->exports(internal)) << internal;
}

TEST_F(ClapHost, PortsAreOneStereoOutputAndOneMidiNoteInput)
{
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    const auto& plugin = instance->plugin();

    const auto* audioPorts = instance->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audioPorts, nullptr);
    EXPECT_EQ(audioPorts->count(&plugin, true), 0u);
    ASSERT_EQ(audioPorts->count(&plugin, false), 1u);
    clap_audio_port_info audio{};
    ASSERT_TRUE(audioPorts->get(&plugin, 0, false, &audio));
    EXPECT_STREQ(audio.name, "Output");
    EXPECT_TRUE(audio.flags & CLAP_AUDIO_PORT_IS_MAIN);
    // There is no audio input, so the output has no port whose buffer it could share for in-place
    // processing.
    EXPECT_EQ(audio.in_place_pair, CLAP_INVALID_ID);
    ASSERT_NE(audio.port_type, nullptr);
    // One or two channels both pass, as long as the port type agrees with the count.
    if (audio.channel_count == 1)
    {
        EXPECT_STREQ(audio.port_type, CLAP_PORT_MONO);
    }
    else
    {
        EXPECT_EQ(audio.channel_count, 2u);
        EXPECT_STREQ(audio.port_type, CLAP_PORT_STEREO);
    }

    const auto* notePorts = instance->extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notePorts, nullptr);
    EXPECT_EQ(notePorts->count(&plugin, false), 0u);
    ASSERT_EQ(notePorts->count(&plugin, true), 1u);
    clap_note_port_info note{};
    ASSERT_TRUE(notePorts->get(&plugin, 0, true, &note));
    // The supported dialects are a bit mask and may contain others besides MIDI; the preferred
    // dialect is a single value and must be exactly MIDI.
    EXPECT_TRUE(note.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(note.preferred_dialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_MIDI));
}

TEST_F(ClapHost, ParametersFollowTheTable)
{
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    const auto* params = instance->extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    const auto& infos = instance->parameters();
    // Has to be fatal: the loop below uses one index for both lists and would read past the end of
    // the shorter one.
    ASSERT_EQ(infos.size(), std::size(EXPECTED));

    auto text = [&](const clap_param_info& info, double value)
    {
        // Starts zeroed, so a conversion that writes nothing gives an empty text and fails the
        // comparison instead of reading stray bytes.
        char buffer[CLAP_NAME_SIZE] = {};
        EXPECT_TRUE(params->value_to_text(&instance->plugin(), info.id, value, buffer, sizeof(buffer)));
        return std::string(buffer);
    };

    std::vector<clap_id> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto& expected = EXPECTED[i];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(info.name, expected.name);
        EXPECT_STREQ(info.module, "");
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_FALSE(info.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS));
        // Compared both ways: a switch must be stepped and nothing else may be. Voice Count snaps
        // to whole numbers and still must not carry the flag, which fits HostParameter::isBoolean,
        // true only for a discrete parameter with two steps.
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, SWITCHES.count(expected.name) == 1);
        // The host sees the normalised range; the plain range shows in the value texts.
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_NEAR(info.default_value, expected.normalisedDefault(), 1e-6);
        EXPECT_NEAR(instance->value(info), expected.normalisedDefault(), 1e-6);
        EXPECT_EQ(text(info, 0.0), expected.startText);
        // Halfway, Voice Count is 1 + 0.5 * 15 = 8.5 and must read as step 9. OP 2 Phase Offset
        // lands on step 4 of 8, whose label is 0.5.
        EXPECT_EQ(text(info, 0.5), expected.middleText);
        EXPECT_EQ(text(info, 1.0), expected.endText);
        EXPECT_EQ(text(info, info.default_value), expected.defaultText);
        ids.push_back(info.id);
    }
    // Sorting brings equal ids next to each other, where adjacent_find sees them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two parameters share an id";
}

TEST_F(ClapHost, ValueTextsRoundTripForEachKindOfParameter)
{
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    const auto* params = instance->extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);

    // Used by both tables below. In the first, the value is turned into the text and back; in the
    // second, the text is the input and the value is the expected result.
    struct Case
    {
        const char* parameter;
        double value; // normalised
        const char* text;
    };
    // Stepped values are written as a step over the number of steps, so they lie exactly on a step
    // and survive the way back. Voice Count at 3/15 is 1 + 3 = 4 voices; a value between two steps
    // would come back as the step it snapped to.
    const Case roundTrips[] = {
        // continuous
        {"Main Volume", 0.25, "25.00 "},
        {"Pitch Offset", 0.125, "-72.00 "},
        {"OP 2 Level", 0.5, "50.00 %"},
        {"OP 2 Fine", 0.75, "0.75 "},
        // stepped
        {"Voice Count", 3.0 / 15.0, "4.00 "},
        {"OP 2 Coarse", 0.0, "0.5 "},
        {"OP 2 Coarse", 5.0 / 32.0, "5 "},
        {"OP 1 Phase Offset", 3.0 / 8.0, "0.375 "},
        // toggle
        {"Filter State", 0.0, "Off "},
        {"OP 2 Phase Reset", 1.0, "On "},
    };
    for (const auto& c : roundTrips)
    {
        SCOPED_TRACE(std::string(c.parameter) + " at " + std::to_string(c.value));
        const auto* info = instance->parameter(c.parameter);
        ASSERT_NE(info, nullptr);
        char buffer[CLAP_NAME_SIZE] = {};
        ASSERT_TRUE(params->value_to_text(&instance->plugin(), info->id, c.value, buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, c.text);
        // Lies outside 0 to 1, so a call that reports success without writing a result is noticed.
        double back = -1.0;
        // Reads the text the plug-in has just produced, not the expected one, so the two
        // conversions are tested against each other.
        ASSERT_TRUE(params->text_to_value(&instance->plugin(), info->id, buffer, &back));
        EXPECT_NEAR(back, c.value, 1e-6);
    }

    // What a user types into a host's value field.
    const Case typed[] = {
        {"Main Volume", 0.125, "12.5"},    {"OP 2 Level", 0.4, "40 %"},
        {"Voice Count", 1.0, "40"},        // clamped to the range
        {"OP 2 Coarse", 0.0, "0.5"},       // the label, not the number
        {"Filter Keytracking", 1.0, "On"}, // without the trailing blank
        {"Pitch Offset", 0.5, "abc"},      // no number: 0
    };
    // Typed numbers are plain values, and the result is normalised. "40" voices is cut to 16 and
    // gives 1.0. "abc" counts as a plain 0, which for Pitch Offset is the middle of -96 to 96 and
    // so gives 0.5.
    for (const auto& c : typed)
    {
        SCOPED_TRACE(std::string(c.parameter) + " typed \"" + c.text + "\"");
        const auto* info = instance->parameter(c.parameter);
        ASSERT_NE(info, nullptr);
        double value = -1.0;
        ASSERT_TRUE(params->text_to_value(&instance->plugin(), info->id, c.text, &value));
        EXPECT_NEAR(value, c.value, 1e-6);
    }
}

TEST_F(ClapHost, NotesSoundAfterTheStartDelayAndReleaseToSilence)
{
    enum class Dialect
    {
        CLAP,
        MIDI
    };
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const uint32_t blockSizes[] = {1, 31, 64, 1024, 0}; // 0: a different size in every block
    constexpr int16_t KEY = 60;

    for (const double rate : rates)
    {
        for (const uint32_t blockSize : blockSizes)
        {
            for (const Dialect dialect : {Dialect::CLAP, Dialect::MIDI})
            {
                SCOPED_TRACE(std::to_string(rate) + " Hz, blocks of " +
                             (blockSize == 0 ? std::string("1 to 1024") : std::to_string(blockSize)) +
                             (dialect == Dialect::CLAP ? ", CLAP notes" : ", MIDI notes"));
                // A fresh instance for each combination, so no sounding note or smoothed volume
                // carries over into the next one.
                const auto instance = create();
                ASSERT_NE(instance, nullptr);
                ASSERT_TRUE(instance->activate(rate, 1024));
                EXPECT_EQ(instance->latency(), START_DELAY);

                // Off the block grid of every size above; the main volume rises from 0 meanwhile.
                const auto noteOn = static_cast<uint32_t>(rate * 0.05) + 13;
                const auto noteOff = noteOn + static_cast<uint32_t>(rate * 0.1);
                // At 48000 Hz the note starts at frame 2413, ends at 7213 and the render stops at
                // 14413, which leaves 150 ms for the release.
                const auto end = noteOff + static_cast<uint32_t>(rate * 0.15);
                // The release defaults to 50 %. It is set to 0 at the first frame so that the note
                // has died away completely before the stretch that must be silent. The list is
                // built in time order, as CLAP expects events to arrive.
                std::vector<HostEvent> events{parameterValue(0, *instance->parameter("OP 1 Release"), 0.0)};
                if (dialect == Dialect::CLAP)
                {
                    events.push_back(clapNote(CLAP_EVENT_NOTE_ON, noteOn, KEY, 0.8));
                    events.push_back(clapNote(CLAP_EVENT_NOTE_OFF, noteOff, KEY, 0.5));
                }
                else
                {
                    // 0x90 and 0x80 are note-on and note-off on the first MIDI channel. Velocity
                    // 100 of 127 is about 0.79, close to the 0.8 of the CLAP note.
                    events.push_back(midiMessage(noteOn, 0x90, KEY, 100));
                    events.push_back(midiMessage(noteOff, 0x80, KEY, 64));
                }
                const auto rendered = instance->render(
                    end, blockSize == 0 ? varyingBlocks(static_cast<uint32_t>(rate)) : blocksOf(blockSize), events);

                EXPECT_EQ(countUnclean(rendered), 0);
                // Exact for each block size, so a note may be moved neither to the start of its
                // block nor to that of the next one.
                EXPECT_EQ(firstSound(rendered), noteOn + START_DELAY);
                EXPECT_GT(peak(rendered.left, noteOn + START_DELAY, noteOff), 0.01f);
                // Only the last 20 ms have to be silent, and there exactly 0: a tail that merely
                // gets very quiet fails. At 48000 Hz this covers frames 13453 to 14412.
                const auto quietFrom = end - static_cast<uint32_t>(rate * 0.02);
                EXPECT_EQ(peak(rendered.left, quietFrom, end), 0.0f);
                EXPECT_EQ(peak(rendered.right, quietFrom, end), 0.0f);
            }
        }
    }
}

TEST_F(ClapHost, ReportsItsLatencyAndTellsTheHostOnce)
{
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->activate(48000.0, 512));
    EXPECT_EQ(instance->latency(), START_DELAY);
    const auto* tail = instance->extension<clap_plugin_tail>(CLAP_EXT_TAIL);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->get(&instance->plugin()), 0u);
    // The plug-in asks for a restart, and the host hears of the new latency when it restarts.
    EXPECT_EQ(instance->host().requests().restart, 1);
    for (const double rate : {44100.0, 96000.0})
    {
        // CLAP allows activate only on an inactive plug-in, so each change of rate has to go
        // through deactivate.
        instance->deactivate();
        ASSERT_TRUE(instance->activate(rate, 512));
        EXPECT_EQ(instance->latency(), START_DELAY);
    }
    // The counters run over all three activations. They stay at 1 because the delay in samples
    // does not depend on the rate, so the later activations have nothing new to announce.
    EXPECT_EQ(instance->host().requests().restart, 1);
    EXPECT_EQ(instance->host().requests().latencyChanged, 1);
}

TEST_F(ClapHost, AParameterEventChangesTheSound)
{
    struct Case
    {
        const char* parameter;
        double value;
    };
    const Case cases[] = {{"OP 2 Level", 0.8}, {"Pitch Offset", 0.75}, {"Main Volume", 0.1}};
    constexpr double RATE = 48000.0;
    constexpr uint32_t BLOCK = 256;
    constexpr uint32_t FRAMES = 48 * BLOCK;
    // Deliberately inside a block: 20 * 256 + 100 = 5220, in the block that starts at 5120.
    constexpr uint32_t CHANGE_AT = 20 * BLOCK + 100;

    // Renders the same note with or without one change; null gives the reference. The ASSERT
    // macros can't be used in a function that returns a value, so a failure is recorded and an
    // empty result returned, which the callers' length checks catch.
    auto renderWith = [&](const Case* change)
    {
        const auto instance = create();
        if (instance == nullptr || !instance->activate(RATE, BLOCK))
        {
            ADD_FAILURE() << "no active instance";
            return Rendered{};
        }
        std::vector<HostEvent> events{clapNote(CLAP_EVENT_NOTE_ON, 10, 57, 1.0)};
        if (change != nullptr)
        {
            const auto* info = instance->parameter(change->parameter);
            events.push_back(parameterValue(CHANGE_AT, *info, change->value));
        }
        auto rendered = instance->render(FRAMES, blocksOf(BLOCK), events);
        if (change != nullptr)
        {
            EXPECT_NEAR(instance->value(*instance->parameter(change->parameter)), change->value, 1e-6);
        }
        return rendered;
    };

    const auto reference = renderWith(nullptr);
    ASSERT_EQ(reference.left.size(), FRAMES);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        const auto changed = renderWith(&c);
        ASSERT_EQ(changed.left.size(), FRAMES);
        EXPECT_EQ(countUnclean(changed), 0);
        // The block that carries the event is the first one that may differ.
        const uint32_t blockStart = CHANGE_AT / BLOCK * BLOCK;
        // Compared bit for bit, so two fresh instances given the same events must render
        // identically. Anything random or uninitialised in the sound would show up here.
        const std::vector<float> before(changed.left.begin(), changed.left.begin() + blockStart);
        EXPECT_EQ(before, std::vector<float>(reference.left.begin(), reference.left.begin() + blockStart));
        float difference = 0.0f;
        for (uint32_t i = blockStart; i < FRAMES; ++i)
            difference = std::max(difference, std::abs(changed.left[i] - reference.left[i]));
        EXPECT_GT(difference, 0.01f);
    }
}

TEST_F(ClapHost, StateRestoresEveryValueInASecondInstance)
{
    const auto first = create();
    ASSERT_NE(first, nullptr);
    // Hands over the events without rendering audio, so the instance never needs to be activated.
    first->flush(changedValues(*first, 11));
    const auto saved = first->saveState();
    ASSERT_TRUE(saved.has_value());
    ASSERT_GT(saved->size(), 8u);

    const auto second = create();
    ASSERT_NE(second, nullptr);
    // Without this difference the test would pass even if loading did nothing.
    EXPECT_NE(second->values(), first->values());
    EXPECT_TRUE(second->loadState(*saved));
    const auto expected = first->values();
    const auto loaded = second->values();
    ASSERT_EQ(loaded.size(), expected.size());
    // Exact equality, not a tolerance: each value has to come through the text form of the state
    // unchanged.
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], expected[i]) << second->parameters()[i].name;
}

TEST_F(ClapHost, BadStateLeavesTheValuesAsTheyWere)
{
    // The well-formed source of the broken copies holds other values than the instance.
    const auto source = create();
    ASSERT_NE(source, nullptr);
    source->flush(changedValues(*source, 5));
    const auto valid = source->saveState();
    ASSERT_TRUE(valid.has_value());

    // Cuts off the eight header bytes and the closing zero, leaving the bare text for stateBlob to
    // wrap again.
    std::string xml(valid->begin() + 8, valid->end() - 1);
    // The valid text under a name of 2,000,000 characters: more than a preset file may hold.
    std::string oversized = xml;
    const std::string nameAttribute = "PRESET_NAME=\"";
    ASSERT_NE(oversized.find(nameAttribute), std::string::npos);
    oversized.insert(oversized.find(nameAttribute) + nameAttribute.size(), std::string(2000000, 'a'));
    std::mt19937 rng(99);
    std::vector<uint8_t> noise(4096);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(rng());

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // False unless given, so only the last case has to name it. That case holds intact bytes,
        // so nothing but the reported read failure can keep its values out.
        bool readFails = false;
    };
    const Case cases[] = {
        {"an empty stream", {}},
        {"the header alone", std::vector<uint8_t>(valid->begin(), valid->begin() + 8)},
        {"a stream cut in half", std::vector<uint8_t>(valid->begin(), valid->begin() + valid->size() / 2)},
        {"text cut in half with a matching length", stateBlob(0x21324356, xml.substr(0, xml.size() / 2))},
        {"another magic number", stateBlob(0x21324357, xml)},
        {"a length of 0", stateBlob(0x21324356, "")},
        {"another root element", stateBlob(0x21324356, "<PRESET><PARAMETERS/></PRESET>")},
        {"random bytes", noise},
        {"a state larger than a preset file", stateBlob(0x21324356, oversized)},
        {"a stream that fails while read", *valid, true},
    };

    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    instance->flush(changedValues(*instance, 6));
    const auto before = instance->values();
    // Guards the test itself: several cases are made from the source's state, and if both
    // instances held the same values, one that was wrongly accepted would go unseen.
    ASSERT_NE(before, source->values());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The return value is not checked; only the values count. All cases go to the same
        // instance, so a value changed by one case makes the following ones fail as well.
        instance->loadState(c.bytes, c.readFails);
        EXPECT_EQ(instance->values(), before);
    }
}

TEST_F(ClapHost, DeeplyNestedStateIsRefused)
{
    // Each level hides its tag's end behind a quoted "/>", in both quote kinds.
    for (const char* level : {"<a x=\"/>\">", "<a x='/>'>"})
    {
        std::string xml = "<STATE>";
        for (int i = 0; i < 70000; ++i)
            xml += level;
        // Each level is closed again, so the text is well formed and its depth is what makes it
        // unacceptable. With 10 characters to open a level and 4 to close it, the whole text has
        // 980,015 characters.
        for (int i = 0; i < 70000; ++i)
            xml += "</a>";
        xml += "</STATE>";

        const auto instance = create();
        ASSERT_NE(instance, nullptr);
        instance->flush(changedValues(*instance, 8));
        const auto before = instance->values();
        instance->loadState(stateBlob(0x21324356, xml));
        EXPECT_EQ(instance->values(), before) << level;
    }
}

TEST_F(ClapHost, InstancesComeAndGoWhileTheFactoryStays)
{
    const double rates[] = {44100.0, 48000.0, 96000.0};
    // Rounds 0, 5, 10 and 15 swap their instance in here. The instance of round 0 thus lives
    // through rounds 1 to 5 and is destroyed at the end of round 5, while the one from round 5
    // stays.
    std::unique_ptr<PluginInstance> lingering;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        for (int activation = 0; activation < 2; ++activation)
        {
            // The index moves with the round and the activation, so each instance runs at two
            // different rates: round 0 at 44100 and 48000 Hz, round 2 at 96000 and then 44100 Hz.
            ASSERT_TRUE(instance->activate(rates[static_cast<size_t>(round + activation) % 3], 512));
            const auto rendered = instance->render(4096, blocksOf(512),
                                                   {midiMessage(100, 0x90, static_cast<uint8_t>(40 + round), 90),
                                                    midiMessage(3000, 0x80, static_cast<uint8_t>(40 + round), 0)});
            EXPECT_EQ(countUnclean(rendered), 0);
            EXPECT_GT(peak(rendered.left, 0, rendered.left.size()), 0.0f);
            instance->deactivate();
        }
        // Now and then an instance outlives the next one's creation, as with two tracks.
        if (round % 5 == 0)
            std::swap(instance, lingering);
    }
    // Releases the instance of round 15, so the factory is questioned below with no instance of
    // this test left.
    lingering.reset();

    ASSERT_EQ(factory().get_plugin_count(&factory()), 1u);
    EXPECT_STREQ(factory().get_plugin_descriptor(&factory(), 0)->id, PLUGIN_ID);
    EXPECT_NE(create(), nullptr);
}

// The interface scale that an instance's state holds, or -1.
double storedInterfaceScale(const PluginInstance& instance)
{
    const auto state = instance.saveState();
    // Has to come before the iterator arithmetic below, which needs at least the eight header
    // bytes.
    if (!state || state->size() <= 8)
        return -1.0;
    const std::string text(state->begin() + 8, state->end());
    const auto at = text.find("uiscale=\"");
    // Nine is the length of the searched text, so atof starts at the first digit and stops at the
    // closing quote.
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 9);
}

TEST_F(ClapHost, TheEditorOpensResizesWithinItsLimitsAndClosesTwentyTimes)
{
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    const auto* gui = instance->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    const auto& plugin = instance->plugin();
    EXPECT_TRUE(gui->is_api_supported(&plugin, CLAP_WINDOW_API_X11, false));

    struct Size
    {
        uint32_t width, height;
    };
    // Asked for, then what the plug-in makes of it: its limits at 5:3.
    const std::pair<Size, Size> adjustments[] = {
        {{560, 336}, {560, 336}}, {{100, 60}, {500, 300}}, {{4000, 2400}, {1600, 960}}, {{1000, 600}, {1000, 600}}};
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        ASSERT_TRUE(gui->create(&plugin, CLAP_WINDOW_API_X11, false));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(&plugin, &width, &height));
        // Holds for each opening only because the round before has set this size again: the size
        // is kept with the instance, not with the window.
        EXPECT_EQ(width, 800u);
        EXPECT_EQ(height, 480u);
        EXPECT_TRUE(gui->can_resize(&plugin));

        for (const auto& [asked, expected] : adjustments)
        {
            // adjust_size overwrites its arguments, so it gets copies and the size asked for stays
            // available for the messages.
            uint32_t w = asked.width, h = asked.height;
            ASSERT_TRUE(gui->adjust_size(&plugin, &w, &h));
            EXPECT_EQ(w, expected.width) << asked.width << " x " << asked.height;
            EXPECT_EQ(h, expected.height) << asked.width << " x " << asked.height;
            ASSERT_TRUE(gui->set_size(&plugin, w, h));
            ASSERT_TRUE(gui->get_size(&plugin, &width, &height));
            EXPECT_EQ(width, expected.width);
            EXPECT_EQ(height, expected.height);
            // The scale is the width over 800: 560 gives 0.7, 500 gives 0.625 and 1600 gives 2. It
            // is read from a freshly saved state, so a resize must reach the state while the
            // editor is still open.
            EXPECT_FLOAT_EQ(static_cast<float>(storedInterfaceScale(*instance)), expected.width / 800.0f);
        }
        // Back to the size the next opening expects.
        ASSERT_TRUE(gui->set_size(&plugin, 800, 480));
        gui->destroy(&plugin);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Plug-in instances write their settings into the per-user folder: never the real one.
    std::filesystem::path temporaryFolder;
    // A folder already set by the caller is used as it is and is not deleted afterwards, since
    // temporaryFolder stays empty.
    if (std::getenv("XDG_CONFIG_HOME") == nullptr)
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string and
        // holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelto-clap-host-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return 1;
        temporaryFolder = pattern;
        ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    }

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);
    // The environment's TearDown runs inside this call, so the module object is gone before the
    // settings folder is removed.
    const int result = RUN_ALL_TESTS();
    if (!temporaryFolder.empty())
        std::filesystem::remove_all(temporaryFolder);
    return result;
}
