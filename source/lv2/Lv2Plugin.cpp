/*
 * Runs the processor for an LV2 host. The host connects buffers, which connect() only remembers;
 * each run() then reads the control atoms, applies moved parameter ports, renders, and writes the
 * meters and the messages for the window. The state calls work on the processor itself and share
 * the session with the audio side through a mailbox, so the audio side moves session bytes but
 * leaves parsing them to save(). Two atomic flags carry requests into run(): one to take the ports
 * as they stand, one to send the window the session and values. The constructor makes the buffers
 * that rendering uses, so it has to finish before any port is read.
 */
#include "Lv2Plugin.h"

#include "StrictUtf8.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Without a block length from the host, the processor is prepared for this many frames and longer runs
// are rendered in pieces of it.
constexpr int kDefaultBlockLength = 1024;
// Offers above this are ignored, not clamped: a host that gives 32768 as its only length gets the
// default of 1024, and its blocks are rendered in pieces.
constexpr int kMostBlockLength = 16384;
// A state block larger than this is not one of ours.
constexpr uint32_t kMostStateBytes = 16u << 20;
// The meters hold their peaks for a stretch of about this long, so that a window reading the ports now
// and then sees every peak.
constexpr double kMeterHoldSeconds = 0.05;

// A whole number from an option, whatever its declared type and size (hosts differ: one gives a 32-bit
// integer with the size of a 64-bit one).
std::optional<int64_t> wholeNumber (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType,
                                    LV2_URID floatType, LV2_URID doubleType)
{
    // The declared size may exceed the type's own but not fall short of it, so a read stays inside
    // the option's value. An unknown type gives no number.
    if (option.value == nullptr)
        return std::nullopt;
    if (option.type == intType && option.size >= sizeof (int32_t))
        return *static_cast<const int32_t*> (option.value);
    if (option.type == longType && option.size >= sizeof (int64_t))
        return *static_cast<const int64_t*> (option.value);
    if (option.type == floatType && option.size >= sizeof (float))
        return static_cast<int64_t> (*static_cast<const float*> (option.value));
    if (option.type == doubleType && option.size >= sizeof (double))
        return static_cast<int64_t> (*static_cast<const double*> (option.value));
    return std::nullopt;
}

int blockLengthFrom (const LV2_Feature* const* features, const LV2_URID_Map* hostMap)
{
    // Option keys are numbers from the host's own map, so without that map the options can't be
    // matched and the default stands.
    const auto* options = static_cast<const LV2_Options_Option*> (lv2ports::feature (features, LV2_OPTIONS__options));
    if (options == nullptr || hostMap == nullptr)
        return kDefaultBlockLength;
    const auto urid = [&] (const char* uri) { return hostMap->map (hostMap->handle, uri); };
    const LV2_URID nominal = urid (LV2_BUF_SIZE__nominalBlockLength), most = urid (LV2_BUF_SIZE__maxBlockLength);
    std::optional<int64_t> fromNominal, fromMost;
    // The list ends at an entry with both a zero key and a null value; either one alone doesn't
    // end it.
    for (const auto* o = options; o->key != 0 || o->value != nullptr; ++o)
    {
        // Options can also describe a port or another subject; only those about the instance count
        // here.
        if (o->context != LV2_OPTIONS_INSTANCE || (o->key != nominal && o->key != most))
            continue;
        const auto n = wholeNumber (*o, urid (LV2_ATOM__Int), urid (LV2_ATOM__Long), urid (LV2_ATOM__Float), urid (LV2_ATOM__Double));
        (o->key == nominal ? fromNominal : fromMost) = n;
    }
    // The longest block the host promises, else the usual one; a number that is no block length is ignored.
    for (const auto& n : { fromMost, fromNominal })
        if (n.has_value() && *n > 0 && *n <= kMostBlockLength)
            return static_cast<int> (*n);
    return kDefaultBlockLength;
}

