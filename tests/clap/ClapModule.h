#pragma once

#include <clap/clap.h>

#include <string>

// A CLAP module loaded as a host loads it: dlopen, clap_entry->init(path), the plug-in factory;
// clap_entry->deinit() and dlclose when it goes.
class ClapModule
{
public:
    explicit ClapModule(std::string path);
    ~ClapModule();

    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    // Empty when the module loaded; otherwise what went wrong.
    const std::string& error() const { return loadError; }

    const clap_plugin_entry* entry() const { return pluginEntry; }
    const clap_plugin_factory* factory() const { return pluginFactory; }
    // Whether the module's own dynamic symbol table has this name.
    bool exports(const char* symbol) const;

private:
    std::string modulePath;
    std::string loadError;
    void* handle = nullptr;
    const clap_plugin_entry* pluginEntry = nullptr;
    bool initialised = false;
    const clap_plugin_factory* pluginFactory = nullptr;
};
