// Loads the built Kelto-Quon.vst3 through JUCE's VST3 hosting and checks what a host sees.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#if JUCE_LINUX
#include <dlfcn.h>
#endif
#include <random>

namespace
{
// JUCE installs no X error handler outside standalone applications, and without one Xlib ends the
// process on the harmless errors of a bare X server. Hosts install their own; so does this one.
void ignoreXErrors()
{
#if JUCE_LINUX
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    // The library is looked up at run time, so the test needs no link to X11, and where the
    // library or the symbol is missing nothing happens. The handle is not closed, which keeps the
    // library loaded while the handler is installed.
    if (auto* x11 = dlopen("libX11.so.6", RTLD_NOW))
        if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
#endif
}

// One row of the table below. Start, end and default are in the units shown to the user; the tests
// convert them to the 0 to 1 range that the host works with.
struct ExpectedParameter
{
    const char* name;
    float start;
    float end;
    float defaultValue;
    // Counts positions, both ends included: 0 to 32 has 33, and an on/off switch has 2.
    int steps; // 0 for continuous
    // The unit is part of the text, and a parameter without a unit still ends in a space.
    const char* defaultText;
};

// What a host must see, in host order: the 33 automatable parameters.
const ExpectedParameter EXPECTED[] = {
    {"Voice Count", 1, 16, 8, 16, "8.00 "},
    {"Glide Time", 0, 100, 0, 0, "0.00 "},
    {"Pitch Offset", -96, 96, 0, 0, "0.00 "},
    {"Main Volume", 0, 100, 50, 0, "50.00 "},
    {"OP 2 Coarse", 0, 32, 1, 33, "1 "},
    {"OP 2 Fine", 0, 1, 0, 0, "0.00 "},
    {"OP 2 Level", 0, 100, 0, 0, "0.00 %"},
    {"OP 2 Feedback", 0, 100, 0, 0, "0.00 %"},
    {"OP 2 Phase Reset", 0, 1, 1, 2, "On "},
    {"OP 2 Phase Offset", 0, 8, 0, 9, "0 "},
    {"OP 1 Phase Reset", 0, 1, 1, 2, "On "},
    {"OP 1 Phase Offset", 0, 8, 0, 9, "0 "},
    {"OP 2 Attack", 0, 100, 0, 0, "0.00 %"},
    {"OP 2 Decay", 0, 100, 25, 0, "25.00 %"},
    {"OP 2 Sustain", 0, 100, 100, 0, "100.00 %"},
    {"OP 2 Release", 0, 100, 50, 0, "50.00 %"},
    {"OP 1 Attack", 0, 100, 0, 0, "0.00 %"},
    {"OP 1 Decay", 0, 100, 25, 0, "25.00 %"},
    {"OP 1 Sustain", 0, 100, 100, 0, "100.00 %"},
    {"OP 1 Release", 0, 100, 50, 0, "50.00 %"},
    {"Cutoff", 0, 100, 100, 0, "100.00 %"},
    {"Resonance", 0, 100, 0, 0, "0.00 %"},
    {"Filter Mix", 0, 100, 0, 0, "0.00 "},
    {"Filter Attack", 0, 100, 0, 0, "0.00 %"},
    {"Filter Decay", 0, 100, 25, 0, "25.00 %"},
    {"Filter Sustain", 0, 100, 100, 0, "100.00 %"},
    {"Filter Release", 0, 100, 50, 0, "50.00 %"},
    {"Filter Env Depth", 0, 100, 0, 0, "0.00 %"},
    {"Filter State", 0, 1, 1, 2, "On "},
    {"Filter Keytracking", 0, 1, 1, 2, "On "},
    {"Unison", 0, 100, 0, 0, "0.00 "},
    {"Stereo Width", 0, 100, 0, 0, "0.00 "},
    {"Distortion", 0, 100, 0, 0, "0.00 "},
};
// Taken from the table, so a row added there also raises the number of parameters the host has to
// report.
constexpr int NUM_HOST_PARAMETERS = static_cast<int>(std::size(EXPECTED));

// Read from the environment, so the location of the built bundle is not compiled into the test.
juce::String bundlePath()
{
    return juce::SystemStats::getEnvironmentVariable("KELTO_VST3_BUNDLE", {});
}

// Scans the bundle and creates an instance anew for each test, so parameter values and stored
// state do not carry over. A failed assertion in SetUp() keeps the test body from running, so the
// tests can use plugin without checking it again.
class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(juce::File(bundlePath()).exists()) << "bundle not found: " << bundlePath();
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, bundlePath());
        ASSERT_EQ(types.size(), 1);
        // Copied out because the array owns its descriptions and deletes them when SetUp() ends.
        // createInstance() needs this member, so it has to be filled first.
        description = *types[0];
        plugin = createInstance();
        ASSERT_NE(plugin, nullptr);
    }

    // Can return null after recording the error, so callers check the result. The rate and block
    // size are only starting values; tests that process audio prepare the instance with their own.
    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(description, 44100.0, 512, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return instance;
    }

    // Keeps the host's order, so entry i belongs to row i of EXPECTED. The pointers belong to the
    // instance and are valid only as long as it lives.
    static std::vector<juce::AudioProcessorParameter*> automatable(juce::AudioPluginInstance& instance)
    {
        std::vector<juce::AudioProcessorParameter*> result;
        // The wrapper adds a bypass parameter of its own; it is not part of the instrument.
        for (auto* p : instance.getParameters())
            if (p->isAutomatable() && p != instance.getBypassParameter())
                result.push_back(p);
        return result;
    }

    // Matches the whole name, case included, among the instrument's own parameters.
    juce::AudioProcessorParameter* parameterNamed(const juce::String& name)
    {
        for (auto* p : automatable(*plugin))
            if (p->getName(100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Members are destroyed in reverse order, so declaring the format before the plugin makes the
    // instance go before the format that created it.
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F(HostedPlugin, PresentsItselfAsASynthWithOneStereoOutput)
{
    EXPECT_EQ(description.name, "Kelto-Quon");
    EXPECT_EQ(description.manufacturerName, "Tamb");
    EXPECT_EQ(description.version, "1.0");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(plugin->getName(), "Kelto-Quon");

    // The argument selects the direction, true for inputs and false for outputs: a synth with no
    // input bus at all.
    EXPECT_EQ(plugin->getBusCount(true), 0);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(plugin->getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());

    // Builds a layout with one output bus and no input, matching the bus counts checked above, so
    // only the channel set decides the answer.
    auto layoutWith = [](const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(set);
        return layout;
    };
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layoutWith(juce::AudioChannelSet::mono())));
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layoutWith(juce::AudioChannelSet::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layoutWith(juce::AudioChannelSet::create5point1())));
}