// A string the host kept for us, when it is well-formed text.
std::optional<juce::String> textOf (const void* data, size_t size)
{
    // The length stops at the first zero byte or at the size given, so a terminator may be counted
    // in the size or be absent. Both callers limit the size first, which keeps the cast to int in
    // range.
    const auto* chars = static_cast<const char*> (data);
    const auto length = strnlen (chars, size);
    if (! isStrictUtf8 (chars, length))
        return std::nullopt;
    return juce::String::fromUTF8 (chars, static_cast<int> (length));
}

// Stands in for the host's map with the same signature. A URI's number is its position plus one,
// since LV2 keeps 0 for "no URID": the first URI gets 1, and asking for it again finds position 0
// and gives 1 once more. Entries are only appended, so a number stays valid for the instance's
// life.
LV2_URID mapOwn (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = *static_cast<std::vector<std::string>*> (handle);
    const auto found = std::find (uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return static_cast<LV2_URID> (found - uris.begin()) + 1;
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

// Compares bits, not values. With != a port holding NaN would count as moved at every block,
// because NaN is unequal to itself; here it counts once.
bool differs (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) != 0;
}
} // namespace

Lv2Plugin* Lv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    // The map may be null: the instance then numbers URIs itself.
    const auto* map = static_cast<const LV2_URID_Map*> (lv2ports::feature (features, LV2_URID__map));
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return nullptr;
    return new Lv2Plugin (sampleRate, map, blockLengthFrom (features, map));
}

Lv2Plugin::Lv2Plugin (double sampleRate, const LV2_URID_Map* hostMap, int length)
    : map (hostMap != nullptr ? *hostMap : LV2_URID_Map { &ownUris, mapOwn }), rate (sampleRate), blockLength (length)
{
    // The list below fills the fields of Uris by position, so its order must match their
    // declaration; a swapped pair would compile and misread messages.
    const auto urid = [this] (const char* uri) { return map.map (map.handle, uri); };
    uris = { urid (LV2_ATOM__Chunk), urid (LV2_ATOM__String), urid (LV2_ATOM__Float), urid (LV2_ATOM__Double),
             urid (LV2_ATOM__Int), urid (LV2_ATOM__Long), urid (LV2_ATOM__Vector), urid (LV2_ATOM__Blank),
             urid (LV2_ATOM__Object), urid (LV2_ATOM__Sequence), urid (LV2_ATOM__eventTransfer), urid (LV2_PATCH__Get),
             urid (LV2_TIME__Position), urid (LV2_TIME__beatsPerMinute), urid (LV2_TIME__speed), urid (LV2_TIME__bar),
             urid (LV2_TIME__barBeat), urid (LV2_TIME__beatsPerBar), urid (LV2_TIME__beatUnit),
             urid (lv2ports::kStateKey), urid (lv2ports::kPresetKey), urid (lv2ports::kFrameworkStateKey),
             urid (lv2ports::kSessionKey), urid (lv2ports::kValuesKey) };
    lv2_atom_forge_init (&forge, &map);

    // Made by the plug-in's factory function, as every format's instance is.
    kestrel.reset (dynamic_cast<KestrelProcessor*> (createPluginFilter()));
    // Set before the processor is prepared, so that it has a play head from its first block on.
    kestrel->setPlayHead (&playHead);
    parameters = std::make_unique<HostParameters> (*kestrel, kestrel->tree);
    // NaN matches no ordinary port value, so the first applyPorts() applies every connected port
    // that holds a number.
    lastPortValues.fill (std::numeric_limits<float>::quiet_NaN());

    // Rendering works in this buffer, two channels of one piece each. It is sized here so that
    // run() need not allocate, and render() must not exceed blockLength for the same reason.
    work.setSize (2, blockLength, false, true, false);
    noMidi.ensureSize (16);
    kestrel->setRateAndBufferSizeDetails (rate, blockLength);
    kestrel->prepareToPlay (rate, blockLength);
    // Fills the mailbox at once, so a window that opens before any restore has a session to be
    // sent.
    keepSession();
}

