#include "state/StateManager.h"

#include "core/params/BoundedXmlReader.h"
#include "core/params/UserFolder.h"
#include "state/PresetFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace
{
const juce::Identifier PARAM_TAG{"PARAM"};

// Children are matched like the root: without regard to case.
const juce::XmlElement* firstChild(const juce::XmlElement& parent, const juce::Identifier& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag.toString()))
            return child;
    return nullptr;
}

const juce::XmlElement* findParam(const juce::XmlElement& parameters, const juce::String& id)
{
    for (auto* child : parameters.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(PARAM_TAG.toString()) && child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// A stored number: the whole text must be one decimal number ("C" locale) that is finite as a
// float. Anything else means "keep the current value".
std::optional<float> readNumber(const juce::XmlElement& element, const juce::String& attribute)
{
    if (!element.hasAttribute(attribute))
        return std::nullopt;
    const auto text = element.getStringAttribute(attribute).trim();
    if (text.isEmpty())
        return std::nullopt;

    const std::string digits = text.toStdString();
    const char* first = digits.data();
    const char* const last = first + digits.size();
    if (*first == '+' && first + 1 != last && first[1] != '-')
        ++first; // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    if (!std::isfinite(value) || std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}

bool readFlag(const juce::XmlElement& element, const juce::String& attribute)
{
    const auto text = element.getStringAttribute(attribute).trim();
    return text == "1" || text.equalsIgnoreCase("true");
}

// The changing thread may be the audio thread, where a lock hidden in an atomic is not acceptable.
static_assert(std::atomic<juce::uint64>::is_always_lock_free && std::atomic<float>::is_always_lock_free);

bool isValidIndex(ParameterIndex index) noexcept
{
    return index < NUM_PARAMETERS;
}
} // namespace

StateManager::StateManager(juce::AudioProcessor& processor) : presetsFolder(getUserDataFolder().getChildFile("Presets"))
{
    random.setSeedRandomly();
    createParameters(processor);
    createPresetTree();
    // The notification timer starts with the first listener.
}

StateManager::~StateManager()
{
    // Undelivered changes die with us: the timer is the only thing that delivers them.
    stopTimer();
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (hostParameters[static_cast<size_t>(i)] != nullptr)
            apvts->removeParameterListener(PARAMETER_SPECS[i].name, this);
}

namespace
{
// A float parameter with a whole-number interval is stepped for the host: VST3 hosts only show
// a step count for parameters that call themselves discrete.
class HostParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    bool isDiscrete() const override { return range.interval > 0.0f; }
    // AudioParameterFloat reports the default step count whatever its interval.
    int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }
    // A two-state parameter is a switch; CLAP hosts show only boolean parameters as stepped.
    bool isBoolean() const override { return isDiscrete() && getNumSteps() == 2; }
};
} // namespace

std::unique_ptr<juce::AudioParameterFloat> StateManager::createParameter(ParameterIndex index,
                                                                         const ParameterSpec& spec)
{
    const ParameterSpec* entry = &spec;
    const auto attributes =
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction([entry](float value, int maximumLength)
                                         { return parameterValueToText(*entry, value, maximumLength); })
            .withValueFromStringFunction([entry](const juce::String& text)
                                         { return parameterTextToValue(*entry, text); })
            .withLabel({})
            .withCategory(juce::AudioProcessorParameter::genericParameter);
    return std::make_unique<HostParameter>(juce::ParameterID{spec.name, index + 1}, spec.name, spec.range,
                                           spec.defaultValue, attributes);
}

void StateManager::createParameters(juce::AudioProcessor& processor)
{
    properties = juce::ValueTree(StateTree::PROPERTIES);
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        if (spec.isHostParameter)
        {
            layout.add(createParameter(static_cast<ParameterIndex>(i), spec));
        }
        else
        {
            properties.setProperty(spec.id, static_cast<double>(spec.defaultValue), nullptr);
            internalValues[static_cast<size_t>(i)].store(spec.defaultValue);
            valueSources[static_cast<size_t>(i)] = &internalValues[static_cast<size_t>(i)];
        }
    }

    // No undo manager: nothing ever undoes, and its history would grow without bound under automation.
    apvts = std::make_unique<juce::AudioProcessorValueTreeState>(processor, nullptr, StateTree::PARAMETERS,
                                                                 std::move(layout));

    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        if (!spec.isHostParameter)
            continue;
        hostParameters[static_cast<size_t>(i)] = apvts->getParameter(spec.name);
        valueSources[static_cast<size_t>(i)] = apvts->getRawParameterValue(spec.name);
        jassert(hostParameters[static_cast<size_t>(i)] != nullptr && valueSources[static_cast<size_t>(i)] != nullptr);
        apvts->addParameterListener(spec.name, this);
    }

    // The framework's parameter adapters allocate on the first change they pass on. Pass one on
    // here, on the constructing thread, so that host automation on the audio thread never does.
    for (auto* parameter : hostParameters)
        if (parameter != nullptr)
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
    for (auto& pending : pendingChange)
        pending.store(0);
}

