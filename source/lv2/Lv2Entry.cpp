// The LV2 entry points: the plug-in's descriptor with its state interface, and its window's, both in
// one library.
#include "Lv2Plugin.h"
#include "Lv2Ui.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
// The handle is the pointer instantiate returned, passed through void*, so the cast back must name
// exactly the type that create gave.
Lv2Plugin* pluginOf (LV2_Handle handle)
{
    return static_cast<Lv2Plugin*> (handle);
}

// The host holds the new object through this handle until cleanup deletes it; a null handle tells
// the host that instantiation failed.
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return Lv2Plugin::create (rate, features);
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    pluginOf (handle)->connect (port, data);
}

void activate (LV2_Handle handle)
{
    pluginOf (handle)->activate();
}

void run (LV2_Handle handle, uint32_t frames)
{
    pluginOf (handle)->run (frames);
}

// The object and its state stay as they are between activations; only cleanup ends them.
void deactivate (LV2_Handle) {}

void cleanup (LV2_Handle handle)
{
    delete pluginOf (handle);
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                       const LV2_Feature* const*)
{
    return pluginOf (handle)->save (store, state);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    return pluginOf (handle)->restore (retrieve, state);
}

const void* extensionData (const char* uri)
{
    // Static because the host keeps using the returned pointer after this call has ended.
    static const LV2_State_Interface state { save, restore };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

// The initialisers are positional: their order must follow the fields of LV2_Descriptor.
const LV2_Descriptor pluginDescriptor { JucePlugin_LV2URI, instantiate, connectPort, activate, run, deactivate, cleanup,
                                        extensionData };

// The window ---------------------------------------------------------------------------------------------

Lv2Ui* uiOf (LV2UI_Handle handle)
{
    return static_cast<Lv2Ui*> (handle);
}

// Declines with a null handle when the host offers the window for another plug-in; the null test
// comes first because strcmp may not be given a null pointer.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (pluginUri == nullptr || std::strcmp (pluginUri, JucePlugin_LV2URI) != 0)
        return nullptr;
    return Lv2Ui::create (write, controller, widget, features);
}

void cleanupUi (LV2UI_Handle handle)
{
    delete uiOf (handle);
}

// A host's X11 embedding may clean the window up when the host's widget goes and then still pass on the
// port events it had queued, without a window: those are let go.
void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (handle != nullptr)
        uiOf (handle)->portEvent (port, size, format, buffer);
}

// A non-zero result tells the host that the window is closed and idle calls can stop, which is
// also the answer when there is no window.
int idle (LV2UI_Handle handle)
{
    return handle != nullptr ? uiOf (handle)->idle() : 1;
}

// Zero means success in this interface, so a missing window reports 1, a failure.
int resized (LV2UI_Feature_Handle handle, int width, int height)
{
    return handle != nullptr ? uiOf (handle)->hostResized (width, height) : 1;
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idling { idle };
    // The handle field stays null: when the host calls the window's own resize interface, it
    // passes the window's handle as the first argument, which is what resized casts.
    static const LV2UI_Resize resizing { nullptr, resized };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idling;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizing;
    return nullptr;
}

const LV2UI_Descriptor uiDescriptor { lv2ports::kUiUri, instantiateUi, cleanupUi, portEvent, uiExtensionData };
} // namespace

// Hosts count index up from 0 until they get null: 0 yields the one plug-in, 1 ends the list.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &pluginDescriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &uiDescriptor : nullptr;
}