Lv2Plugin::~Lv2Plugin()
{
    // The play head and the parameters are declared after the processor, so default destruction
    // would remove them first and leave the processor with a dangling play head. Hence it is
    // detached, then the parameters go, then the processor they refer to.
    if (kestrel != nullptr)
        kestrel->setPlayHead (nullptr);
    parameters.reset();
    kestrel.reset();
}

void Lv2Plugin::connect (uint32_t port, void* data) noexcept
{
    // Parameter ports come first, so the port number is the parameter's index. Pointers are only
    // stored here and may be null; each reader checks its own before use.
    if (port < lv2ports::kParameters)
    {
        parameterPorts[port] = static_cast<const float*> (data);
        return;
    }
    switch (port)
    {
        case lv2ports::kLatency: latencyPort = static_cast<float*> (data); break;
        case lv2ports::kFreewheel: freewheelPort = static_cast<const float*> (data); break;
        case lv2ports::kAudioInLeft: audioIn[0] = static_cast<const float*> (data); break;
        case lv2ports::kAudioInRight: audioIn[1] = static_cast<const float*> (data); break;
        case lv2ports::kAudioOutLeft: audioOut[0] = static_cast<float*> (data); break;
        case lv2ports::kAudioOutRight: audioOut[1] = static_cast<float*> (data); break;
        case lv2ports::kControl: controlPort = static_cast<const LV2_Atom_Sequence*> (data); break;
        case lv2ports::kNotify: notifyPort = static_cast<LV2_Atom_Sequence*> (data); break;
        case lv2ports::kMeterInput: meterInputPort = static_cast<float*> (data); break;
        case lv2ports::kMeterOutput: meterOutputPort = static_cast<float*> (data); break;
        case lv2ports::kClips: clipsPort = static_cast<float*> (data); break;
        default: break;
    }
}

// LV2 asks that an activated instance starts afresh: nothing rings on from before. The processor is
// prepared again from the ports' values as the host has set them, so that the sound starts there
// rather than gliding there from where it was.
void Lv2Plugin::activate()
{
    applyPorts();
    kestrel->prepareToPlay (rate, blockLength);
    kestrel->reset();
}

void Lv2Plugin::run (uint32_t frames) noexcept
{
    // Messages are read first and answered last, so a window's request can be met within the same
    // block. With zero frames nothing is rendered, but the ports are still read and the outputs
    // written.
    readControl();
    applyPorts();
    if (freewheelPort != nullptr)
        kestrel->setNonRealtime (*freewheelPort >= 0.5f);
    render (frames);
    writeOutputs (frames);
    writeNotify();
}

void Lv2Plugin::readControl() noexcept
{
    if (controlPort == nullptr || controlPort->atom.type != uris.atomSequence)
        return;
    // Event times are not looked at: each message takes effect from the start of the block,
    // wherever in it the host placed it.
    LV2_ATOM_SEQUENCE_FOREACH (controlPort, event)
    {
        // Blank is the older type for the same object layout, which some hosts still send.
        if (event->body.type != uris.atomObject && event->body.type != uris.atomBlank)
            continue;
        const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object.body.otype == uris.timePosition)
            readPosition (object);
        else
            readWindowMessage (object);
    }
}

