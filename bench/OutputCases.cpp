/*
 * Builds the list of repeatable renders that stand for the sound, with the helpers that cut
 * renders into windows, compare them and read kept ones back. A case only holds a function, so
 * nothing is rendered until that is called. Machine cases feed one seeded signal through a machine
 * sample by sample while its levers move; plug-in cases feed two through a PluginDriver block by
 * block. outputCases joins both kinds and gives each plug-in case a new ProcessorDriver, while
 * pluginCases leaves the driver to its caller.
 */
#include "OutputCases.h"

#include "PluginProcessor.h"
#include "machine/Machine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace cases
{
namespace
{
constexpr double kRates[] { 44100.0, 48000.0, 96000.0 };
constexpr double kSeconds = 1.5;

// Noise at about -16 dBFS with a loud burst that clips the converter, a stretch of silence for the
// tails, and one NaN and one infinity for the guards.
std::vector<float> signal (double rate, uint32_t seed)
{
    const auto n = static_cast<size_t> (kSeconds * rate);
    std::vector<float> x (n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i)
    {
        // The generator, the seeds and the times below shape the input of every case, so changing
        // one of them puts kept renders out of date.
        s = s * 1664525u + 1013904223u;
        const float u = static_cast<float> (s >> 8) * (1.0f / 16777216.0f) - 0.5f;
        const double t = static_cast<double> (i) / rate;
        float gain = 0.3f;
        // Peaks reach about 0.15 at the normal gain and 1.25, beyond full scale, in the burst.
        if (t > 0.25 && t < 0.3)
            gain = 2.5f;
        else if (t > 0.9 && t < 1.1)
            gain = 0.0f;
        x[i] = u * gain;
    }
    // These fall at 0.5 s and 0.75 s, between the burst and the silence, so ordinary noise follows
    // each and shows how the render goes on after it.
    x[n / 3] = std::numeric_limits<float>::quiet_NaN();
    x[n / 2] = std::numeric_limits<float>::infinity();
    return x;
}

std::vector<float> machineRender (int program, double rate)
{
    vr::Params p;
    p.program = program;
    p.ldelay = 20;
    p.rdelay = 33;
    p.phase = 9;
    p.chorus = 2;
    p.echo = 40;
    vr::Machine m;
    m.setParams (p);
    m.prepare (rate);

    // Each program gets noise of its own, from seeds 777 to 782.
    const auto in = signal (rate, 777u + static_cast<uint32_t> (program));
    const auto n = in.size();
    std::vector<float> out (2 * n);
    for (size_t i = 0; i < n; ++i)
    {
        // Lever changes at fixed points: every lever, then REAR, then the mix, then the program.
        if (i == n * 4 / 15)
        {
            // A fifteenth of the render is 0.1 s, so this change comes at 0.4 s and the later ones
            // at 0.7, 1.0 and 1.2 s; the one at 1.0 s lands inside the silence. p keeps its
            // earlier values, so the changes add up.
            p.time = 3;
            p.lf = 3;
            p.hf = 0;
            p.predelay = 1;
            p.ldelay = 50;
            p.rdelay = 7;
            p.phase = 15;
            p.chorus = 3;
            p.echo = 12;
            m.setParams (p);
        }
        else if (i == n * 7 / 15)
        {
            p.outputs = 0;
            m.setParams (p);
        }
        else if (i == n * 10 / 15)
        {
            p.mix = 0.7f;
            p.wetOnly = false;
            p.outputs = 1;
            m.setParams (p);
        }
        else if (i == n * 12 / 15)
        {
            // Wraps round, so program 5 changes to 0.
            p.program = (program + 1) % 6;
            m.setParams (p);
        }
        m.tick (in[i], out[2 * i], out[2 * i + 1]);
    }
    return out;
}

// What pluginRender does with the parameters: leaves them alone, sets up Dual with the extras and
// moves them twice, or switches to bypass a third of the way in.
enum class Plug { defaults, dualExtras, powerOff };

// The processor driven as the framework's wrappers drive it.
class ProcessorDriver final : public PluginDriver
{
public:
    void set (const char* id, float value) override
    {
        // id must be one of the tree's parameter IDs, as the pointer is used directly. The plain
        // value is mapped to 0..1 first, because that is the range setValueNotifyingHost takes.
        auto* param = p.tree.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void prepare (double rate, int block) override
    {
        // Comes before prepareToPlay so that the processor's own sample rate and block size are
        // already right if it asks for them there.
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    void process (float* left, float* right, int frames) override
    {
        float* channels[] { left, right };
        // The buffer refers to the caller's two channels without copying, so the output replaces
        // the input in place. frames may be smaller than the prepared block size.
        juce::AudioBuffer<float> piece (channels, 2, frames);
        p.processBlock (piece, midi);
    }

private:
    KestrelProcessor p;
    juce::MidiBuffer midi;
};

std::vector<float> pluginRender (Plug scenario, double rate, int block, PluginDriver& p)
{
    if (scenario == Plug::dualExtras)
    {
        // Set before prepare, so the render starts with these values instead of moving to them.
        p.set ("dual", 1.0f);
        p.set ("balance", 0.3f);
        p.set ("program2", 3.0f);
        p.set ("noise", 1.0f);
        p.set ("duck", 0.7f);
        p.set ("lowcut", 150.0f);
        p.set ("highcut", 5000.0f);
        p.set ("width", 1.6f);
        p.set ("preplus", 35.0f);
    }
    p.prepare (rate, block);

    const auto left = signal (rate, 4242u);
    const auto right = signal (rate, 999u);
    const auto n = static_cast<int> (left.size());
    std::vector<float> l (static_cast<size_t> (block)), r (static_cast<size_t> (block));
    std::vector<float> out (2 * static_cast<size_t> (n));
    for (int start = 0; start < n; start += block)
    {
        const int len = std::min (block, n - start);
        // True for exactly one block, the one holding frame n / 3. The change takes effect at that
        // block's start, so it depends on the block size: at 44.1 kHz frame 22050 gives a start of
        // 22016 for blocks of 256 and 22000 for blocks of 100.
        if (start <= n / 3 && n / 3 < start + block)
        {
            if (scenario == Plug::dualExtras)
            {
                p.set ("routing", 1.0f);
                p.set ("balance", 0.6f);
                p.set ("preplus", 120.0f);
                p.set ("lowcut", 20.0f);
                p.set ("width", 0.4f);
            }
            else if (scenario == Plug::powerOff)
            {
                p.set ("bypass", 1.0f);
            }
        }
        if (scenario == Plug::dualExtras && start <= 2 * n / 3 && 2 * n / 3 < start + block)
        {
            p.set ("dual", 0.0f);
            p.set ("highcut", 20000.0f);
        }
        // Copied because process overwrites its buffers. The last piece may be short: 66150 frames
        // leave 102 after 258 blocks of 256.
        std::memcpy (l.data(), left.data() + start, sizeof (float) * static_cast<size_t> (len));
        std::memcpy (r.data(), right.data() + start, sizeof (float) * static_cast<size_t> (len));
        p.process (l.data(), r.data(), len);
        for (int i = 0; i < len; ++i)
        {
            out[2 * static_cast<size_t> (start + i)] = l[static_cast<size_t> (i)];
            out[2 * static_cast<size_t> (start + i) + 1] = r[static_cast<size_t> (i)];
        }
    }
    return out;
}

std::string rateName (double rate)
{
    return std::to_string (static_cast<int> (rate));
}
} // namespace

std::vector<Case> outputCases()
{
    std::vector<Case> all;
    // Three rates by six programs give 18 machine cases, and the plug-in adds 18 more. The order
    // here is the order in which output_hash prints them.
    for (double rate : kRates)
        for (int program = 0; program < 6; ++program)
            all.push_back ({ "machine-program" + std::to_string (program) + "-" + rateName (rate),
                             "machine program " + std::to_string (program) + " at " + rateName (rate) + " Hz",
                             [program, rate] { return machineRender (program, rate); } });

    // The list looped over is a temporary, so each lambda takes its own copy of the render
    // function. The driver is made inside the call, so no state passes from one case to the next.
    for (const auto& plugin : pluginCases())
        all.push_back ({ plugin.name, plugin.label, [render = plugin.render] {
                            ProcessorDriver driver;
                            return render (driver);
                        } });
    return all;
}

std::vector<PluginCase> pluginCases()
{
    struct Scenario
    {
        Plug plug;
        const char* name;
        const char* label;
    };
    // The middle entry becomes part of the case name and so of the reference file's name, as in
    // plugin-dual-extras-44100-block100. Renaming one loses its kept render.
    const Scenario scenarios[] { { Plug::defaults, "defaults", "defaults" },
                                 { Plug::dualExtras, "dual-extras", "dual with every extra" },
                                 { Plug::powerOff, "power-off", "power off" } };
    std::vector<PluginCase> all;
    for (double rate : kRates)
        for (const auto& [scenario, name, label] : scenarios)
            for (int block : { 256, 100 })
                all.push_back ({ std::string ("plugin-") + name + "-" + rateName (rate) + "-block" + std::to_string (block),
                                 std::string ("plug-in ") + label + " at " + rateName (rate) + " Hz, block " + std::to_string (block),
                                 [scenario = scenario, rate, block] (PluginDriver& driver) {
                                     return pluginRender (scenario, rate, block, driver);
                                 } });
    return all;
}

// The last window ends on the last frame: for 66150 frames the starts run 0, 5967 and so on to
// 65638. frames must be at least kWindow or the starts turn negative. The product is taken in 64
// bits so that long renders do not overflow int.
std::vector<int> windowStarts (int frames)
{
    std::vector<int> starts;
    for (int k = 0; k < kWindows; ++k)
        starts.push_back (static_cast<int> (static_cast<int64_t> (frames - kWindow) * k / (kWindows - 1)));
    return starts;
}

std::vector<float> windowed (const std::vector<float>& interleaved)
{
    std::vector<float> kept;
    // Starts count frames, hence the doubling for interleaved samples. The result holds 12 * 512 *
    // 2 = 12288 floats.
    for (int start : windowStarts (static_cast<int> (interleaved.size() / 2)))
        kept.insert (kept.end(), interleaved.begin() + 2 * start, interleaved.begin() + 2 * (start + kWindow));
    return kept;
}

Difference largestDifference (const std::vector<float>& windows, const std::vector<float>& kept)
{
    Difference d;
    if (windows.size() != kept.size())
        return { INFINITY, 0 };
    for (size_t i = 0; i < kept.size(); ++i)
    {
        double e = std::fabs (static_cast<double> (windows[i]) - kept[i]);
        // A NaN would fail the comparison below and be passed over, so it is made infinite. Two
        // equal infinities also subtract to NaN and count as a difference.
        if (std::isnan (e))
            e = INFINITY;
        // Strictly greater, so the first of equal differences is the one reported, and identical
        // renders give 0 at sample 0.
        if (e > d.largest)
            d = { e, i };
    }
    return d;
}

std::vector<float> flushingDenormals (const std::function<std::vector<float>()>& render)
{
#if defined(__SSE__)
    // The control register belongs to the calling thread, so its old value is put back after the
    // render. Without SSE the render simply runs in the mode it finds.
    const auto csr = _mm_getcsr();
    _mm_setcsr (csr | 0x8040);
#endif
    auto out = render();
#if defined(__SSE__)
    _mm_setcsr (csr);
#endif
    return out;
}

std::string identifierOf (std::string name)
{
    std::replace (name.begin(), name.end(), '-', '_');
    return name;
}

std::vector<float> readRender (const std::string& path)
{
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    if (! in)
        return {};
    // The file was opened at its end, so tellg gives its size in bytes, and the read needs the
    // seek back to the start. Bytes beyond the last whole float are dropped: 10 bytes give 2
    // samples.
    std::vector<float> samples (static_cast<size_t> (in.tellg()) / sizeof (float));
    in.seekg (0);
    in.read (reinterpret_cast<char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    return samples;
}
} // namespace cases
