/*
 * Shows the editor inside the host's window on a shadow processor that mirrors the plug-in's. Port
 * events bring the plug-in's values and meters into the shadow, and the shadow's parameter changes
 * go back to the host as port writes. The session travels as atoms: the window asks for it on
 * opening, and once it has arrived a timer sends back what differs from the last one exchanged.
 * The hearingPlugin flag marks changes that come from the plug-in, so that they are not echoed,
 * and portValues remembers what each port last held.
 */
#include "Lv2Ui.h"

#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// How often the window compares its session with what it sent the plug-in last.
constexpr int kSessionCheckMs = 250;

// The host's scale for the window, when it gives one.
double scaleFrom (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (lv2ports::feature (features, LV2_OPTIONS__options));
    if (options == nullptr)
        return 1.0;
    const auto scaleKey = map.map (map.handle, LV2_UI__scaleFactor);
    const auto floatType = map.map (map.handle, LV2_ATOM__Float);
    // A scale of another type or outside 0.25 to 8 is passed over and the search goes on, so a
    // host without a usable one gets 1.
    for (const auto* o = options; o->key != 0 || o->value != nullptr; ++o)
        if (o->key == scaleKey && o->type == floatType && o->size >= sizeof (float) && o->value != nullptr)
        {
            const double scale = *static_cast<const float*> (o->value);
            if (std::isfinite (scale) && scale >= 0.25 && scale <= 8.0)
                return scale;
        }
    return 1.0;
}

void raiseTo (std::atomic<float>& meter, float level)
{
    if (! std::isfinite (level))
        return;
    auto held = meter.load();
    // An atomic maximum. A failed exchange reloads held, and the test runs again: raising 0.5 to
    // 0.8 while another thread stores 0.9 ends the loop and leaves 0.9.
    while (level > held && ! meter.compare_exchange_weak (held, level))
    {
    }
}
} // namespace

Lv2Ui* Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                      const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (lv2ports::feature (features, LV2_URID__map));
    const auto parent = reinterpret_cast<juce::pointer_sized_uint> (lv2ports::feature (features, LV2_UI__parent));
    if (map == nullptr || parent == 0 || write == nullptr || widget == nullptr)
        return nullptr;

    // Owned here until the release at the end, so a failed editor takes the half-built window down
    // with it.
    std::unique_ptr<Lv2Ui> ui (new Lv2Ui (write, controller, *map));
    ui->hostResize = static_cast<const LV2UI_Resize*> (lv2ports::feature (features, LV2_UI__resize));
    ui->hostTouch = static_cast<const LV2UI_Touch*> (lv2ports::feature (features, LV2_UI__touch));
    // The host's resize feature is fetched before this because the editor's size callback uses it.
    // The raw pointer stays good: the editor belongs to this object and is destroyed in its
    // destructor.
    ui->editor = EmbeddedEditor::create (*ui->shadow, [raw = ui.get()] (int width, int height) { raw->tellHostSize (width, height); });
    if (ui->editor == nullptr)
        return nullptr;
    const double scale = scaleFrom (features, *map);
    // Scaled before it is attached and measured, so the size told to the host below is the scaled
    // one.
    if (scale != 1.0)
        ui->editor->setScale (scale);
    ui->editor->attach (static_cast<unsigned long> (parent));
    *widget = reinterpret_cast<LV2UI_Widget> (static_cast<juce::pointer_sized_uint> (ui->editor->window()));
    ui->tellHostSize (ui->editor->width(), ui->editor->height());
    // Until the answer comes the timer sends nothing.
    ui->askForSession();
    ui->startTimer (kSessionCheckMs);
    return ui.release();
}

Lv2Ui::Lv2Ui (LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2_URID_Map& hostMap)
    : write (writeFunction), controller (hostController), map (hostMap)
{
    const auto urid = [this] (const char* uri) { return map.map (map.handle, uri); };
    eventTransfer = urid (LV2_ATOM__eventTransfer);
    atomChunk = urid (LV2_ATOM__Chunk);
    atomFloat = urid (LV2_ATOM__Float);
    atomVector = urid (LV2_ATOM__Vector);
    atomObject = urid (LV2_ATOM__Object);
    atomBlank = urid (LV2_ATOM__Blank);
    patchGet = urid (LV2_PATCH__Get);
    sessionKey = urid (lv2ports::kSessionKey);
    valuesKey = urid (lv2ports::kValuesKey);
    // NaN means the port's value is not known yet. It equals nothing, so the first write to a port
    // is never taken for a repeat.
    portValues.fill (std::numeric_limits<float>::quiet_NaN());

    shadow.reset (dynamic_cast<KestrelProcessor*> (createPluginFilter()));
    // The listener is added last, since its callbacks use the parameters.
    parameters = std::make_unique<HostParameters> (*shadow, shadow->tree);
    shadow->state().writeSession (sentSession);
    shadow->addListener (this);
}

