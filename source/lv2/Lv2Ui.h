#pragma once

#include "Lv2Ports.h"
#include "adapter/EmbeddedEditor.h"
#include "adapter/HostParameters.h"

#include "PluginProcessor.h"

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>
#include <vector>

// The plug-in's window as an LV2 host embeds it (an X11 UI in the host's window), talking to the plug-in
// only through its ports, as the host passes them: the parameters' control ports both ways, the meters
// from their output ports, and the player's session (preset name, mix lock, window size, the parked
// compare slot) through the atom ports. It runs the editor over a processor of its own that plays
// nothing, whose parameters follow the ports. Everything on the host's UI thread, whose idle calls run
// the framework's messages.
class Lv2Ui : private juce::AudioProcessorListener,
              private juce::Timer
{
public:
    // Null when the host gives no window to embed in, no way to map URIs or no way to write to ports.
    static Lv2Ui* create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features);
    ~Lv2Ui() override;

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    int idle();
    // The host resized the window it gives us.
    int hostResized (int width, int height);

private:
    Lv2Ui (LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map& map);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    // The session is compared with what was sent last, and sent when it differs.
    void timerCallback() override;

    void setFromPlugin (int index, float plain);
    void writeParameter (int index, float plain);
    void readNotification (const LV2_Atom& atom);
    void sendToPlugin (const std::function<void (LV2_Atom_Forge&)>& message);
    void askForSession();
    void sendSession();
    void tellHostSize (int width, int height);

    juce::ScopedJuceInitialiser_GUI framework;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    LV2_URID_Map map;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* hostTouch = nullptr;
    LV2_URID eventTransfer = 0, atomChunk = 0, atomFloat = 0, atomVector = 0, atomObject = 0, atomBlank = 0,
             patchGet = 0, sessionKey = 0, valuesKey = 0;

    std::unique_ptr<KestrelProcessor> shadow;
    std::unique_ptr<HostParameters> parameters;
    std::unique_ptr<EmbeddedEditor> editor;

    // The ports' values as the host told them (NaN: not yet told).
    std::array<float, lv2ports::kParameters> portValues {};
    bool hearingPlugin = false;   // the changes heard now came from the ports: they are not written back
    // The plug-in's session has arrived: until then the window's own is a fresh one, which must not
    // replace the plug-in's (a restored project's preset name, compare slot and window size).
    bool sessionKnown = false;
    juce::MemoryBlock sentSession;
    std::vector<uint8_t> outgoing;

    friend struct Lv2UiEntry;
};