void StateManager::createPresetTree()
{
    const juce::ScopedLock lock(treeLock);
    preset = juce::ValueTree(StateTree::PRESET);
    preset.setProperty(StateTree::PRESET_NAME, defaultPresetName, nullptr);
}

//==============================================================================
float StateManager::getParameterValue(ParameterIndex index) const noexcept
{
    if (!isValidIndex(index))
        return 0.0f;
    const auto* source = valueSources[index];
    return source != nullptr ? source->load(std::memory_order_relaxed) : 0.0f;
}

void StateManager::setParameterValue(ParameterIndex index, float value)
{
    if (!isValidIndex(index) || !std::isfinite(value))
        return;
    if (hostParameters[index] != nullptr)
    {
        const auto& range = PARAMETER_SPECS[index].range;
        setParameterValueNormalized(index, range.convertTo0to1(range.snapToLegalValue(value)));
    }
    else
    {
        setInternalValue(index, value);
    }
}

void StateManager::setParameterValueNormalized(ParameterIndex index, float normalized)
{
    if (!isValidIndex(index) || !std::isfinite(normalized))
        return;
    normalized = juce::jlimit(0.0f, 1.0f, normalized);
    if (auto* parameter = hostParameters[index])
    {
        // A write of the current value is no change: it neither reaches the host nor marks the preset.
        if (juce::exactlyEqual(parameter->getValue(), normalized))
            return;
        parameter->setValueNotifyingHost(normalized);
        markPresetModified(index);
    }
    else
    {
        setInternalValue(index, PARAMETER_SPECS[index].range.convertFrom0to1(normalized));
    }
}

void StateManager::setInternalValue(ParameterIndex index, float value)
{
    const juce::ScopedLock lock(treeLock);
    properties.setProperty(PARAMETER_SPECS[index].id, static_cast<double>(value), nullptr);
    internalValues[index].store(value);
}

void StateManager::markPresetModified(ParameterIndex index)
{
    // The interface scale and the version are not part of the sound.
    if (hostParameters[index] == nullptr)
        return;
    const juce::ScopedLock lock(treeLock);
    preset.setProperty(StateTree::PRESET_MODIFIED, true, nullptr);
}

void StateManager::beginParameterGesture(ParameterIndex index)
{
    if (!isValidIndex(index) || hostParameters[index] == nullptr)
        return;
    // Two controls may drive one parameter: the host sees one gesture while either holds it.
    if (openGestures[index]++ == 0)
        hostParameters[index]->beginChangeGesture();
}

void StateManager::endParameterGesture(ParameterIndex index)
{
    if (!isValidIndex(index) || hostParameters[index] == nullptr || openGestures[index] == 0)
        return;
    if (--openGestures[index] == 0)
        hostParameters[index]->endChangeGesture();
}

void StateManager::resetParameter(ParameterIndex index)
{
    if (isValidIndex(index))
        setParameterValue(index, PARAMETER_SPECS[index].defaultValue);
}

juce::RangedAudioParameter* StateManager::getParameter(ParameterIndex index) const
{
    return isValidIndex(index) ? hostParameters[index] : nullptr;
}

juce::String StateManager::getParameterText(ParameterIndex index, int maximumStringLength) const
{
    if (!isValidIndex(index))
        return {};
    const float value = getParameterValue(index);
    if (auto* parameter = hostParameters[index])
        return parameter->getText(parameter->convertTo0to1(value), maximumStringLength);
    return parameterValueToText(PARAMETER_SPECS[index], value, maximumStringLength);
}

//==============================================================================
void StateManager::addListener(ParameterListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (listener == nullptr)
        return;
    if (!isTimerRunning())
    {
        // Changes made while nobody listened are told to nobody, as the timer, had it run, would have done.
        for (auto& pending : pendingChange)
            pending.store(0);
        startTimer(notificationIntervalMs);
    }
    listeners.push_back(listener);
}