Lv2Ui::~Lv2Ui()
{
    // Callbacks are stopped before anything they use goes away, and the editor and the parameters
    // go before the shadow they refer to.
    stopTimer();
    if (shadow != nullptr)
        shadow->removeListener (this);
    editor.reset();
    parameters.reset();
    shadow.reset();
}

void Lv2Ui::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (buffer == nullptr)
        return;
    // Format 0 is LV2's plain float for a control port. The clip count is capped at 2.0e9 because
    // the largest int has no exact float and rounds up to a value that no longer fits the cast.
    if (format == 0 && size == sizeof (float))
    {
        const float value = *static_cast<const float*> (buffer);
        if (port < lv2ports::kParameters)
        {
            // Noted before the parameter is set, so that portValues already agrees with the host
            // when anything compares against it.
            portValues[port] = value;
            setFromPlugin (static_cast<int> (port), lv2ports::plainValue (port, value));
        }
        else if (port == lv2ports::kMeterInput)
            raiseTo (shadow->meters().inputLevel, value);
        else if (port == lv2ports::kMeterOutput)
            raiseTo (shadow->meters().outputPeak, value);
        else if (port == lv2ports::kClips && std::isfinite (value) && value >= 0.0f)
            shadow->meters().clipCount.store (static_cast<int> (std::min (value, 2.0e9f)));
        return;
    }
    if (format == eventTransfer && port == lv2ports::kNotify && size >= sizeof (LV2_Atom))
    {
        const auto& atom = *static_cast<const LV2_Atom*> (buffer);
        // The atom's own size is checked against the bytes delivered, so the body read next lies
        // inside the buffer.
        if (sizeof (LV2_Atom) + atom.size <= size)
            readNotification (atom);
    }
}

// A value the plug-in plays, shown by the window and kept out of what the window writes back.
void Lv2Ui::setFromPlugin (int index, float plain)
{
    auto* parameter = parameters->at (index);
    if (parameter == nullptr || ! std::isfinite (plain))
        return;
    const auto normalised = parameter->convertTo0to1 (plain);
    // An unchanged value is not announced again.
    if (parameter->getValue() == normalised)
        return;
    // The listener is called within setValueNotifyingHost, while the flag is up, and returns
    // without writing. The setter then puts back the former value, so nested use is fine.
    const juce::ScopedValueSetter<bool> fromPlugin (hearingPlugin, true);
    parameter->setValueNotifyingHost (normalised);
}

void Lv2Ui::writeParameter (int index, float plain)
{
    const auto port = static_cast<uint32_t> (index);
    float value = lv2ports::portValue (port, plain);
    // A negative index turns into a huge port number and fails the first test, which also guards
    // the array access in the last. A value the port already holds is not sent.
    if (port >= lv2ports::kParameters || ! std::isfinite (value) || value == portValues[port])
        return;
    // Stored in the port's own form: bypass on is plain 1 but port 0.
    portValues[port] = value;
    write (controller, port, sizeof (float), 0, &value);
}

// The plug-in's session and the values it plays: the window takes both, and where the host's ports say
// otherwise (a project of the build before this one, whose ports did not carry the sound), the ports
// are set to what plays.
void Lv2Ui::readNotification (const LV2_Atom& atom)
{
    if (atom.type != atomObject && atom.type != atomBlank)
        return;
    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (atom);
    if (object.body.otype != sessionKey)
        return;
    const LV2_Atom *block = nullptr, *values = nullptr;
    lv2_atom_object_get (&object, sessionKey, &block, valuesKey, &values, 0);
    if (block != nullptr && block->type == atomChunk)
    {
        const juce::ScopedValueSetter<bool> fromPlugin (hearingPlugin, true);
        if (shadow->state().readSession (LV2_ATOM_BODY_CONST (block), static_cast<int> (block->size)))
        {
            // Written anew from the shadow instead of copying the block received, so that the
            // timer compares two outputs of the same writer and a mere difference in form doesn't
            // count as an edit.
            sentSession.reset();
            shadow->state().writeSession (sentSession);
            sessionKnown = true;
        }
    }
    if (values != nullptr && values->type == atomVector)
    {
        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (values);
        if (vector->body.child_type != atomFloat || vector->body.child_size != sizeof (float))
            return;
        // The floats follow the vector's 8-byte head: an atom size of 88 gives (88 - 8) / 4 = 20
        // values. Extra ones beyond the known parameters are ignored.
        const auto count = std::min<uint32_t> ((vector->atom.size - sizeof (LV2_Atom_Vector_Body)) / sizeof (float), lv2ports::kParameters);
        const auto* plain = reinterpret_cast<const float*> (&vector->body + 1);
        for (uint32_t i = 0; i < count; ++i)
        {
            setFromPlugin (static_cast<int> (i), plain[i]);
            const float value = lv2ports::portValue (i, plain[i]);
            // setFromPlugin() writes nothing to the host, so a differing port is corrected here.
            // If the port said 0.2 and the plug-in plays 0.7, the window shows 0.7 and the port is
            // set to it. A port not heard from yet is left alone.
            if (! std::isnan (portValues[i]) && value != portValues[i])
                writeParameter (static_cast<int> (i), plain[i]);
        }
    }
}

