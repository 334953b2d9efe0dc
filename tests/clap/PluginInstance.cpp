/*
 * Drives one plug-in instance through its CLAP life for tests. create() makes the host first, then
 * the plug-in, and caches the parameter list that parameter() and values() work from. activate()
 * stores the rate and block limit that render() relies on, so it has to come first; render() then
 * deals the events out to blocks, calls process and lets the host idle in between. Calls that CLAP
 * assigns to the audio thread run inside an AudioThreadScope. The destructor tears the plug-in
 * down and turns logged errors into test failures.
 */
#include "tests/clap/PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
HostEvent emptyEvent(uint16_t type, uint32_t size, uint32_t time)
{
    HostEvent event;
    // Clears the whole union, so fields that the callers leave alone, such as flags, reach the
    // plug-in as 0. The size set below is that of the concrete event struct, not of the union.
    std::memset(&event, 0, sizeof(event));
    event.header.size = size;
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = type;
    return event;
}

// The events of one block, in time order, as clap_input_events.
class InputEvents
{
public:
    explicit InputEvents(std::vector<HostEvent> blockEvents) : events(std::move(blockEvents))
    {
        // list points back at this object, so an InputEvents has to stay where it was built while
        // the plug-in may read it.
        list.ctx = this;
        list.size = [](const clap_input_events* l) { return static_cast<uint32_t>(self(l).events.size()); };
        list.get = [](const clap_input_events* l, uint32_t index) -> const clap_event_header*
        {
            const auto& all = self(l).events;
            return index < all.size() ? &all[index].header : nullptr;
        };
    }

    const clap_input_events* get() const { return &list; }

private:
    static InputEvents& self(const clap_input_events* l) { return *static_cast<InputEvents*>(l->ctx); }

    std::vector<HostEvent> events;
    clap_input_events list{};
};

// Takes whatever the plug-in sends back.
class OutputEvents
{
public:
    OutputEvents()
    {
        list.ctx = this;
        list.try_push = [](const clap_output_events* l, const clap_event_header*)
        {
            ++static_cast<OutputEvents*>(l->ctx)->count;
            return true;
        };
    }

    const clap_output_events* get() const { return &list; }

private:
    clap_output_events list{};
    int count = 0;
};
} // namespace

HostEvent clapNote(uint16_t type, uint32_t time, int16_t key, double velocity)
{
    HostEvent event = emptyEvent(type, sizeof(clap_event_note), time);
    event.note.note_id = -1;
    event.note.port_index = 0;
    event.note.channel = 0;
    event.note.key = key;
    event.note.velocity = velocity;
    return event;
}

HostEvent midiMessage(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    HostEvent event = emptyEvent(CLAP_EVENT_MIDI, sizeof(clap_event_midi), time);
    event.midi.port_index = 0;
    event.midi.data[0] = status;
    event.midi.data[1] = data1;
    event.midi.data[2] = data2;
    return event;
}

HostEvent parameterValue(uint32_t time, const clap_param_info& info, double value)
{
    HostEvent event = emptyEvent(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value), time);
    event.param.param_id = info.id;
    event.param.cookie = info.cookie;
    // -1 is CLAP's wildcard: the value is meant for the parameter as a whole, not for one note,
    // port, channel or key.
    event.param.note_id = -1;
    event.param.port_index = -1;
    event.param.channel = -1;
    event.param.key = -1;
    event.param.value = value;
    return event;
}

