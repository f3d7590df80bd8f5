/*
 * Joins a CLAP host to a KestrelProcessor. init builds the processor, its parameter map and its
 * window, and activate must succeed before process will render. Host values arrive as events in
 * process or flush, and the editor and other listeners hear of them later, through
 * notifyPendingChanges. Changes made in the plug-in's window go the other way: the listener
 * callbacks queue them, and the next process or flush sends them to the host. The flags notifying
 * and loading keep values that came from the host or from a saved state from being queued as if
 * the user had made them.
 */
#include "ClapInstance.h"

#include "ClapGui.h"
#include "StrictUtf8.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

namespace
{
// A state block larger than this is not one of ours: the read stops there.
constexpr uint64_t kMostStateBytes = 16u << 20;
} // namespace

// Stores the two pointers and does no more: CLAP lets a plug-in ask the host for extensions from
// init onwards, so the rest of the setup waits until then.
ClapInstance::ClapInstance (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor)
    : clapHost (host)
{
    clapPlugin.desc = descriptor;
    clapPlugin.plugin_data = this;
}

ClapInstance::~ClapInstance()
{
    // The window's editor was made from the processor, so it has to go first. The listeners and
    // the play head are then detached, because they point into this object.
    window.reset();
    if (kestrel != nullptr)
    {
        kestrel->tree.state.removeListener (this);
        kestrel->removeListener (this);
        kestrel->setPlayHead (nullptr);
    }
    kestrel.reset();
}

ClapInstance* ClapInstance::from (const clap_plugin_t* p) noexcept
{
    return p != nullptr ? static_cast<ClapInstance*> (p->plugin_data) : nullptr;
}

bool ClapInstance::onHostMainThread() const
{
    // A host without the thread-check extension cannot be asked, so its calls are taken to be on
    // the main thread.
    return hostThreads == nullptr || hostThreads->is_main_thread == nullptr || hostThreads->is_main_thread (clapHost);
}

bool ClapInstance::init()
{
    // A second call leaves the existing processor, listeners and window as they are and reports
    // success.
    if (kestrel != nullptr)
        return true;

    auto hostExtension = [this] (const char* id) {
        return clapHost != nullptr && clapHost->get_extension != nullptr ? clapHost->get_extension (clapHost, id) : nullptr;
    };
    hostParams = static_cast<const clap_host_params_t*> (hostExtension (CLAP_EXT_PARAMS));
    hostLatency = static_cast<const clap_host_latency_t*> (hostExtension (CLAP_EXT_LATENCY));
    hostThreads = static_cast<const clap_host_thread_check_t*> (hostExtension (CLAP_EXT_THREAD_CHECK));
    hostState = static_cast<const clap_host_state_t*> (hostExtension (CLAP_EXT_STATE));

    kestrel = std::make_unique<KestrelProcessor>();
    kestrel->setPlayHead (&transportHead);
    parameters = std::make_unique<HostParameters> (*kestrel, kestrel->tree);
    map = std::make_unique<ParameterMap> (*parameters);
    // Listening begins once parameters and map exist, as the callbacks use the map to turn an
    // index into a host id and a plain value. The window comes last because its editor is made
    // from the processor.
    kestrel->addListener (this);
    kestrel->tree.state.addListener (this);
    window = std::make_unique<ClapGui> (*this,
        static_cast<const clap_host_gui_t*> (hostExtension (CLAP_EXT_GUI)),
        static_cast<const clap_host_timer_support_t*> (hostExtension (CLAP_EXT_TIMER_SUPPORT)),
        static_cast<const clap_host_posix_fd_support_t*> (hostExtension (CLAP_EXT_POSIX_FD_SUPPORT)));
    return true;
}

