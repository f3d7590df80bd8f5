/*
 * Makes a repeatable stereo test signal and plays it through a CLAP instance, collecting audio,
 * latency, tail and state. renderClap loads a given state first, flushes the settings over it and
 * then activates; parameter changes travel as timed events with their block. State is saved after
 * deactivation. A failure up to the last block leaves the latency at its default of -1.
 */
#include "Scenario.h"

#include <random>

namespace claptest
{
std::vector<float> scenarioInput (const Scenario& s, int channel)
{
    std::vector<float> samples (static_cast<size_t> (s.block) * static_cast<size_t> (s.blocks), 0.0f);
    // Left and right get the seeds 480 and 481, so the sides differ yet repeat on every run.
    std::mt19937 noise (480u + static_cast<unsigned> (channel));
    std::uniform_real_distribution<float> level (-0.25f, 0.25f);
    samples[0] = 1.0f;
    // Noise starts with the third block: at 512 samples a block, samples 1 to 1023 stay silent
    // after the impulse.
    for (size_t i = static_cast<size_t> (s.block) * 2; i < samples.size(); ++i)
        samples[i] = level (noise);
    return samples;
}

// The framework's string hash (31 times the hash so far plus each character, in 32 bits), with the
// top bit cleared as its VST3 wrapper does for hosts that take parameter ids as signed.
uint32_t vst3Id (const std::string& id)
{
    // For "ab" the hash is 97, then 31 * 97 + 98 = 3105; longer names wrap in unsigned arithmetic.
    uint32_t hash = 0;
    for (unsigned char c : id)
        hash = 31u * hash + c;
    return hash & 0x7fffffffu;
}

Rendered renderClap (Library& library, const Scenario& s, const std::vector<uint8_t>& loadFirst, uint32_t portConfig)
{
    Rendered out;
    Host host;
    Instance clap (library, host);
    if (! clap.ok())
        return out;
    if (portConfig != 0)
    {
        // As a host on a mono track: the configuration chosen, and its channels alone (the left ones).
        clap_audio_ports_config_t config {};
        if (clap.portConfigs == nullptr || ! clap.portConfigs->get (clap.plugin, portConfig, &config)
            || ! clap.portConfigs->select (clap.plugin, config.id))
            return out;
        clap.inputChannels = config.main_input_channel_count;
        clap.outputChannels = config.main_output_channel_count;
    }
    if (! loadFirst.empty() && ! clap.load (loadFirst))
        return out;
    std::vector<clap_event_param_value_t> settings;
    for (const auto& [id, plain] : s.settings)
        settings.push_back (paramEvent (vst3Id (id), plain, 0));
    clap.flush (settings);
    if (! clap.activate (s.rate, s.block))
        return out;

    const auto inL = scenarioInput (s, 0), inR = scenarioInput (s, 1);
    out.left.assign (inL.size(), 0.0f);
    out.right.assign (inR.size(), 0.0f);
    for (int b = 0; b < s.blocks; ++b)
    {
        // Events keep the order of s.changes; nothing here sorts them by offset.
        std::vector<clap_event_param_value_t> events;
        for (const auto& c : s.changes)
            if (c.block == b)
                events.push_back (paramEvent (vst3Id (c.id), c.plain, c.offset));
        const size_t at = static_cast<size_t> (b) * s.block;
        // Any other status drops the audio rendered so far and returns an empty result.
        if (clap.process (inL.data() + at, inR.data() + at, out.left.data() + at, out.right.data() + at, s.block, events)
            != CLAP_PROCESS_CONTINUE)
            return {};
        clap.pump();
    }
    out.latency = static_cast<int> (clap.latency->get (clap.plugin));
    out.tail = static_cast<long> (clap.tail->get (clap.plugin));
    clap.deactivate();
    out.state = clap.save();
    // The second save lets a caller compare both blocks; it stays empty when the load fails.
    if (clap.load (out.state))
        out.stateAfterRestore = clap.save();
    return out;
}
} // namespace claptest
