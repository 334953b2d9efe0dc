#pragma once

#include <clap/clap.h>

#include <string>
#include <vector>

// The clap_host that a host hands to one plug-in instance. It answers the host extensions a
// plug-in may ask for, records what the plug-in asked of the host, and plays the host's main
// and audio threads (one OS thread here; the roles are told apart by AudioThreadScope).
class PluginHost
{
public:
    PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const clap_host* clapHost() const { return &host; }

    // The instance this host serves; set once the factory has created it.
    void attach(const clap_plugin* instance) { plugin = instance; }

    // What a host's main loop does between audio blocks: run the callback the plug-in asked for
    // and fire its timers.
    void idle();

    // Marks the calls made while it lives as made on the audio thread.
    class AudioThreadScope
    {
    public:
        explicit AudioThreadScope(PluginHost& owner) : host(owner) { host.onAudioThread = true; }
        ~AudioThreadScope() { host.onAudioThread = false; }

    private:
        PluginHost& host;
    };

    struct Requests
    {
        int restart = 0;
        int process = 0;
        int callback = 0;
        int latencyChanged = 0;
        int stateDirty = 0;
        int paramsRescan = 0;
        int paramsFlush = 0;
    };
    const Requests& requests() const { return asked; }

    // Log lines of severity error or worse, including misbehaviour reports of either side.
    const std::vector<std::string>& problems() const { return problemLog; }

private:
    static PluginHost& from(const clap_host* h) { return *static_cast<PluginHost*>(h->host_data); }
    static const void* getExtension(const clap_host* h, const char* id);

    clap_host host{};
    const clap_plugin* plugin = nullptr;
    bool onAudioThread = false;
    bool callbackPending = false;
    Requests asked;
    std::vector<std::string> problemLog;
    std::vector<clap_id> timers;
    clap_id nextTimerId = 1;
};
