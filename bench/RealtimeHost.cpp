// A real-time host on a JACK server: N instances of one plug-in in one JACK client, as a DAW runs the
// plug-ins of N tracks, each fed the same stereo noise in the server's blocks, their outputs summed to
// the client's output ports. After a settling time it counts the xruns the server reports and reads the
// server's DSP load four times a second, for the given time.
//
//   realtime_host vst3 BUNDLE | lv2 URI  --instances N --seconds S [--settle S] [--lv2-path DIR]
//
// Prints one line, "instances N xruns X load MEAN MAX" (the load in percent), and exits 0; 1 when the
// server or the plug-in could not be reached. The server is the default one (JACK_DEFAULT_SERVER).
// scripts/jack-capacity.py starts the server and finds the largest clean number.
#include "PluginLoading.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
struct Options
{
    bench::Source source;
    juce::String lv2Path;
    int instances = 1;
    double seconds = 10.0;
    double settle = 2.0;
};

// What the audio thread works with: everything made before the client is activated.
struct Rack
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    std::vector<juce::AudioBuffer<float>> buffers;
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> noise;   // two channels, a whole number of blocks
    size_t offset = 0;
    jack_port_t* out[2] {};
    std::atomic<int> xruns { 0 };
    bool flushed = false;

    int process (jack_nframes_t frames)
    {
#if defined(__SSE__)
        // Denormals flushed, as a DAW's audio thread does (set once, on the audio thread itself).
        if (! flushed)
        {
            _mm_setcsr (_mm_getcsr() | 0x8040);
            flushed = true;
        }
#endif
        auto* left = static_cast<float*> (jack_port_get_buffer (out[0], frames));
        auto* right = static_cast<float*> (jack_port_get_buffer (out[1], frames));
        std::fill_n (left, frames, 0.0f);
        std::fill_n (right, frames, 0.0f);
        const auto n = static_cast<int> (frames);
        if (offset + frames > noise[0].size())
            offset = 0;
        for (size_t i = 0; i < plugins.size(); ++i)
        {
            auto& buffer = buffers[i];
            if (buffer.getNumSamples() < n)
                continue;   // a block longer than prepared for: never from a server that keeps its size
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.copyFrom (c, 0, noise[static_cast<size_t> (c % 2)].data() + offset, n);
            plugins[i]->processBlock (block, midi);
            juce::FloatVectorOperations::add (left, block.getReadPointer (0), n);
            juce::FloatVectorOperations::add (right, block.getReadPointer (std::min (1, block.getNumChannels() - 1)), n);
        }
        offset += frames;
        return 0;
    }
};

bool parse (int argc, char** argv, Options& o)
{
    if (argc < 3)
        return false;
    const std::string format = argv[1];
    if (format != "vst3" && format != "lv2")
        return false;
    o.source = { format == "vst3", argv[2] };
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const std::string a = argv[i];
        if (a == "--instances")
            o.instances = std::max (1, std::atoi (argv[i + 1]));
        else if (a == "--seconds")
            o.seconds = std::max (0.5, std::atof (argv[i + 1]));
        else if (a == "--settle")
            o.settle = std::max (0.0, std::atof (argv[i + 1]));
        else if (a == "--lv2-path")
            o.lv2Path = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s vst3 BUNDLE | lv2 URI --instances N --seconds S [--settle S] [--lv2-path DIR]\n",
                      argv[0]);
        return 2;
    }
    // No window is opened.
    unsetenv ("DISPLAY");
    juce::ScopedJuceInitialiser_GUI juce;

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("realtime_host", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }
    const double rate = jack_get_sample_rate (client);
    const auto block = static_cast<int> (jack_get_buffer_size (client));

    bench::Hosts hosts;
    if (! options.source.vst3)
        hosts.searchLv2 (juce::FileSearchPath (options.lv2Path));
    Rack rack;
    for (int i = 0; i < options.instances; ++i)
    {
        auto p = bench::load (hosts, options.source, rate, block);
        if (p == nullptr)
        {
            jack_client_close (client);
            return 1;
        }
        bench::askForStereo (*p);
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);
        const int channels = std::max (2, std::max (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()));
        rack.buffers.emplace_back (channels, block);
        rack.plugins.push_back (std::move (p));
    }
    // Noise at -12 dBFS, a second long, so that every plug-in works all the time.
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    const auto length = static_cast<size_t> ((static_cast<int> (rate) / block + 1) * block);
    rack.noise.assign (2, std::vector<float> (length));
    for (auto& channel : rack.noise)
        for (auto& v : channel)
            v = uniform (random);

    rack.out[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    rack.out[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (
        client, [] (jack_nframes_t frames, void* arg) { return static_cast<Rack*> (arg)->process (frames); }, &rack);
    jack_set_xrun_callback (
        client, [] (void* arg) {
            static_cast<Rack*> (arg)->xruns.fetch_add (1, std::memory_order_relaxed);
            return 0;
        },
        &rack);
    if (rack.out[0] == nullptr || rack.out[1] == nullptr || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "could not start the JACK client\n");
        jack_client_close (client);
        return 1;
    }

    std::this_thread::sleep_for (std::chrono::duration<double> (options.settle));
    const int before = rack.xruns.load();
    double sum = 0.0, most = 0.0;
    int reads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (options.seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        const double load = jack_cpu_load (client);
        sum += load;
        most = std::max (most, load);
        ++reads;
    }
    const int xruns = rack.xruns.load() - before;
    jack_deactivate (client);
    jack_client_close (client);
    for (auto& p : rack.plugins)
        p->releaseResources();
    std::printf ("instances %d xruns %d load %.1f %.1f\n", options.instances, xruns, reads > 0 ? sum / reads : 0.0, most);
    return 0;
}
