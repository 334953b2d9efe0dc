/*
 * Plays the host side of CLAP for one plug-in instance. The callbacks are captureless lambdas, so
 * they find their PluginHost again through host_data. Requests are counted in asked and errors
 * kept in problemLog for a test to read. Pending callbacks and registered timers wait for idle(),
 * which calls back into the plug-in and does nothing until attach() has supplied it.
 */
#include "tests/clap/PluginHost.h"

#include <cstring>

PluginHost::PluginHost()
{
    host.clap_version = CLAP_VERSION;
    // Ties the C callbacks to this object; the address stays right because the class cannot be
    // copied or moved.
    host.host_data = this;
    host.name = "Kelto-Quon test host";
    host.vendor = "Tamb";
    host.url = "";
    host.version = "1.0";
    host.get_extension = &PluginHost::getExtension;
    host.request_restart = [](const clap_host* h) { ++from(h).asked.restart; };
    host.request_process = [](const clap_host* h) { ++from(h).asked.process; };
    host.request_callback = [](const clap_host* h)
    {
        ++from(h).asked.callback;
        // Several requests before the next idle() each raise the count but lead to a single
        // on_main_thread call.
        from(h).callbackPending = true;
    };
}

const void* PluginHost::getExtension(const clap_host*, const char* id)
{
    // Every extension is complete: a partly filled one counts as host misbehaviour.
    static const clap_host_log log{[](const clap_host* h, clap_log_severity severity, const char* message)
                                   {
                                       // The misbehaviour severities rank above CLAP_LOG_ERROR, so
                                       // this comparison lets them in as well. A null message is
                                       // stored as an empty string, so the problem still counts.
                                       if (severity >= CLAP_LOG_ERROR)
                                           from(h).problemLog.emplace_back(message != nullptr ? message : "");
                                   }};
    static const clap_host_thread_check threadCheck{[](const clap_host* h) { return !from(h).onAudioThread; },
                                                    [](const clap_host* h) { return from(h).onAudioThread; }};
    static const clap_host_latency latency{[](const clap_host* h) { ++from(h).asked.latencyChanged; }};
    static const clap_host_state state{[](const clap_host* h) { ++from(h).asked.stateDirty; }};
    static const clap_host_params params{[](const clap_host* h, clap_param_rescan_flags)
                                         { ++from(h).asked.paramsRescan; },
                                         [](const clap_host*, clap_id, clap_param_clear_flags) {},
                                         [](const clap_host* h) { ++from(h).asked.paramsFlush; }};
    static const clap_host_timer_support timerSupport{[](const clap_host* h, uint32_t, clap_id* timerId)
                                                      {
                                                          // Ids start at 1 and are not handed out again after
                                                          // unregistering. The period is ignored: idle() fires
                                                          // the registered timers once per call, however often
                                                          // it is called.
                                                          auto& self = from(h);
                                                          *timerId = self.nextTimerId++;
                                                          self.timers.push_back(*timerId);
                                                          return true;
                                                      },
                                                      [](const clap_host* h, clap_id timerId)
                                                      {
                                                          auto& timers = from(h).timers;
                                                          const auto before = timers.size();
                                                          std::erase(timers, timerId);
                                                          return timers.size() != before;
                                                      }};

    struct Extension
    {
        const char* id;
        const void* table;
    };
    static const Extension extensions[] = {
        {CLAP_EXT_LOG, &log},         {CLAP_EXT_THREAD_CHECK, &threadCheck},
        {CLAP_EXT_LATENCY, &latency}, {CLAP_EXT_STATE, &state},
        {CLAP_EXT_PARAMS, &params},   {CLAP_EXT_TIMER_SUPPORT, &timerSupport},
    };
    for (const auto& extension : extensions)
        if (std::strcmp(extension.id, id) == 0)
            return extension.table;
    return nullptr;
}

void PluginHost::idle()
{
    if (plugin == nullptr)
        return;
    if (callbackPending)
    {
        // Cleared before the call, so a request_callback made inside on_main_thread survives until
        // the next idle().
        callbackPending = false;
        plugin->on_main_thread(plugin);
    }
    if (timers.empty())
        return;
    const auto* timerSupport =
        static_cast<const clap_plugin_timer_support*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    if (timerSupport == nullptr)
        return;
    // Loops over a copy because on_timer may register or unregister timers, which would invalidate
    // iterators into the member. A timer registered here first fires on the next idle().
    for (const clap_id timer : std::vector<clap_id>(timers))
        timerSupport->on_timer(plugin, timer);
}