bool ClapInstance::activate (double sampleRate, uint32_t /*minFrames*/, uint32_t maxFramesCount)
{
    if (kestrel == nullptr || active.load() || ! onHostMainThread())
        return false;
    // The frame limit of 1048576 also keeps the cast to int below in range. A NaN or infinite rate
    // is refused before it can reach the processor.
    if (! std::isfinite (sampleRate) || sampleRate < 8000.0 || sampleRate > 768000.0
        || maxFramesCount == 0 || maxFramesCount > (1u << 20))
        return false;

    maxFrames = maxFramesCount;
    const auto block = static_cast<int> (maxFrames);
    // The work buffer is sized here for the largest block, so renderRange can wrap parts of it
    // without allocating on the audio thread. It has two channels whatever the port configuration.
    work.setSize (2, block, false, true, false);
    noMidi.ensureSize (16);
    kestrel->setRateAndBufferSizeDetails (sampleRate, block);
    // Preparation comes before the latency and tail are read, since both may depend on the sample
    // rate. A tail of 0.5 seconds at 48000 Hz is stored as 24000 samples.
    kestrel->prepareToPlay (sampleRate, block);

    // The framework's VST3 wrapper reports the tail in samples rounded this way.
    tailSamples.store (static_cast<uint32_t> (juce::roundToIntAccurate (kestrel->getTailLengthSeconds() * sampleRate)));

    const int latencyNow = kestrel->getLatencySamples();
    const bool changed = latencyNow != reportedLatency;
    reportedLatency = latencyNow;
    // The release store pairs with the acquire loads in process and startProcessing: a thread that
    // sees active as true also sees the buffer, maxFrames and the prepared processor.
    active.store (true, std::memory_order_release);
    // The host may be told of a new latency while the plug-in activates.
    if (changed && hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (clapHost);
    return true;
}

void ClapInstance::deactivate()
{
    if (! active.load() || ! onHostMainThread())
        return;
    // The flag is cleared before the resources are released, so a later process call returns an
    // error and does not reach a processor that has let them go.
    active.store (false, std::memory_order_release);
    processing.store (false);
    kestrel->releaseResources();
    // Host values still waiting for a main-thread callback are delivered now.
    notifyPendingChanges();
}

bool ClapInstance::startProcessing()
{
    if (! active.load (std::memory_order_acquire))
        return false;
    processing.store (true);
    return true;
}

void ClapInstance::stopProcessing()
{
    processing.store (false);
}

void ClapInstance::reset()
{
    if (kestrel != nullptr)
        kestrel->reset();
}

clap_process_status ClapInstance::process (const clap_process_t& p)
{
    // active becomes true only after init has built the processor, parameters and map, so the code
    // below uses them without null checks.
    if (! active.load (std::memory_order_acquire))
        return CLAP_PROCESS_ERROR;
    if (p.audio_outputs_count < 1 || p.audio_outputs == nullptr || p.audio_outputs[0].data32 == nullptr
        || p.audio_outputs[0].channel_count < 1)
        return CLAP_PROCESS_ERROR;
    // Each channel pointer is checked up front because renderRange copies through them unchecked.
    // A missing input is allowed and is rendered as silence, but an input with a null channel is
    // an error.
    for (uint32_t c = 0; c < p.audio_outputs[0].channel_count; ++c)
        if (p.audio_outputs[0].data32[c] == nullptr)
            return CLAP_PROCESS_ERROR;
    if (p.audio_inputs_count > 0 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr)
        for (uint32_t c = 0; c < p.audio_inputs[0].channel_count; ++c)
            if (p.audio_inputs[0].data32[c] == nullptr)
                return CLAP_PROCESS_ERROR;

    // renderRange reads the buffers through this pointer. The host's structure is valid for this
    // call alone, so the pointer is cleared again at the end.
    current = &p;
    setTransport (p.transport);

    // Each parameter change takes effect at its own sample: the block is rendered in pieces between
    // them. An event earlier than one before it takes effect where the block has got to; one past the
    // block's end, after the block.
    const uint32_t frames = p.frames_count;
    uint32_t position = 0;
    const uint32_t events = p.in_events != nullptr && p.in_events->size != nullptr ? p.in_events->size (p.in_events) : 0;
    for (uint32_t i = 0; i < events; ++i)
    {
        const auto* header = p.in_events->get (p.in_events, i);
        if (header == nullptr)
            continue;
        // In a block of 256 frames with events at 0, 100, 60 and 300, the first applies at once,
        // the second after rendering 0 to 100, the third also at 100, and the fourth after
        // rendering 100 to 256. The final renderRange then has nothing left to do.
        const uint32_t at = std::clamp (header->time, position, frames);
        if (at > position)
        {
            renderRange (position, at);
            position = at;
        }
        applyEvent (header);
    }
    renderRange (position, frames);

    sendEditorChanges (p.out_events);
    current = nullptr;
    // The parameters' listeners must be told on the main thread, so the host is asked to call
    // onMainThread, which does it.
    if (parameters->anyFromHost() && clapHost != nullptr && clapHost->request_callback != nullptr)
        clapHost->request_callback (clapHost);
    return CLAP_PROCESS_CONTINUE;
}

void ClapInstance::renderRange (uint32_t start, uint32_t end) noexcept
{
    const auto& out = current->audio_outputs[0];
    const clap_audio_buffer_t* in = current->audio_inputs_count > 0 && current->audio_inputs != nullptr
                                            && current->audio_inputs[0].data32 != nullptr
                                            && current->audio_inputs[0].channel_count > 0
                                        ? &current->audio_inputs[0]
                                        : nullptr;
    while (start < end)
    {
        // No piece may exceed the size given to prepareToPlay. With maxFrames at 512, a range of
        // 1000 frames is rendered as 512 and then 488.
        const uint32_t length = std::min (end - start, maxFrames);
        const auto bytes = sizeof (float) * length;
        for (int c = 0; c < 2; ++c)
        {
            auto* dest = work.getWritePointer (c);
            // A mono input feeds both work channels, since the channel index is held to the last
            // one the host gave. Copying the input before any output is written also lets the host
            // use the same memory for both.
            if (in != nullptr)
                std::memcpy (dest, in->data32[std::min (static_cast<uint32_t> (c), in->channel_count - 1)] + start, bytes);
            else
                std::memset (dest, 0, bytes);
        }
        juce::AudioBuffer<float> piece (work.getArrayOfWritePointers(), 2, static_cast<int> (length));
        kestrel->processBlock (piece, noMidi);
        // Output channels past the second repeat the right channel, and a mono output receives the
        // left one.
        for (uint32_t c = 0; c < out.channel_count; ++c)
            std::memcpy (out.data32[c] + start, work.getReadPointer (static_cast<int> (std::min (c, 1u))), bytes);
        start += length;
    }
}

void ClapInstance::applyEvent (const clap_event_header_t* header) noexcept
{
    // The size is checked before the cast in applyHostValue's argument, so a shorter event is
    // never read past its end. Other event types and other event spaces are ignored.
    if (header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
        || header->size < sizeof (clap_event_param_value_t))
        return;
    applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (header));
}

