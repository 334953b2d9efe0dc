#pragma once

#include "tests/clap/PluginHost.h"

#include <clap/clap.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One event as a host queues it; header.time is the absolute sample position while queued.
union HostEvent
{
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
};

HostEvent clapNote(uint16_t type, uint32_t time, int16_t key, double velocity);
HostEvent midiMessage(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
HostEvent parameterValue(uint32_t time, const clap_param_info& info, double value);

struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
};

// A plug-in instance as a host drives it: created and initialised by the factory with a host
// of its own, activated with processing started, rendered block by block, deactivated and
// destroyed. Extensions are reached through extension<T>(id).
class PluginInstance
{
public:
    // Null, with a test failure, when the factory or init refuses.
    static std::unique_ptr<PluginInstance> create(const clap_plugin_factory& factory, const char* pluginId);
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const clap_plugin& plugin() const { return *clapPlugin; }
    PluginHost& host() { return *pluginHost; }

    template <class Extension> const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(clapPlugin->get_extension(clapPlugin, id));
    }

    // The parameters as the params extension lists them, read at creation.
    const std::vector<clap_param_info>& parameters() const { return parameterInfos; }
    const clap_param_info* parameter(std::string_view name) const;
    double value(const clap_param_info& info) const;
    std::vector<double> values() const;
    // Hands parameter values over while the instance is not processing (params.flush).
    void flush(const std::vector<HostEvent>& events);

    // Activates for blocks of 1 to maxFrames samples and starts processing.
    bool activate(double sampleRate, uint32_t maxFrames);
    // Stops processing and deactivates.
    void deactivate();
    bool isActive() const { return active; }
    uint32_t latency() const;

    // Renders the given number of samples in blocks of the sizes that nextBlockSize gives (cut
    // to the activation's maximum), with the events at absolute sample positions. Between
    // blocks the host idles every 20 ms of audio.
    Rendered render(uint32_t frames, const std::function<uint32_t()>& nextBlockSize, std::vector<HostEvent> events);

    std::optional<std::vector<uint8_t>> saveState() const;
    // readFails: the stream reports an error after its first piece.
    bool loadState(const std::vector<uint8_t>& bytes, bool readFails = false) const;

private:
    PluginInstance() = default;

    std::unique_ptr<PluginHost> pluginHost;
    const clap_plugin* clapPlugin = nullptr;
    std::vector<clap_param_info> parameterInfos;
    bool active = false;
    double rate = 0.0;
    uint32_t maximumFrames = 0;
    int64_t steadyTime = 0;
};