void StateManager::removeListener(ParameterListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void StateManager::parameterChanged(const juce::String& parameterID, float)
{
    // Any thread, the audio thread included: no allocation, no lock. The framework passes the
    // parameter's own ID string, so the address usually identifies it without comparing text.
    int index = -1;
    for (int i = 0; i < NUM_PARAMETERS && index < 0; ++i)
        if (hostParameters[static_cast<size_t>(i)] != nullptr &&
            &hostParameters[static_cast<size_t>(i)]->paramID == &parameterID)
            index = i;
    for (int i = 0; i < NUM_PARAMETERS && index < 0; ++i)
        if (hostParameters[static_cast<size_t>(i)] != nullptr &&
            hostParameters[static_cast<size_t>(i)]->paramID == parameterID)
            index = i;
    if (index < 0)
        return;

    auto& pending = pendingChange[static_cast<size_t>(index)];
    if (pending.load() != 0)
        return; // already queued; the listener will read the latest value
    juce::uint64 expected = 0;
    pending.compare_exchange_strong(expected, changeSequence.fetch_add(1) + 1);
}

bool StateManager::hasUndeliveredChanges() const noexcept
{
    if (!isTimerRunning())
        return false;
    for (const auto& change : pendingChange)
        if (change.load() != 0)
            return true;
    return false;
}

void StateManager::timerCallback()
{
    if (!deliverPendingChanges())
        return; // a listener ended this instance
    // With nobody left to tell, the timer stops after this last round (which told the changes made until now
    // to nobody) and the next listener starts it again.
    if (listeners.empty())
        stopTimer();
}

bool StateManager::deliverPendingChanges()
{
    std::array<std::pair<juce::uint64, int>, NUM_PARAMETERS> due{};
    int count = 0;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (const auto sequence = pendingChange[static_cast<size_t>(i)].load(); sequence != 0)
            due[static_cast<size_t>(count++)] = {sequence, i};
    if (count == 0)
        return true;

    std::sort(due.begin(), due.begin() + count);
    // Cleared before delivery: a change made from now on queues again and is not lost.
    for (int k = 0; k < count; ++k)
        pendingChange[static_cast<size_t>(due[static_cast<size_t>(k)].second)].store(0);

    if (listeners.empty())
        return true;

    // A listener may add or remove listeners, or even end this instance, while we deliver.
    const std::weak_ptr<int> alive = lifetimeToken;
    for (int k = 0; k < count; ++k)
    {
        const auto& name = PARAMETER_SPECS[due[static_cast<size_t>(k)].second].name;
        const auto snapshot = listeners;
        for (auto* listener : snapshot)
        {
            if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
                continue;
            try
            {
                listener->parameterChanged(name);
            }
            catch (...)
            {
                // One faulty listener must not keep the others from updating.
            }
            if (alive.expired())
                return false;
        }
    }
    return true;
}

//==============================================================================
juce::ValueTree StateManager::getState() const
{
    juce::ValueTree state(StateTree::STATE);
    state.appendChild(apvts->copyState(), nullptr);
    const juce::ScopedLock lock(treeLock);
    state.appendChild(properties.createCopy(), nullptr);
    state.appendChild(preset.createCopy(), nullptr);
    return state;
}

bool StateManager::loadState(const juce::XmlElement* document, bool keepUiScale)
{
    if (document == nullptr || !document->getTagName().equalsIgnoreCase(StateTree::STATE.toString()))
        return false;

    // Parameters are set one by one instead of replacing the parameter tree's children, so the
    // tree keeps one PARAM per parameter whatever the document lacks.
    if (const auto* parameters = firstChild(*document, StateTree::PARAMETERS))
    {
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            auto* parameter = hostParameters[static_cast<size_t>(i)];
            if (parameter == nullptr)
                continue;
            const auto& spec = PARAMETER_SPECS[i];
            const auto* param = findParam(*parameters, spec.name);
            if (param == nullptr)
                continue;
            const auto value = readNumber(*param, "value");
            if (!value)
                continue;
            const float normalized = parameter->convertTo0to1(juce::jlimit(spec.range.start, spec.range.end, *value));
            if (!juce::exactlyEqual(normalized, parameter->getValue()))
                parameter->setValueNotifyingHost(normalized);
        }
    }

    const juce::ScopedLock lock(treeLock);
    if (const auto* loaded = firstChild(*document, StateTree::PROPERTIES))
    {
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            const auto& spec = PARAMETER_SPECS[i];
            if (spec.isHostParameter)
                continue;
            auto value = readNumber(*loaded, spec.id.toString());
            if (!value)
                continue;
            if (i == ParamIndex::UI_SCALE)
                value = juce::jlimit(0.5f, 2.0f, *value);
            // A preset keeps the window at its current size, and the stored scale with it.
            if (keepUiScale && spec.shortName == "uiscale")
                continue;
            properties.setProperty(spec.id, static_cast<double>(*value), nullptr);
            internalValues[static_cast<size_t>(i)].store(*value);
        }
    }

    bool modified = false;
    if (const auto* loaded = firstChild(*document, StateTree::PRESET))
    {
        if (loaded->hasAttribute(StateTree::PRESET_NAME.toString()))
            preset.setProperty(StateTree::PRESET_NAME,
                               PresetFiles::boundedName(loaded->getStringAttribute(StateTree::PRESET_NAME.toString())),
                               nullptr);
        modified = readFlag(*loaded, StateTree::PRESET_MODIFIED.toString());
    }
    preset.setProperty(StateTree::PRESET_MODIFIED, modified, nullptr);
    return true;
}