void ClapInstance::applyHostValue (const clap_event_param_value_t& event) noexcept
{
    parameters->applyFromHost (map->indexOf (event.param_id), event.value);
}

void ClapInstance::setTransport (const clap_event_transport_t* transport) noexcept
{
    if (transport == nullptr)
    {
        transportHead.clear();
        return;
    }
    auto& info = transportHead.describe();
    info.setIsPlaying ((transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((transport->flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    // Each value is set only when its flag says the host supplied it. A tempo that is zero,
    // negative or not finite is left out as well.
    if ((transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (transport->tempo) && transport->tempo > 0)
        info.setBpm (transport->tempo);
    if ((transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        info.setPpqPosition (static_cast<double> (transport->song_pos_beats) / static_cast<double> (CLAP_BEATTIME_FACTOR));
    if ((transport->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });
}

void ClapInstance::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (kestrel == nullptr)
        return;
    const uint32_t events = in != nullptr && in->size != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < events; ++i)
        if (const auto* header = in->get (in, i))
            applyEvent (header);
    sendEditorChanges (out);
    // CLAP calls flush on the main thread while the plug-in is inactive, so listeners can be told
    // directly. While active it may be the audio thread, and the work is handed to onMainThread.
    if (! active.load())
        notifyPendingChanges();
    else if (parameters->anyFromHost() && clapHost != nullptr && clapHost->request_callback != nullptr)
        clapHost->request_callback (clapHost);
}

void ClapInstance::onMainThread()
{
    notifyPendingChanges();
}

// The host's values reach the editor, the parameter state's tree and the processor's listeners on the
// main thread, as the framework's own notification would have made them.
void ClapInstance::notifyPendingChanges()
{
    if (kestrel == nullptr)
        return;
    // While notifying is set, audioProcessorParameterChanged ignores the values, which would
    // otherwise be queued and sent back to the host they came from.
    const juce::ScopedValueSetter<bool> hearingHost (notifying, true);
    parameters->notifyFromHost (kestrel->tree.state);
}

uint32_t ClapInstance::portCount (bool) const
{
    return 1;
}

bool ClapInstance::portInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index != 0)
        return false;
    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    // The structure was zeroed, and at most CLAP_NAME_SIZE - 1 bytes are copied, so the name keeps
    // its terminating null.
    std::strncpy (info.name, isInput ? "Input" : "Output", CLAP_NAME_SIZE - 1);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    const bool mono = isInput ? monoInput : monoOutput;
    info.channel_count = mono ? 1 : 2;
    info.port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // Input and output both have port id 0, so this pairs them and tells the host that it may pass
    // one buffer for both.
    info.in_place_pair = 0;
    return true;
}

namespace
{
// The port configurations, by id: stereo in and out, mono in and stereo out, mono in and out.
struct PortConfig
{
    const char* name;
    uint32_t inputs, outputs;
};
// A row's position is the id the host selects by, so moving a row changes what an id means.
constexpr PortConfig kPortConfigs[] = { { "Stereo", 2, 2 }, { "Mono in, stereo out", 1, 2 }, { "Mono", 1, 1 } };
constexpr uint32_t kPortConfigCount = static_cast<uint32_t> (std::size (kPortConfigs));

juce::AudioChannelSet channels (uint32_t count)
{
    return count == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

const char* portType (uint32_t count)
{
    return count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
}
} // namespace

uint32_t ClapInstance::portConfigCount() const
{
    return kPortConfigCount;
}

bool ClapInstance::portConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= kPortConfigCount)
        return false;
    const auto& c = kPortConfigs[index];
    std::memset (&config, 0, sizeof (config));
    config.id = index;
    std::strncpy (config.name, c.name, CLAP_NAME_SIZE - 1);
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = c.inputs;
    config.main_input_port_type = portType (c.inputs);
    config.has_main_output = true;
    config.main_output_channel_count = c.outputs;
    config.main_output_port_type = portType (c.outputs);
    return true;
}

bool ClapInstance::selectPortConfig (clap_id id)
{
    // A layout can change only between deactivate and activate, because the processor is prepared
    // for the layout it has at activation.
    if (kestrel == nullptr || active.load() || id >= kPortConfigCount || ! onHostMainThread())
        return false;
    const auto& c = kPortConfigs[id];
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels (c.inputs));
    layout.outputBuses.add (channels (c.outputs));
    // The processor then renders as the other formats render that layout.
    if (! kestrel->setBusesLayout (layout))
        return false;
    // These flags are what portInfo reports, so they change only once the processor has accepted
    // the layout. After a refusal the ports are described as before.
    monoInput = c.inputs == 1;
    monoOutput = c.outputs == 1;
    return true;
}

uint32_t ClapInstance::parameterCount() const
{
    return map != nullptr ? static_cast<uint32_t> (map->size()) : 0;
}

bool ClapInstance::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    return map != nullptr && index < parameterCount() && map->info (static_cast<int> (index), info);
}