TEST_F(HostedPlugin, ShowsTheParameterTableWithDefaultsRangesStepsAndTexts)
{
    const auto params = automatable(*plugin);
    ASSERT_EQ(static_cast<int>(params.size()), NUM_HOST_PARAMETERS);
    for (int i = 0; i < NUM_HOST_PARAMETERS; ++i)
    {
        const auto& e = EXPECTED[i];
        auto* p = params[static_cast<size_t>(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p->getName(100), e.name);
        EXPECT_EQ(p->getLabel(), "");
        // For the voice count this is (8 - 1) / (16 - 1), about 0.467, and for the pitch offset (0
        // + 96) / 192, or 0.5.
        const float normalisedDefault = (e.defaultValue - e.start) / (e.end - e.start);
        EXPECT_NEAR(p->getDefaultValue(), normalisedDefault, 1e-6);
        EXPECT_NEAR(p->getValue(), normalisedDefault, 1e-6);
        // A continuous parameter reports JUCE's default number of steps rather than 0, hence the
        // two branches.
        if (e.steps > 0)
            EXPECT_EQ(p->getNumSteps(), e.steps);
        else
            EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ(p->getText(normalisedDefault, 100), e.defaultText);

        // The range ends as text, through the plug-in's own value-to-text.
        const auto startText = p->getText(0.0f, 100);
        const auto endText = p->getText(1.0f, 100);
        // Covers the continuous parameters and the voice count, the one row with 16 steps. The
        // other stepped rows show something else at an end than their range says, such as 0.5 for
        // coarse 0 or Off for a switch; the lines after the loop check examples of these.
        if (e.steps == 0 || e.steps == 16)
        {
            EXPECT_FLOAT_EQ(startText.getFloatValue(), e.start);
            EXPECT_FLOAT_EQ(endText.getFloatValue(), e.end);
        }
    }
    // The indices follow the table: 4 is the coarse ratio, 8 a phase reset switch, 9 a phase
    // offset and 3 the main volume. Phase offset 8 of 8 reads as 1, a whole cycle.
    EXPECT_EQ(params[4]->getText(0.0f, 100), "0.5 ");
    EXPECT_EQ(params[4]->getText(1.0f, 100), "32 ");
    EXPECT_EQ(params[8]->getText(0.0f, 100), "Off ");
    EXPECT_EQ(params[9]->getText(1.0f, 100), "1 ");
    // The way back from text to value: 25 in a range of 0 to 100 is 0.25.
    EXPECT_NEAR(params[3]->getValueForText("25.00 "), 0.25f, 1e-6);
}

TEST_F(HostedPlugin, ReportsSixtyFourSamplesOfLatencyOncePrepared)
{
    plugin->prepareToPlay(48000.0, 256);
    // The same 64 samples that a note waits before it sounds, as the note test further down checks
    // sample by sample.
    EXPECT_EQ(plugin->getLatencySamples(), 64);
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
    plugin->releaseResources();
}

TEST_F(HostedPlugin, StateRoundTripsIntoASecondInstance)
{
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (auto* p : automatable(*plugin))
        p->setValueNotifyingHost(dist(rng));

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    // The binary XML form begins with two 32-bit integers, so a block of 8 bytes would hold a
    // header and no document.
    ASSERT_GT(state.getSize(), 8u);

    // The second instance starts from the defaults, so matching texts can only come from the state
    // it was given.
    auto second = createInstance();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // Stepped values are snapped inside the plug-in, so compare what each instance shows.
    const auto a = automatable(*plugin);
    const auto b = automatable(*second);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i]->getText(a[i]->getValue(), 100), b[i]->getText(b[i]->getValue(), 100)) << a[i]->getName(100);
}