std::unique_ptr<PluginInstance> PluginInstance::create(const clap_plugin_factory& factory, const char* pluginId)
{
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->pluginHost = std::make_unique<PluginHost>();
    instance->clapPlugin = factory.create_plugin(&factory, instance->pluginHost->clapHost(), pluginId);
    if (instance->clapPlugin == nullptr)
    {
        ADD_FAILURE() << "the factory created no " << pluginId;
        return nullptr;
    }
    // The pointer doesn't exist any earlier; until it is attached, idle() returns at once.
    instance->pluginHost->attach(instance->clapPlugin);
    if (!instance->clapPlugin->init(instance->clapPlugin))
    {
        ADD_FAILURE() << "init failed";
        // Dropping instance here runs the destructor, which still destroys the plug-in and reports
        // what it logged during init.
        return nullptr;
    }

    if (const auto* params = instance->extension<clap_plugin_params>(CLAP_EXT_PARAMS))
    {
        const uint32_t count = params->count(instance->clapPlugin);
        for (uint32_t i = 0; i < count; ++i)
        {
            // A parameter whose info is refused is skipped, so positions in parameterInfos can
            // then differ from the plug-in's indices.
            clap_param_info info{};
            if (params->get_info(instance->clapPlugin, i, &info))
                instance->parameterInfos.push_back(info);
            else
                ADD_FAILURE() << "no info for parameter " << i;
        }
    }
    return instance;
}

PluginInstance::~PluginInstance()
{
    if (clapPlugin != nullptr)
    {
        if (active)
            deactivate();
        clapPlugin->destroy(clapPlugin);
    }
    // Read after destroy so that errors logged during teardown count too. pluginHost is still
    // alive, as members go after this body.
    for (const auto& problem : pluginHost->problems())
        ADD_FAILURE() << "logged: " << problem;
}

const clap_param_info* PluginInstance::parameter(std::string_view name) const
{
    // The first match wins. The returned pointer goes into parameterInfos, which create() alone
    // fills, so it holds for the instance's lifetime.
    for (const auto& info : parameterInfos)
        if (name == info.name)
            return &info;
    return nullptr;
}

double PluginInstance::value(const clap_param_info& info) const
{
    // Stays NaN unless the plug-in writes a value, so a refusal can't pass for a plausible number.
    double result = std::numeric_limits<double>::quiet_NaN();
    const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    EXPECT_TRUE(params->get_value(clapPlugin, info.id, &result)) << info.name;
    return result;
}

std::vector<double> PluginInstance::values() const
{
    std::vector<double> result;
    for (const auto& info : parameterInfos)
        result.push_back(value(info));
    return result;
}

void PluginInstance::flush(const std::vector<HostEvent>& events)
{
    const InputEvents in(events);
    const OutputEvents out;
    extension<clap_plugin_params>(CLAP_EXT_PARAMS)->flush(clapPlugin, in.get(), out.get());
}

bool PluginInstance::activate(double sampleRate, uint32_t maxFrames)
{
    if (!clapPlugin->activate(clapPlugin, sampleRate, 1, maxFrames))
        return false;
    // Set before start_processing, so that the destructor calls deactivate() even if that call
    // returns false.
    active = true;
    rate = sampleRate;
    maximumFrames = maxFrames;
    const PluginHost::AudioThreadScope audioThread(*pluginHost);
    return clapPlugin->start_processing(clapPlugin);
}

void PluginInstance::deactivate()
{
    {
        // The scope ends before the plug-in's deactivate, since CLAP puts stop_processing on the
        // audio thread and deactivate on the main thread.
        const PluginHost::AudioThreadScope audioThread(*pluginHost);
        clapPlugin->stop_processing(clapPlugin);
    }
    clapPlugin->deactivate(clapPlugin);
    active = false;
}

uint32_t PluginInstance::latency() const
{
    const auto* latencyExtension = extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    return latencyExtension != nullptr ? latencyExtension->get(clapPlugin) : 0;
}