void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (hearingPlugin)
        return;
    // The listener gets the value normalised to 0..1, while ports carry plain units.
    if (auto* parameter = parameters->at (index))
        writeParameter (index, parameter->convertFrom0to1 (value));
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Tells the host that the user has taken hold of the control, so it can tell a drag from
    // automation. The parameter's index is its port number.
    if (hostTouch != nullptr && hostTouch->touch != nullptr && index >= 0 && index < static_cast<int> (lv2ports::kParameters))
        hostTouch->touch (hostTouch->handle, static_cast<uint32_t> (index), true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (hostTouch != nullptr && hostTouch->touch != nullptr && index >= 0 && index < static_cast<int> (lv2ports::kParameters))
        hostTouch->touch (hostTouch->handle, static_cast<uint32_t> (index), false);
}

void Lv2Ui::timerCallback()
{
    // Before the plug-in's session is known, the shadow holds only its starting one, and sending
    // that would replace the real one.
    if (! sessionKnown)
        return;
    juce::MemoryBlock now;
    shadow->state().writeSession (now);
    if (now != sentSession)
        sendSession();
}

void Lv2Ui::sendToPlugin (const std::function<void (LV2_Atom_Forge&)>& message)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    // The extra 1024 bytes hold the atom headers around a session of the largest size.
    outgoing.assign (lv2ports::kMostSessionBytes + 1024, 0);
    lv2_atom_forge_set_buffer (&forge, outgoing.data(), outgoing.size());
    message (forge);
    const auto* atom = reinterpret_cast<const LV2_Atom*> (outgoing.data());
    // A message that wrote nothing is not sent. The total size counts the atom's header along with
    // its body.
    if (forge.offset > 0 && forge.offset <= outgoing.size())
        write (controller, lv2ports::kControl, static_cast<uint32_t> (lv2_atom_total_size (atom)), eventTransfer, atom);
}

void Lv2Ui::askForSession()
{
    sendToPlugin ([this] (LV2_Atom_Forge& forge) {
        LV2_Atom_Forge_Frame frame;
        // An empty Get object is the whole request; the plug-in looks only at its type.
        lv2_atom_forge_object (&forge, &frame, 0, patchGet);
        lv2_atom_forge_pop (&forge, &frame);
    });
}

void Lv2Ui::sendSession()
{
    juce::MemoryBlock block;
    shadow->state().writeSession (block);
    // Noted before the size check, so a session too large to send is tried once and not at every
    // timer tick until it changes.
    sentSession = block;
    if (block.getSize() > lv2ports::kMostSessionBytes)
        return;
    sendToPlugin ([&] (LV2_Atom_Forge& forge) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, sessionKey);
        lv2_atom_forge_key (&forge, sessionKey);
        lv2_atom_forge_atom (&forge, static_cast<uint32_t> (block.getSize()), atomChunk);
        lv2_atom_forge_write (&forge, block.getData(), static_cast<uint32_t> (block.getSize()));
        lv2_atom_forge_pop (&forge, &frame);
    });
}

int Lv2Ui::idle()
{
    EmbeddedEditor::dispatchMessages();
    // 0 keeps the host calling; another value would tell it that the window was closed.
    return 0;
}

int Lv2Ui::hostResized (int width, int height)
{
    // Nonzero reports failure to the host, 0 success.
    if (editor == nullptr || width <= 0 || height <= 0)
        return 1;
    editor->setSize (width, height);
    return 0;
}

void Lv2Ui::tellHostSize (int width, int height)
{
    // Resizing is an optional host feature; without it the host is simply not told.
    if (hostResize != nullptr && hostResize->ui_resize != nullptr && width > 0 && height > 0)
        hostResize->ui_resize (hostResize->handle, width, height);
}