// What a host stores for the plug-in: JUCE's hosting keeps the plug-in's component state as
// base64 inside its own document.
juce::MemoryBlock asHostState(const juce::MemoryBlock& componentState)
{
    juce::XmlElement state("VST3PluginState");
    // This is the MemoryBlock class's own base64 form, so it has to be read back with
    // fromBase64Encoding(), as the tests below do.
    state.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(state, blob);
    return blob;
}

// Builds a document whose tags open one inside the other and are not closed. A scan that ignores
// quotes would take each tag for a self-closed one and see no depth at all. The quote character is
// a parameter because XML allows both kinds. A level takes 10 bytes, so the text comes to about
// 700,000.
juce::MemoryBlock deeplyNestedStateBlob(juce::juce_wchar quote)
{
    // Each level hides its tag's end behind a quoted "/>": 70,000 levels under 1 MiB.
    const juce::String q = juce::String::charToString(quote);
    juce::MemoryOutputStream text;
    text << "<STATE>";
    for (int i = 0; i < 70000; ++i)
        text << "<a x=" << q << "/>" << q << ">";
    text << "</STATE>";
    const auto xml = text.toString();
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out(blob, false);
    out.writeInt(0x21324356); // the plug-in's binary XML wrapper, little-endian
    // The length includes the terminating zero, which the next line writes as well.
    out.writeInt(static_cast<int>(xml.getNumBytesAsUTF8() + 1));
    out.write(xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
    // Trims the blob to what was written. This has to happen before the return, while the stream
    // still exists.
    out.flush();
    return blob;
}

TEST_F(HostedPlugin, HostileComponentStatesChangeNothing)
{
    // Moves the parameters away from their defaults. The valid state built below holds defaults,
    // so a case that is applied in full or in part, or that resets the plug-in, shows up in the
    // texts.
    for (auto* p : automatable(*plugin))
        p->setValueNotifyingHost(0.3f);
    auto texts = [this]
    {
        juce::StringArray shown;
        for (auto* p : automatable(*plugin))
            shown.add(p->getText(p->getValue(), 100));
        return shown;
    };
    const auto before = texts();

    juce::MemoryBlock valid;
    createInstance()->getStateInformation(valid);
    // Undoes the host's wrapping to get at the plug-in's own state, which the truncated and the
    // oversized case are made from.
    const auto validComponent = [&]
    {
        auto head = juce::AudioProcessor::getXmlFromBinary(valid.getData(), static_cast<int>(valid.getSize()));
        juce::MemoryBlock component;
        component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText());
        return component;
    }();
    // The valid state under a name of 2,000,000 characters: more than a preset file may hold.
    const auto oversizedComponent = [&]
    {
        auto document = juce::AudioProcessor::getXmlFromBinary(validComponent.getData(),
                                                               static_cast<int>(validComponent.getSize()));
        // Only the name changes and the document stays well formed, so its size is the one thing
        // that can get it refused.
        document->getChildByName("PRESET")->setAttribute("PRESET_NAME", juce::String::repeatedString("a", 2000000));
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary(*document, component);
        return component;
    }();
    juce::MemoryBlock random(4096);
    std::mt19937 rng(11);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = static_cast<char>(rng());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"deep, double quotes", deeplyNestedStateBlob('"')},
        {"deep, single quotes", deeplyNestedStateBlob('\'')},
        {"empty", juce::MemoryBlock()},
        {"random bytes", random},
        {"truncated", juce::MemoryBlock(validComponent.getData(), validComponent.getSize() / 2)},
        {"larger than a preset file", oversizedComponent},
    };
    // The cases run one after another on the same instance and are all compared with the texts
    // from before the first, so a delayed effect of an earlier case would show as well.
    for (const auto& [what, component] : cases)
    {
        // Wrapped the way the host does it, so that the bad bytes get through the hosting layer
        // and reach the plug-in.
        const auto host = asHostState(component);
        plugin->setStateInformation(host.getData(), static_cast<int>(host.getSize()));
        EXPECT_EQ(texts(), before) << what;
    }
}

