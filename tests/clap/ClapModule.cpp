/*
 * Loads a CLAP module in steps, each relying on the one before. The first failure stores its
 * reason and ends the constructor, leaving later fields at their defaults. The destructor undoes
 * what succeeded, deinit before dlclose because pluginEntry points into the module.
 */
#include "tests/clap/ClapModule.h"

#include <dlfcn.h>

ClapModule::ClapModule(std::string path) : modulePath(std::move(path))
{
    handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        loadError = std::string("dlopen failed: ") + ::dlerror();
        return;
    }
    pluginEntry = static_cast<const clap_plugin_entry*>(::dlsym(handle, "clap_entry"));
    if (pluginEntry == nullptr)
    {
        loadError = "the module has no clap_entry";
        return;
    }
    if (!clap_version_is_compatible(pluginEntry->clap_version))
    {
        loadError = "the module's CLAP version is not compatible";
        return;
    }
    // The flag tells the destructor whether deinit is owed: a refused init gets none, a missing
    // factory still does.
    initialised = pluginEntry->init(modulePath.c_str());
    if (!initialised)
    {
        loadError = "clap_entry->init failed";
        return;
    }
    pluginFactory = static_cast<const clap_plugin_factory*>(pluginEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        loadError = "the module has no plug-in factory";
}

ClapModule::~ClapModule()
{
    if (initialised)
        pluginEntry->deinit();
    if (handle != nullptr)
        ::dlclose(handle);
}

bool ClapModule::exports(const char* symbol) const
{
    return handle != nullptr && ::dlsym(handle, symbol) != nullptr;
}
