#pragma once

#if defined(__linux__)
#include <dlfcn.h>
#endif

// JUCE installs its forgiving X error handler only in standalone applications; plug-ins rely on
// the host's. Test programs are hosts of a sort: without a handler, Xlib's default one ends the
// process on the first harmless error (an atom that the bare X server of xvfb lacks).
inline void ignoreX11Errors()
{
#if defined(__linux__)
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
#endif
}