// Rejects NaN, infinities and subnormal numbers, which many processors handle slowly. Zero passes.
bool isClean(float x)
{
    return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL;
}

TEST_F(HostedPlugin, AnyBlockSizeAndRateWithNotesAndAutomationGivesCleanOutput)
{
    const int blockSizes[] = {1, 7, 64, 512, 4096};
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto params = automatable(*plugin);

    for (const double rate : rates)
    {
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(blockSize));
            // The same instance is prepared again for each combination, and the parameter values
            // left by the automation carry over, so later rounds start from a random patch.
            plugin->prepareToPlay(rate, blockSize);
            juce::AudioBuffer<float> buffer(2, blockSize);
            // About 50 ms of audio, but at least 4 blocks: one sample at a time at 44.1 kHz makes
            // 2205 blocks, while 4096 samples at 192 kHz would make only 2 and are raised to 4.
            const int blocks = juce::jmax(4, static_cast<int>(rate * 0.05) / blockSize);
            int dirty = 0;
            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                // Each third block starts a note and releases another, chosen independently, so
                // releases of notes that are not sounding occur too. Scaling by blockSize - 1
                // keeps the events inside the block, and a block of one sample gets them at 0.
                if (b % 3 == 0)
                {
                    const int note = 24 + static_cast<int>(unit(rng) * 80.0f);
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(1 + unit(rng) * 126)),
                                  static_cast<int>(unit(rng) * (blockSize - 1)));
                    midi.addEvent(juce::MidiMessage::noteOff(1, 24 + static_cast<int>(unit(rng) * 80.0f)),
                                  static_cast<int>(unit(rng) * (blockSize - 1)));
                }
                for (int k = 0; k < 3; ++k)
                    params[static_cast<size_t>(unit(rng) * (params.size() - 1))]->setValueNotifyingHost(unit(rng));
                buffer.clear();
                plugin->processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        if (!isClean(buffer.getSample(ch, s)))
                            ++dirty;
            }
            // Bad samples are counted and reported once for each combination, instead of one
            // message per sample.
            EXPECT_EQ(dirty, 0);
            plugin->releaseResources();
        }
    }
}