void Lv2Plugin::readPosition (const LV2_Atom_Object& position) noexcept
{
    const LV2_Atom *bpm = nullptr, *speed = nullptr, *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr,
                   *beatUnit = nullptr;
    // The host may send only some of the fields. A pointer for an absent one stays null, number()
    // then gives nothing, and the play head's entry for it is left as it was.
    lv2_atom_object_get (&position, uris.timeBpm, &bpm, uris.timeSpeed, &speed, uris.timeBar, &bar, uris.timeBarBeat,
                         &barBeat, uris.timeBeatsPerBar, &beatsPerBar, uris.timeBeatUnit, &beatUnit, 0);
    const auto number = [this] (const LV2_Atom* atom) -> std::optional<double> {
        if (atom == nullptr)
            return std::nullopt;
        if (atom->type == uris.atomFloat)
            return reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
        if (atom->type == uris.atomDouble)
            return reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
        if (atom->type == uris.atomInt)
            return reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
        if (atom->type == uris.atomLong)
            return static_cast<double> (reinterpret_cast<const LV2_Atom_Long*> (atom)->body);
        return std::nullopt;
    };
    auto& info = playHead.amend();
    // Speed 0 is stopped; any other speed counts as playing, also a negative one.
    if (const auto s = number (speed))
        info.setIsPlaying (*s != 0.0);
    if (const auto b = number (bpm); b.has_value() && std::isfinite (*b) && *b > 0.0)
        info.setBpm (*b);
    const auto perBar = number (beatsPerBar), unit = number (beatUnit), whichBar = number (bar), beat = number (barBeat);
    // LV2 counts bars from zero and beats in the signature's own unit, while the play head wants
    // quarter notes. In 6/8, bar 2 and beat 3 make (2 * 6 + 3) * 4 / 8 = 7.5 quarters. Without a
    // signature neither it nor the position can be set.
    if (perBar && unit && *perBar > 0.0 && *unit > 0.0)
    {
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { static_cast<int> (*perBar), static_cast<int> (*unit) });
        if (whichBar && beat)
            info.setPpqPosition ((*whichBar * *perBar + *beat) * 4.0 / *unit);
    }
}

void Lv2Plugin::readWindowMessage (const LV2_Atom_Object& message) noexcept
{
    // The window asks for the session. The flag is only raised here; writeNotify() answers once
    // the mailbox can be read and the buffer has room.
    if (message.body.otype == uris.patchGet)
    {
        tellWindow.store (true, std::memory_order_relaxed);
        return;
    }
    if (message.body.otype != uris.sessionKey)
        return;
    const LV2_Atom* block = nullptr;
    lv2_atom_object_get (&message, uris.sessionKey, &block, 0);
    // A block larger than the array is dropped whole, since a truncated session could not be read
    // back.
    if (block == nullptr || block->type != uris.atomChunk || block->size > arrived.size())
        return;
    // Copied because the host's event buffer belongs to this run() only, while the mailbox may be
    // busy for several blocks. A newer session overwrites one still waiting, so the last one wins.
    std::memcpy (arrived.data(), LV2_ATOM_BODY_CONST (block), block->size);
    arrivedSize = block->size;
    arrivedWaiting = true;
}

void Lv2Plugin::applyPorts() noexcept
{
    // Read and cleared in one step, so the request holds for a single pass. The acquire pairs with
    // the release in restore(): whoever sees the flag also sees the state that was set before it.
    const bool adopt = adoptPorts.exchange (false, std::memory_order_acquire);
    for (uint32_t i = 0; i < lv2ports::kParameters; ++i)
    {
        const float* port = parameterPorts[i];
        if (port == nullptr)
            continue;
        const float value = *port;
        // Only a port that moved is applied. A value that came by another way, such as a restored
        // state, is not overwritten by a port standing still.
        if (! differs (value, lastPortValues[i]))
            continue;
        // Recorded even when adopting. If a port reads 0.2 while the restored sound has 0.7, then
        // 0.2 is noted and 0.7 keeps playing until the port leaves 0.2.
        lastPortValues[i] = value;
        if (! adopt)
            parameters->applyFromHost (static_cast<int> (i), lv2ports::plainValue (i, value));
    }
}