Rendered PluginInstance::render(uint32_t frames, const std::function<uint32_t()>& nextBlockSize,
                                std::vector<HostEvent> events)
{
    Rendered result;
    result.left.reserve(frames);
    result.right.reserve(frames);
    // Blocks take events from the front, which needs time order; the stable sort keeps events at
    // the same time in the caller's order.
    std::stable_sort(events.begin(), events.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.header.time < b.header.time; });

    // Filled with NaN before every block: a channel the plug-in leaves unwritten shows up.
    std::vector<float> left(maximumFrames), right(maximumFrames);
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer output{};
    output.data32 = channels;
    output.channel_count = 2;
    const OutputEvents out;

    // 20 ms in samples: 960 at a rate of 48000. Blocks of 512 reach 1024 after the second one,
    // idle there, and count from 0 again.
    const auto idleInterval = static_cast<uint32_t>(rate / 50.0);
    uint32_t sinceIdle = 0;
    size_t nextEvent = 0;
    for (uint32_t start = 0; start < frames;)
    {
        // With frames 1000 and a maximum of 512, a request for 512 at start 512 gives the
        // remaining 488. A request for 0 becomes 1, so the loop still advances.
        const uint32_t size = std::clamp(std::min(nextBlockSize(), frames - start), 1u, maximumFrames);
        // With blocks of 512, an event at 700 goes to the second block at offset 188. Events at or
        // past frames are not sent.
        std::vector<HostEvent> blockEvents;
        // Earlier blocks took every event before start, so the offsets are never negative.
        for (; nextEvent < events.size() && events[nextEvent].header.time < start + size; ++nextEvent)
        {
            blockEvents.push_back(events[nextEvent]);
            blockEvents.back().header.time -= start;
        }
        const InputEvents in(std::move(blockEvents));

        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        clap_process process{};
        // Runs on across render() calls, while event times count from the start of each call.
        process.steady_time = steadyTime;
        process.frames_count = size;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = in.get();
        process.out_events = out.get();
        clap_process_status status;
        {
            const PluginHost::AudioThreadScope audioThread(*pluginHost);
            status = clapPlugin->process(clapPlugin, &process);
        }
        EXPECT_NE(status, CLAP_PROCESS_ERROR);
        result.left.insert(result.left.end(), left.begin(), left.begin() + size);
        result.right.insert(result.right.end(), right.begin(), right.begin() + size);

        start += size;
        steadyTime += size;
        sinceIdle += size;
        if (sinceIdle >= idleInterval)
        {
            sinceIdle = 0;
            pluginHost->idle();
        }
    }
    return result;
}

std::optional<std::vector<uint8_t>> PluginInstance::saveState() const
{
    std::vector<uint8_t> bytes;
    clap_ostream stream{};
    stream.ctx = &bytes;
    // Successive writes are appended in order, and the full size is returned so that no write
    // looks partial.
    stream.write = [](const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
    {
        const auto* data = static_cast<const uint8_t*>(buffer);
        static_cast<std::vector<uint8_t>*>(s->ctx)->insert(static_cast<std::vector<uint8_t>*>(s->ctx)->end(), data,
                                                           data + size);
        return static_cast<int64_t>(size);
    };
    if (!extension<clap_plugin_state>(CLAP_EXT_STATE)->save(clapPlugin, &stream))
        return std::nullopt;
    return bytes;
}

bool PluginInstance::loadState(const std::vector<uint8_t>& bytes, bool readFails) const
{
    struct Reader
    {
        const std::vector<uint8_t>& bytes;
        bool readFails;
        size_t position = 0;
    } reader{bytes, readFails};

    clap_istream stream{};
    stream.ctx = &reader;
    // Hands the data over in pieces, as a host reading from a file may.
    stream.read = [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*>(s->ctx);
        // position is above 0 only once a piece was delivered, so empty bytes give a plain end of
        // stream instead of an error.
        if (r.readFails && r.position > 0)
            return -1;
        // For large enough requests, 2500 bytes go out as 1000, 1000 and 500; after that piece is
        // 0, which means end of stream.
        const size_t piece = std::min<size_t>({static_cast<size_t>(size), r.bytes.size() - r.position, 1000});
        if (piece > 0)
            std::memcpy(buffer, r.bytes.data() + r.position, piece);
        r.position += piece;
        return static_cast<int64_t>(piece);
    };
    return extension<clap_plugin_state>(CLAP_EXT_STATE)->load(clapPlugin, &stream);
}