TEST_F(HostedPlugin, ANoteSoundsAfterTheStartDelayAndReleasesToSilence)
{
    // The shortest release, so that the wait for silence at the end can be short.
    parameterNamed("OP 1 Release")->setValueNotifyingHost(0.0f);
    parameterNamed("OP 2 Level")->setValueNotifyingHost(0.5f);
    plugin->prepareToPlay(48000.0, 512);

    // Let the main volume settle from its start at 0 before the note.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer none;
    // 40 blocks of 512 samples are about 427 ms at 48 kHz.
    for (int i = 0; i < 40; ++i)
        plugin->processBlock(buffer, none);

    juce::MidiBuffer on;
    // At offset 0, so that the start delay covers exactly the first 64 samples of this block.
    on.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    buffer.clear();
    plugin->processBlock(buffer, on);

    for (int s = 0; s < 64; ++s)
        EXPECT_EQ(buffer.getSample(0, s), 0.0f) << "sample " << s;
    float peak = 0.0f;
    for (int s = 64; s < 512; ++s)
    {
        // With stereo width and unison at their default of 0 both channels carry the same samples,
        // bit for bit.
        EXPECT_EQ(buffer.getSample(0, s), buffer.getSample(1, s));
        peak = std::max(peak, std::abs(buffer.getSample(0, s)));
    }
    EXPECT_GT(peak, 0.01f);

    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    // The release starts at the first sample of this block. With the four blocks after it that
    // makes 2560 samples, about 53 ms, roughly twice the release time given below.
    plugin->processBlock(buffer, off);
    // The shortest carrier release still takes about 26 ms.
    for (int i = 0; i < 4; ++i)
        plugin->processBlock(buffer, none);
    buffer.clear();
    plugin->processBlock(buffer, none);
    // Exactly 0 on both channels, not merely quiet, which agrees with the reported tail length of
    // 0.
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
    plugin->releaseResources();
}

// What the plug-in stored as its interface scale, read back from the state it hands the host.
float storedInterfaceScale(juce::AudioPluginInstance& instance)
{
    // Unpacks two layers: the host's document holds the component state as text, and that state is
    // itself a document with the scale among its properties. If a layer or the attribute is
    // missing the result is -1, which no real scale equals, so the caller's comparison fails.
    juce::MemoryBlock blob;
    instance.getStateInformation(blob);
    // JUCE's hosting wraps the component state as base64 text in its own document.
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    if (wrapper == nullptr || wrapper->getChildByName("IComponent") == nullptr)
        return -1.0f;
    juce::MemoryBlock component;
    component.fromBase64Encoding(wrapper->getChildByName("IComponent")->getAllSubText());
    const auto state =
        juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    if (state == nullptr || state->getChildByName("PROPERTIES") == nullptr)
        return -1.0f;
    return static_cast<float>(state->getChildByName("PROPERTIES")->getDoubleAttribute("uiscale", -1.0));
}

// Runs the message loop so that posted calls and window events are handled. It has to be called on
// the message thread, which here is the thread that runs the tests.
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

TEST_F(HostedPlugin, TheEditorOpensResizesWithinItsLimitsAndClosesTwentyTimes)
{
    ASSERT_TRUE(plugin->hasEditor());
    struct Resize
    {
        int askW, askH, width, height;
    };
    // The limits are 500 x 300 and 1600 x 960, and every size has the ratio 5:3. Asking for 100 x
    // 60 gives 500 x 300 and a stored scale of 0.625; asking for 4000 x 2400 gives 1600 x 960 and
    // a scale of 2. The row of 800 x 480 must stay last, because the next round expects the editor
    // to open at that size.
    const Resize resizes[] = {
        {560, 336, 560, 336},    {1000, 600, 1000, 600}, {100, 60, 500, 300},
        {4000, 2400, 1600, 960}, {800, 480, 800, 480},
    };
    // The host's window, which the plug-in's view is embedded in.
    juce::Component window;
    window.setBounds(50, 50, 1700, 1000);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setVisible(true);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("opening " + juce::String(round + 1));
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        // The window opens at the scale that the last resize stored.
        EXPECT_EQ(editor->getWidth(), 800);
        EXPECT_EQ(editor->getHeight(), 480);

        window.addAndMakeVisible(*editor);
        pump(10);
        for (const auto& r : resizes)
        {
            editor->setSize(r.askW, r.askH);
            EXPECT_EQ(editor->getWidth(), r.width) << r.askW << " x " << r.askH;
            EXPECT_EQ(editor->getHeight(), r.height) << r.askW << " x " << r.askH;
            EXPECT_FLOAT_EQ(storedInterfaceScale(*plugin), static_cast<float>(r.width) / 800.0f);
        }
        // JUCE's X11 embedding posts calls that refer to the view by address: let them run
        // before the view goes.
        pump(50);
        // The editor has to go before the next round, since createEditorIfNeeded() hands back an
        // editor that is still open instead of making a new one.
        editor.reset();
        pump(5);
    }
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Sets up JUCE's message manager, which the hosting and the editor test depend on, and keeps
    // it until all tests have finished.
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();
    return RUN_ALL_TESTS();
}
