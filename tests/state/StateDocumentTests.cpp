/*
 * Checks that a sound saved by one StateManager comes back in another, and what happens when the
 * saved XML is damaged, out of range or not a state at all. A test typically fills a source rig,
 * turns its state into XML text and back, edits that document, loads it into a target rig and
 * compares values read through the public getters. Cases run on fresh rigs, so nothing carries
 * over from one to the next. The last two tests leave the document's content aside: one covers
 * when listeners hear about a load, the other covers saving and loading on a second thread during
 * edits.
 */
#include "state/PresetFiles.h"
#include "tests/support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <thread>

namespace
{
// A sound that differs from the defaults in every value.
void makeDistinctSound(StateManager& state, float normalized)
{
    // Reaches host parameters only, so the scale and the version are set separately below.
    setAllHostParametersTo(state, normalized);
    state.setParameterValue(ParamIndex::UI_SCALE, 1.25f + normalized);
    state.setParameterValue(ParamIndex::PLUGIN_VERSION, 3.0f);
    // For 0.3 this gives "pad 0.3", the text that the tests below compare against.
    state.setPresetName("pad " + juce::String(normalized));
}

// The caller owns the parsed copy, so a test can damage it without touching the state it came
// from.
std::unique_ptr<juce::XmlElement> documentOf(StateManager& state)
{
    // Through text, as the host and preset files store it.
    return juce::parseXML(state.getState().createXml()->toString());
}

// Position in the result equals the ParameterIndex, which lets callers pick single values and look
// up names in PARAMETER_SPECS. Parameters that are not host parameters are included.
std::vector<float> valuesOf(StateManager& state)
{
    std::vector<float> values;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        values.push_back(state.getParameterValue(static_cast<ParameterIndex>(i)));
    return values;
}

// Values pass through normalisation on the way in, which may move them by a rounding step.
void expectSameValues(const std::vector<float>& actual, const std::vector<float>& expected, const char* what = "")
{
    // The tolerance grows with the value but never drops below 1e-4: an expected 70 may be off by
    // 0.0071, an expected 0 by 0.0001. The expected list must be at least as long as the actual
    // one.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f * (1.0f + std::abs(expected[i])))
            << what << ": " << PARAMETER_SPECS[i].name;
}

// Setting a parameter can add the modified mark to the name, so tests that only care which name
// was loaded compare without it.
juce::String nameWithoutMark(StateManager& state)
{
    return PresetFiles::withoutModifiedMark(state.getPresetName());
}

std::set<juce::String> paramIdsInState(StateManager& state)
{
    std::set<juce::String> ids;
    // A ValueTree is a counted reference, so this node outlives the temporary returned by
    // getState(). If the child is absent the tree is invalid, the loop does nothing and the result
    // is an empty set.
    const auto parameters = state.getState().getChildWithName(StateTree::PARAMETERS);
    for (const auto& child : parameters)
        ids.insert(child.getProperty("id").toString());
    return ids;
}

std::set<juce::String> allHostNames()
{
    // Built from the specs instead of a written list, so a host parameter added later is expected
    // without changing the tests.
    std::set<juce::String> names;
    for (const auto& spec : PARAMETER_SPECS)
        if (spec.isHostParameter)
            names.insert(spec.name);
    return names;
}

TEST(StateDocument, RoundTripRestoresEveryValueTheScaleAndThePresetName)
{
    StateRig source, target;
    makeDistinctSound(*source, 0.3f);
    source->setParameterValue(ParamIndex::CUTOFF, 70.0f); // marks modified

    // Passing false takes the scale from the document, so UI_SCALE is part of the comparison
    // below.
    ASSERT_TRUE(target->loadState(documentOf(*source).get(), false));
    expectSameValues(valuesOf(*target), valuesOf(*source));
    EXPECT_EQ(target->getPresetName(), "pad 0.3*"); // a host session keeps its modified mark
}

TEST(StateDocument, OnlyAStateRootIsAcceptedWhateverItsCase)
{
    StateRig source;
    makeDistinctSound(*source, 0.3f);
    const auto text = source->getState().createXml()->toString();

    struct Case
    {
        juce::String root;
        bool accepted;
    };
    for (const auto& c :
         {Case{"STATE", true}, Case{"state", true}, Case{"State", true}, Case{"PRESET", false}, Case{"STATES", false}})
    {
        StateRig target;
        const auto before = valuesOf(*target);
        auto document = juce::parseXML(text);
        document->setTagName(c.root);
        EXPECT_EQ(target->loadState(document.get(), false), c.accepted) << c.root;
        // Works in both directions: a rejected document must leave the values exactly as they
        // were, and an accepted one must change at least one of them.
        EXPECT_EQ(valuesOf(*target) == before, !c.accepted) << c.root;
    }
    StateRig target;
    EXPECT_FALSE(target->loadState(nullptr, false));
}

TEST(StateDocument, BrokenPartsKeepTheirCurrentValuesAndTheRestLoads)
{
    using Mutation = std::function<void(juce::XmlElement&)>;
    // The returned function runs long after this call has ended, so it captures id and value by
    // copy.
    auto setParam = [](const juce::String& id, const juce::String& value)
    {
        return [id, value](juce::XmlElement& root)
        {
            for (auto* param : root.getChildByName("PARAMETERS")->getChildIterator())
                if (param->getStringAttribute("id") == id)
                    param->setAttribute("value", value);
        };
    };
    // The true argument deletes the detached element, which would otherwise leak.
    auto removeChild = [](const juce::String& tag)
    { return [tag](juce::XmlElement& root) { root.removeChildElement(root.getChildByName(tag), true); }; };
    auto setProperty = [](const juce::String& name, const juce::String& value)
    { return [name, value](juce::XmlElement& root) { root.getChildByName("PROPERTIES")->setAttribute(name, value); }; };

    struct Case
    {
        const char* what;
        Mutation mutate;
        std::set<int> keep; // indices that must keep the target's value
        // True where the document no longer offers a name, so the target's own must survive.
        bool keepName;
    };
    std::set<int> allHost;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (PARAMETER_SPECS[i].isHostParameter)
            allHost.insert(i);

    const Case cases[] = {
        {"no PARAMETERS", removeChild("PARAMETERS"), allHost, false},
        {"no PROPERTIES", removeChild("PROPERTIES"), {ParamIndex::PLUGIN_VERSION, ParamIndex::UI_SCALE}, false},
        {"no PRESET", removeChild("PRESET"), {}, true},
        {"one PARAM missing",
         [](juce::XmlElement& root)
         {
             auto* parameters = root.getChildByName("PARAMETERS");
             for (auto* param : parameters->getChildIterator())
                 if (param->getStringAttribute("id") == "Voice Count")
                 {
                     // The iterator stands on the element deleted here, so the loop has to stop
                     // before it advances.
                     parameters->removeChildElement(param, true);
                     break;
                 }
         },
         {ParamIndex::VOICE_COUNT},
         false},
        {"nan", setParam("Cutoff", "nan"), {ParamIndex::CUTOFF}, false},
        {"inf", setParam("Cutoff", "inf"), {ParamIndex::CUTOFF}, false},
        {"-inf", setParam("Cutoff", "-inf"), {ParamIndex::CUTOFF}, false},
        {"beyond float", setParam("Cutoff", "1e999"), {ParamIndex::CUTOFF}, false},
        {"text", setParam("Cutoff", "abc"), {ParamIndex::CUTOFF}, false},
        {"number with junk", setParam("Cutoff", "12abc"), {ParamIndex::CUTOFF}, false},
        {"empty", setParam("Cutoff", ""), {ParamIndex::CUTOFF}, false},
        {"scale nan", setProperty("uiscale", "nan"), {ParamIndex::UI_SCALE}, false},
        {"version missing",
         [](juce::XmlElement& root) { root.getChildByName("PROPERTIES")->removeAttribute("plugin_version"); },
         {ParamIndex::PLUGIN_VERSION},
         false},
        {"name missing",
         [](juce::XmlElement& root) { root.getChildByName("PRESET")->removeAttribute("PRESET_NAME"); },
         {},
         true},
    };

    for (const auto& c : cases)
    {
        StateRig source, target;
        makeDistinctSound(*source, 0.3f);
        // With 0.8 here against 0.3 in the source, a Cutoff that was kept can be told from one
        // that was loaded.
        makeDistinctSound(*target, 0.8f);
        const auto sourceValues = valuesOf(*source);
        const auto targetValues = valuesOf(*target);
        const auto targetName = nameWithoutMark(*target);

        auto document = documentOf(*source);
        c.mutate(*document);
        // One broken part must not make the load as a whole report failure.
        ASSERT_TRUE(target->loadState(document.get(), false)) << c.what;

        std::vector<float> expected;
        // Mixes the two snapshots by index. In the "nan" case only CUTOFF comes from the target,
        // and all other values must be the source's.
        for (int i = 0; i < NUM_PARAMETERS; ++i)
            expected.push_back(c.keep.count(i) ? targetValues[static_cast<size_t>(i)]
                                               : sourceValues[static_cast<size_t>(i)]);
        expectSameValues(valuesOf(*target), expected, c.what);
        EXPECT_EQ(nameWithoutMark(*target), c.keepName ? targetName : juce::String("pad 0.3")) << c.what;
        EXPECT_EQ(paramIdsInState(*target), allHostNames()) << c.what; // later states omit nothing
    }
}

TEST(StateDocument, APresetNameIsKeptUpToTheLongestNameAPresetFileCanHave)
{
    // Finds the limit by asking isValidName about ever longer names, so no number is repeated
    // here. It stops at the first length that is refused, and therefore relies on there being one.
    const int longestPlainName = []
    {
        int length = 0;
        while (PresetFiles::isValidName(juce::String::repeatedString("a", length + 1)))
            ++length;
        return length;
    }();
    // The plain names lie at the limit and one past it. The third kind has as many characters as
    // the longest plain name but two or three bytes for each, which tells a limit in bytes from
    // one in characters.
    const juce::String cases[] = {
        "warm pad",
        juce::String::repeatedString("a", longestPlainName),
        juce::String::repeatedString("a", longestPlainName + 1),
        longPresetName(longestPlainName),
        longPresetName(400000), // 1 MB of text
    };
    for (const auto& name : cases)
    {
        // Traces the length because the longest name would flood the output with 400,000
        // characters.
        SCOPED_TRACE(name.length());
        StateRig source, target;
        auto document = documentOf(*source);
        document->getChildByName("PRESET")->setAttribute("PRESET_NAME", name);
        ASSERT_TRUE(target->loadState(document.get(), false));
        expectNameCutForAPresetFile(nameWithoutMark(*target), name);
    }
}

TEST(StateDocument, LoadedValuesAreClampedToTheirRanges)
{
    struct Case
    {
        const char* param; // empty: the uiscale property
        const char* text;
        ParameterIndex index;
        float expected;
    };
    // Both ends of a range are covered, and rounding too: a voice count of 8.6 lies within the
    // range but must become 9.
    const Case cases[] = {
        {"Voice Count", "99", ParamIndex::VOICE_COUNT, 16.0f},
        {"Voice Count", "8.6", ParamIndex::VOICE_COUNT, 9.0f},
        {"Pitch Offset", "-1000", ParamIndex::PITCH_OFFSET, -96.0f},
        {"", "9", ParamIndex::UI_SCALE, 2.0f},
        {"", "0.1", ParamIndex::UI_SCALE, 0.5f},
        {"", "-3", ParamIndex::UI_SCALE, 0.5f},
    };
    for (const auto& c : cases)
    {
        StateRig rig;
        auto document = documentOf(*rig);
        if (juce::String(c.param).isEmpty())
            document->getChildByName("PROPERTIES")->setAttribute("uiscale", c.text);
        else
            for (auto* param : document->getChildByName("PARAMETERS")->getChildIterator())
                if (param->getStringAttribute("id") == c.param)
                    param->setAttribute("value", c.text);
        rig->loadState(document.get(), false);
        EXPECT_FLOAT_EQ(rig->getParameterValue(c.index), c.expected) << c.param << " " << c.text;
    }
}

TEST(StateDocument, KeepingTheScaleLeavesTheRunningAndTheStoredValue)
{
    StateRig source;
    source->setParameterValue(ParamIndex::UI_SCALE, 2.0f);
    const auto document = documentOf(*source);

    StateRig kept, taken;
    kept->setParameterValue(ParamIndex::UI_SCALE, 1.25f);
    // True keeps the target's scale, so 1.25 must survive although the document says 2.0.
    kept->loadState(document.get(), true);
    taken->loadState(document.get(), false);
    // A host saving right after a preset load must store the scale of the open window.
    EXPECT_EQ(kept->getParameterValue(ParamIndex::UI_SCALE), 1.25f);
    // Reads the saved tree as well as the running value, since a load could update one and not the
    // other.
    EXPECT_EQ(static_cast<float>(kept->getState().getChildWithName(StateTree::PROPERTIES).getProperty("uiscale")),
              1.25f);
    EXPECT_EQ(taken->getParameterValue(ParamIndex::UI_SCALE), 2.0f);
}

TEST(StateDocument, LoadingNotifiesTheChangedParametersOnly)
{
    StateRig source, target;
    // The target stays at its defaults, so these two parameters are the only differences the load
    // can find.
    source->setParameterValue(ParamIndex::CUTOFF, 10.0f);
    source->setParameterValue(ParamIndex::VOICE_COUNT, 2.0f);
    RecordingListener listener(*target);
    target->addListener(&listener);

    target->loadState(documentOf(*source).get(), false);
    // Nothing may be delivered from inside loadState; the calls arrive once the message loop runs.
    EXPECT_TRUE(listener.calls.empty());
    deliverNotifications();
    // A set ignores order and repeats, so the test fixes which parameters are reported but not how
    // often.
    std::set<juce::String> names;
    for (const auto& name : listener.names())
        names.insert(name);
    EXPECT_EQ(names, (std::set<juce::String>{"Cutoff", "Voice Count"}));
    // The listener is destroyed before the target, which must not be left holding a pointer to it.
    target->removeListener(&listener);
}

TEST(StateDocument, HostThreadStateCallsSurviveMessageThreadEdits)
{
    StateRig rig;
    const auto document = documentOf(*rig);
    std::atomic<bool> stop{false};
    // Plays the host: it saves and reloads the same state over and over while the loop below edits
    // it from the test's thread.
    std::thread host(
        [&]
        {
            while (!stop)
            {
                auto xml = rig->getState().createXml();
                rig->loadState(xml.get(), false);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        rig->setPresetName("name " + juce::String(i));
        rig->setParameterValue(ParamIndex::UI_SCALE, 1.0f + static_cast<float>(i % 10) / 10.0f);
        // A reload may put back an earlier name at any moment, so the exact text can't be
        // predicted, only that there is one.
        EXPECT_FALSE(rig->getPresetName().isEmpty());
    }
    stop = true;
    // The thread uses locals by reference, and destroying it unjoined would end the program. Once
    // it has joined, the final check reads a state that no one else is changing.
    host.join();
    EXPECT_EQ(paramIdsInState(*rig), allHostNames());
}
} // namespace