void Lv2Plugin::render (uint32_t frames) noexcept
{
    uint32_t done = 0;
    while (done < frames)
    {
        // With a block length of 1024, a run of 2500 frames becomes pieces of 1024, 1024 and 452,
        // so the processor never gets more than it was prepared for.
        const uint32_t length = std::min (frames - done, static_cast<uint32_t> (blockLength));
        const auto bytes = sizeof (float) * length;
        for (int c = 0; c < 2; ++c)
        {
            // A missing right input is the left one: a mono source reaches both sides.
            const float* in = audioIn[c] != nullptr ? audioIn[c] : audioIn[0];
            // Both inputs are copied before either output is written, so the host may use the same
            // buffer for input and output. A missing left input is silence, even when the right
            // one is connected.
            if (in != nullptr)
                std::memcpy (work.getWritePointer (c), in + done, bytes);
            else
                std::memset (work.getWritePointer (c), 0, bytes);
        }
        // Only a view of the work buffer with this piece's length; the processor renders in place
        // in it.
        juce::AudioBuffer<float> piece (work.getArrayOfWritePointers(), 2, static_cast<int> (length));
        kestrel->processBlock (piece, noMidi);
        for (int c = 0; c < 2; ++c)
            if (audioOut[c] != nullptr)
                std::memcpy (audioOut[c] + done, work.getReadPointer (c), bytes);
        done += length;
    }
}

void Lv2Plugin::writeOutputs (uint32_t frames) noexcept
{
    if (latencyPort != nullptr)
        *latencyPort = static_cast<float> (kestrel->getLatencySamples());

    auto& meters = kestrel->meters();
    // Taking the peak and leaving 0 lets the processor gather the next block's peak afresh, so it
    // has to be merged with the held one here or it would be lost.
    heldInput = std::max (heldInput, meters.inputLevel.exchange (0.0f, std::memory_order_relaxed));
    heldOutput = std::max (heldOutput, meters.outputPeak.exchange (0.0f, std::memory_order_relaxed));
    // The larger of this stretch and the last is shown, so a peak in a stretch's final block still
    // stays on the port for the whole next stretch.
    if (meterInputPort != nullptr)
        *meterInputPort = std::max (heldInput, lastInput);
    if (meterOutputPort != nullptr)
        *meterOutputPort = std::max (heldOutput, lastOutput);
    if (clipsPort != nullptr)
        *clipsPort = static_cast<float> (meters.clipCount.load (std::memory_order_relaxed));
    heldFrames += frames;
    // At 48000 Hz a stretch is 2400 frames; with blocks of 512 it closes after the fifth, at 2560.
    // The ports are written before this swap, so they still include the closing stretch.
    if (heldFrames >= static_cast<uint32_t> (rate * kMeterHoldSeconds))
    {
        lastInput = heldInput;
        lastOutput = heldOutput;
        heldInput = heldOutput = 0.0f;
        heldFrames = 0;
    }
}

void Lv2Plugin::writeNotify() noexcept
{
    // The window's session goes to the mailbox as soon as the host's save is not reading it.
    if (arrivedWaiting && session.tryPut (arrived.data(), arrivedSize))
        arrivedWaiting = false;

    if (notifyPort == nullptr)
        return;
    // On entry the atom's size is the room the host gives. It must be read before the sequence
    // head is written, which overwrites that field.
    const uint32_t capacity = notifyPort->atom.size;
    // The forge writes straight into the host's buffer.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (notifyPort), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
        return;

    if (tellWindow.load (std::memory_order_relaxed))
    {
        // This comes after a waiting session has been offered to the mailbox, so the answer holds
        // the newest one that got in. When the read can't be made now, the flag stays up and a
        // later block tries again.
        session.tryRead ([&] (const auto& block) {
            // Whole or not at all: a message cut short by a small buffer is left for a later block.
            const uint32_t needed = block.size + lv2ports::kParameters * sizeof (float) + 256;
            // The 256 bytes leave room for headers, keys and padding: a session of 1000 bytes with
            // 20 parameters would ask for 1000 + 80 + 256 = 1336 bytes beyond the sequence head.
            if (forge.offset + needed > capacity)
                return;
            tellWindow.store (false, std::memory_order_relaxed);
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            // The session key serves both as the object's type and as the key of its chunk; the
            // window looks for both, and sends its own session in the same form.
            lv2_atom_forge_object (&forge, &object, 0, uris.sessionKey);
            lv2_atom_forge_key (&forge, uris.sessionKey);
            lv2_atom_forge_atom (&forge, block.size, uris.atomChunk);
            lv2_atom_forge_write (&forge, block.bytes.data(), block.size);
            std::array<float, lv2ports::kParameters> values {};
            for (uint32_t i = 0; i < lv2ports::kParameters; ++i)
                values[i] = parameters->raw (static_cast<int> (i))->load (std::memory_order_relaxed);
            lv2_atom_forge_key (&forge, uris.valuesKey);
            lv2_atom_forge_vector (&forge, sizeof (float), uris.atomFloat, lv2ports::kParameters, values.data());
            // Frames close from the inside out: the object first, the sequence at the end, which
            // is closed even when it holds no event so that the host finds a valid empty one.
            lv2_atom_forge_pop (&forge, &object);
        });
    }
    lv2_atom_forge_pop (&forge, &sequence);
}