//==============================================================================
bool StateManager::savePreset(const juce::String& typedName)
{
    // Blanks around a typed name are easy to miss, so they never become part of the file name.
    const auto name = PresetFiles::withoutModifiedMark(typedName.trim()).trim();
    const auto folder = getUserPresetsFolder();
    const auto target = PresetFiles::fileForName(folder, name);
    if (target == juce::File() || !target.isAChildOf(presetsFolder))
        return false;
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return false;
    if (!folder.isDirectory())
        return false;

    auto document = getState();
    auto presetChild = document.getChildWithName(StateTree::PRESET);
    presetChild.setProperty(StateTree::PRESET_NAME, name, nullptr);
    presetChild.setProperty(StateTree::PRESET_MODIFIED, false, nullptr);
    const auto xml = document.createXml();
    if (xml == nullptr || !PresetFiles::writeAtomically(*xml, target))
        return false;

    const juce::ScopedLock lock(treeLock);
    preset.setProperty(StateTree::PRESET_NAME, name, nullptr);
    preset.setProperty(StateTree::PRESET_MODIFIED, false, nullptr);
    return true;
}

juce::Array<juce::File> StateManager::getPresetFiles() const
{
    return PresetFiles::list(presetsFolder);
}

bool StateManager::loadPresetFile(const juce::File& file)
{
    const auto document = readBoundedXmlFile(file, PresetFiles::maxFileBytes, PresetFiles::maxDepth);
    if (!loadState(document.get(), true))
        return false;

    const juce::ScopedLock lock(treeLock);
    const auto* loaded = firstChild(*document, StateTree::PRESET);
    if (loaded == nullptr || !loaded->hasAttribute(StateTree::PRESET_NAME.toString()))
        preset.setProperty(StateTree::PRESET_NAME, PresetFiles::boundedName(file.getFileNameWithoutExtension()),
                           nullptr);
    // Just loaded, so it is exactly the preset on disk.
    preset.setProperty(StateTree::PRESET_MODIFIED, false, nullptr);
    return true;
}

juce::String StateManager::getPresetName() const
{
    const juce::ScopedLock lock(treeLock);
    auto name = preset.getProperty(StateTree::PRESET_NAME).toString();
    if (static_cast<bool>(preset.getProperty(StateTree::PRESET_MODIFIED, false)))
        name << "*";
    return name;
}

void StateManager::setPresetName(const juce::String& name)
{
    const juce::ScopedLock lock(treeLock);
    preset.setProperty(StateTree::PRESET_NAME, PresetFiles::boundedName(name), nullptr);
}

bool StateManager::isPresetModified() const
{
    const juce::ScopedLock lock(treeLock);
    return static_cast<bool>(preset.getProperty(StateTree::PRESET_MODIFIED, false));
}

void StateManager::initPreset()
{
    // A new sound leaves the window as it is, so the interface scale keeps its value.
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (i != ParamIndex::UI_SCALE)
            setParameterValue(static_cast<ParameterIndex>(i), PARAMETER_SPECS[i].defaultValue);
    setPresetName(defaultPresetName);
    const juce::ScopedLock lock(treeLock);
    preset.setProperty(StateTree::PRESET_MODIFIED, false, nullptr);
}

//==============================================================================
void StateManager::randomizeParameter(const RandomizeRule& rule)
{
    const auto index = rule.parameterIndex;
    const float r1 = random.nextFloat();
    if (r1 > rule.probability)
    {
        if (rule.resetWhenSkipped)
        {
            beginParameterGesture(index);
            resetParameter(index);
            endParameterGesture(index);
        }
        return;
    }
    const float r2 = random.nextFloat();
    const float r3 = random.nextFloat();

    // Internal values are never randomised, but they take their draws so the sequence stays the same.
    auto* parameter = isValidIndex(index) ? hostParameters[index] : nullptr;
    if (parameter == nullptr)
        return;

    const float m = std::pow(1.0f - r3, rule.exponent);
    const float t = (1.0f - m) * rule.anchor + r2 * m;
    if (!std::isfinite(t))
        return;

    const float before = parameter->getValue();
    beginParameterGesture(index);
    // The host hears the step that the parameter keeps, never a value between steps.
    parameter->setValueNotifyingHost(legalNormalized(PARAMETER_SPECS[index], t));
    endParameterGesture(index);
    if (!juce::exactlyEqual(parameter->getValue(), before))
        markPresetModified(index);
}
