#pragma once

#include <juce_core/juce_core.h>

// Without a window manager (a virtual X server) some window properties name atoms that do not exist, and
// Xlib's default handler would end the process over them. Like the framework's own handler, this one
// lets them pass, counting them.
inline int xErrors = 0;

inline void ignoreXErrors()
{
    static juce::DynamicLibrary x11 ("libX11.so.6");
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* set = reinterpret_cast<SetHandler> (x11.getFunction ("XSetErrorHandler")))
        set ([] (void*, void*) {
            ++xErrors;
            return 0;
        });
}