void Lv2Plugin::takeWindowSession()
{
    session.read ([this] (const auto& block) {
        // A session already handed over is not read again, so repeated saves leave the processor's
        // session as it is.
        if (block.version == sessionTaken)
            return;
        sessionTaken = block.version;
        kestrel->state().readSession (block.bytes.data(), static_cast<int> (block.size));
    });
}

void Lv2Plugin::keepSession()
{
    juce::MemoryBlock block;
    kestrel->state().writeSession (block);
    // Too large for the mailbox: what was put there before stays.
    if (block.getSize() > lv2ports::kMostSessionBytes)
        return;
    session.put (block.getData(), static_cast<uint32_t> (block.getSize()));
    // The processor already has what it just wrote, so its version is noted as taken and a save
    // with nothing newer skips the read.
    session.read ([this] (const auto& kept) { sessionTaken = kept.version; });
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // Must precede writing the state, or edits made in the window since the last save would be
    // missing from it.
    takeWindowSession();
    // The parameter state's tree holds what the ports set.
    parameters->notifyFromHost (kestrel->tree.state);
    juce::MemoryBlock block;
    kestrel->getStateInformation (block);
    if (block.isEmpty())
        return LV2_STATE_ERR_UNKNOWN;
    return store (handle, uris.stateKey, block.getData(), block.getSize(), uris.atomChunk,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    bool restored = false;
    // Three forms are tried in turn, and the first of the right type and size decides: text that
    // then fails to decode doesn't fall through to the preset name. When none is usable, the
    // processor is left untouched.
    if (const void* data = retrieve (handle, uris.stateKey, &size, &type, &flags);
        data != nullptr && type == uris.atomChunk && size > 0 && size <= kMostStateBytes)
    {
        kestrel->setStateInformation (data, static_cast<int> (size));
        restored = true;
    }
    else if (const void* text = retrieve (handle, uris.frameworkStateKey, &size, &type, &flags);
             text != nullptr && type == uris.atomString && size > 0 && size <= kMostStateBytes)
    {
        // A session of the build before this one: its block, in the framework's base-64 text, carries the
        // parameters, which its ports did not.
        juce::MemoryBlock block;
        if (const auto encoded = textOf (text, size); encoded.has_value() && block.fromBase64Encoding (*encoded))
        {
            kestrel->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            // Raised after the state is set. The other order would let a block adopt the ports
            // early and use up the flag.
            adoptPorts.store (true, std::memory_order_release);
            restored = true;
        }
    }
    else if (const void* name = retrieve (handle, uris.presetKey, &size, &type, &flags);
             name != nullptr && type == uris.atomString && size > 0 && size <= 4096)
    {
        // A preset from the host's list: its ports carry the sound, this its name.
        if (const auto preset = textOf (name, size))
        {
            kestrel->presets().setIdentity (*preset, {});
            restored = true;
        }
    }
    if (! restored)
        return LV2_STATE_ERR_NO_PROPERTY;
    // The mailbox is filled before the flag goes up; otherwise the audio thread could send the
    // window the old session and clear the request.
    keepSession();
    tellWindow.store (true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}
