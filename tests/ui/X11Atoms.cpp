// A bare X server (Xvfb without a window manager) has none of the window-manager atoms, and
// JUCE, which looks them up without creating them, then sends requests naming atom 0; outside a
// standalone app no X error handler is installed and the first such error ends the process.
// Create the atoms before JUCE opens its display, on a connection that stays open so the server
// keeps them.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
using OpenDisplay = void* (*)(const char*);
using InternAtom = unsigned long (*)(void*, const char*, int);

// Held for the life of the process: the server forgets the atoms when their last client leaves.
void* keptDisplay = nullptr;

bool createWindowManagerAtoms()
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;
    keptDisplay = openDisplay(nullptr);
    if (keptDisplay == nullptr)
        return false; // no display: the UI tests report that themselves
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        internAtom(keptDisplay, name, 0);
    return true;
}

[[maybe_unused]] const bool atomsCreated = createWindowManagerAtoms();
} // namespace