bool ClapInstance::parameterValue (clap_id id, double& value) const
{
    const int index = map != nullptr ? map->indexOf (id) : -1;
    if (index < 0)
        return false;
    auto* parameter = map->at (index);
    // The processor holds values from 0 to 1, while the host deals in plain ones: on a linear
    // range of -60 to 0, a stored 0.5 is reported as -30.
    value = parameter->convertFrom0to1 (parameter->getValue());
    return true;
}

bool ClapInstance::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const int index = map != nullptr ? map->indexOf (id) : -1;
    if (index < 0 || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;
    auto* parameter = map->at (index);
    const auto& range = parameter->getNormalisableRange();
    // Values outside the range are shown as its nearest end: with a range of 0 to 10, 12 gives the
    // text for 10.
    const auto plain = static_cast<float> (std::clamp (value, static_cast<double> (range.start), static_cast<double> (range.end)));
    // One byte of the host's buffer is kept for the terminating null. copyToUTF8 also stays within
    // size bytes when characters take more than one.
    const auto text = parameter->getText (parameter->convertTo0to1 (plain), static_cast<int> (size) - 1);
    text.copyToUTF8 (display, size);
    return true;
}

bool ClapInstance::textToValue (clap_id id, const char* display, double& value) const
{
    const int index = map != nullptr ? map->indexOf (id) : -1;
    if (index < 0 || display == nullptr)
        return false;
    // The host's text becomes a string only when it is well-formed UTF-8.
    const std::string_view typed (display);
    if (! isStrictUtf8 (typed.data(), typed.size()))
        return false;
    auto* parameter = map->at (index);
    const auto text = juce::String::fromUTF8 (typed.data(), static_cast<int> (typed.size())).trim();
    // Text that is empty or only spaces is refused, so it does not become some default value.
    if (text.isEmpty())
        return false;
    value = parameter->convertFrom0to1 (parameter->getValueForText (text));
    return true;
}

bool ClapInstance::save (const clap_ostream_t& stream)
{
    if (kestrel == nullptr || stream.write == nullptr || ! onHostMainThread())
        return false;
    juce::MemoryBlock block;
    kestrel->getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    uint64_t written = 0;
    while (written < block.getSize())
    {
        // A host may take fewer bytes than offered, so writing resumes after those it took: 10000
        // bytes at 4096 a call go as 4096, 4096 and 1808. A result of zero or less ends the save
        // as a failure, which also prevents an endless loop.
        const auto n = stream.write (&stream, bytes + written, block.getSize() - written);
        if (n <= 0)
            return false;
        written += static_cast<uint64_t> (n);
    }
    return true;
}

bool ClapInstance::load (const clap_istream_t& stream)
{
    if (kestrel == nullptr || stream.read == nullptr || ! onHostMainThread())
        return false;
    juce::MemoryBlock block;
    char chunk[4096];
    for (;;)
    {
        const auto n = stream.read (&stream, chunk, sizeof (chunk));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // The count is held to the chunk's size, so a host that reports more than it was offered
        // cannot cause a read past the array.
        block.append (chunk, static_cast<size_t> (std::min<int64_t> (n, static_cast<int64_t> (sizeof (chunk)))));
        // Checked after each chunk, the limit bounds the memory used and keeps the size within an
        // int for the calls below.
        if (block.getSize() > kMostStateBytes)
            return false;
    }
    // Only a block that the processor takes is accepted; anything else changes nothing.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    // An empty or unreadable block yields no XML, and a foreign one has another root tag. Both are
    // refused before the processor's state is touched.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kestrel->tree.state.getType().toString()))
        return false;
    {
        // Restoring sets many parameters at once. While loading is set, the callbacks neither
        // queue these as edits nor mark the state dirty; the single rescan below tells the host to
        // read the values again.
        const juce::ScopedValueSetter<bool> restoring (loading, true);
        kestrel->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (clapHost, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

uint32_t ClapInstance::latency() const
{
    return kestrel != nullptr ? static_cast<uint32_t> (std::max (0, kestrel->getLatencySamples())) : 0;
}

uint32_t ClapInstance::tail() const
{
    // Relaxed order is enough, as the number stands alone and no other data is read on the
    // strength of it.
    return tailSamples.load (std::memory_order_relaxed);
}

// Changes made in the plug-in's own window, for the host's automation.
void ClapInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (notifying || loading || map == nullptr || index < 0 || index >= map->size())
        return;
    // The framework reports a value from 0 to 1. It is turned into the plain value here, so
    // sendEditorChanges can pass it on as it is.
    pushEditorChange ({ EditorChange::value, index, map->at (index)->convertFrom0to1 (value) });
}

void ClapInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (! loading && map != nullptr && index >= 0 && index < map->size())
        pushEditorChange ({ EditorChange::begin, index, 0.0 });
}

void ClapInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! loading && map != nullptr && index >= 0 && index < map->size())
        pushEditorChange ({ EditorChange::end, index, 0.0 });
}

void ClapInstance::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    // A ValueTree listener also hears of changes in child trees. The comparison lets through only
    // properties of the root itself, and the thread check keeps mark_dirty on the main thread.
    if (loading || changed != kestrel->tree.state || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (clapHost);
}

void ClapInstance::pushEditorChange (EditorChange change) noexcept
{
    // The queue has one writer: the main thread, where the window and presets make their changes.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    const auto scope = editorFifo.write (1);
    // A full queue gives an empty block, and the change is then not stored, so the writer never
    // waits for the reader.
    if (scope.blockSize1 > 0)
        editorChanges[static_cast<size_t> (scope.startIndex1)] = change;
    // While processing, the next process call empties the queue. Otherwise no such call is due,
    // and the host is asked for a flush.
    if (! processing.load() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (clapHost);
}

void ClapInstance::sendEditorChanges (const clap_output_events_t* out) noexcept
{
    const auto ready = editorFifo.getNumReady();
    if (ready == 0)
        return;
    // The slots stay reserved until scope is destroyed at the end of the function, so the writer
    // cannot reuse them while they are being sent.
    const auto scope = editorFifo.read (ready);
    auto send = [&] (int start, int count) {
        for (int i = start; i < start + count; ++i)
        {
            const auto& change = editorChanges[static_cast<size_t> (i)];
            if (out == nullptr || out->try_push == nullptr)
                continue;
            if (change.kind == EditorChange::value)
            {
                clap_event_param_value_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = map->idAt (change.index);
                // A value of -1 in these four fields is CLAP's wildcard: the change applies to the
                // parameter as a whole and not to one note, port, channel or key.
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = change.plain;
                out->try_push (out, &event.header);
            }
            else
            {
                clap_event_param_gesture_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID,
                                 static_cast<uint16_t> (change.kind == EditorChange::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                         : CLAP_EVENT_PARAM_GESTURE_END),
                                 0 };
                event.param_id = map->idAt (change.index);
                out->try_push (out, &event.header);
            }
        }
    };
    // A read that passes the end of the array comes in two parts: in a queue of 8 slots, four
    // entries from slot 6 are 6 and 7, then 0 and 1. Sending them in this order keeps a gesture's
    // begin, values and end in sequence.
    send (scope.startIndex1, scope.blockSize1);
    send (scope.startIndex2, scope.blockSize2);
}
