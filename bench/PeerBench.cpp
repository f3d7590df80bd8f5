// The cost of Tarn 480 beside other algorithmic reverbs, all measured in one run: the built VST3 and
// LV2 bundles and the peer plug-ins installed from the system's LV2 folders, each hosted through the
// framework's plug-in hosting at its defaults, at 44.1, 48 and 96 kHz with blocks of 256 stereo
// frames of noise; Tarn 480, its empty twin (the same plug-in with an audio callback that returns at
// once) and zita-rev1 also with blocks of 16, 32 and 64, where the fixed cost of a block weighs. The repeats of all plug-ins are interleaved, so that a load that comes and goes on a
// shared machine falls on all of them alike; each figure is the best of its repeats, in process CPU
// time per stereo frame (a load that comes and goes only ever adds time), and the figures that count
// are the ratios in the same run, above all Tarn 480's cost over zita-rev1's.
//
// Also reports the plug-in instance's heap after prepareToPlay, and the machine's stages timed in this
// same process, and writes everything into the README's "Performance" section.
//
//   peer_bench [--repeats N] [--seconds S] [--readme PATH | --no-readme] [--bundles DIR] [--before DIR]
//              [--only TEXT] [--capacity FILE]
//
// --bundles times the Tarn480.vst3 and Tarn480.lv2 in DIR (another build's) instead of this build's.
// --before also times the Tarn480.vst3 in DIR (an earlier build's), one machine and power off, in the
// same interleaved run, so that a change is measured against what it replaced. --only times just the
// entries whose label contains TEXT, or one of several TEXTs between commas (for a profiler or a
// quick look; no report is written). --capacity puts the lines of FILE (scripts/jack-capacity.py's
// findings, one a plug-in) into the report.
#include <juce_audio_processors/juce_audio_processors.h>

#include "BenchStages.h"
#include "PluginLoading.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
using bench::Hosts;
using bench::load;
using bench::Source;

constexpr int kBlock = 256;
// The block sizes of players who record or play live, and the main table's.
constexpr int kBlocks[] { 256, 64, 32, 16 };
constexpr double kRates[] { 44100.0, 48000.0, 96000.0 };

// The peers, by the names their LV2 descriptions give and the names the table gives them. Whatever of
// them is installed is measured.
struct Peer
{
    const char* lv2Name;
    const char* label;
};
const Peer kPeers[] {
    { "GxZita_rev1-Stereo", "zita-rev1" },
    { "Calf Reverb", "Calf Reverb" },
    { "Dragonfly Plate Reverb", "Dragonfly Plate Reverb" },
    { "Dragonfly Hall Reverb", "Dragonfly Hall Reverb" },
    { "Dragonfly Room Reverb", "Dragonfly Room Reverb" },
    { "Dragonfly Early Reflections", "Dragonfly Early Reflections" },
    { "ACE Reverb", "ACE Reverb" },
    { "GVerb", "GVerb" },
    { "Plate reverb", "Plate reverb" },
};
// The reference: the FDN reverb that Linux hosts ship with.
const char* const kReferencePeer = "zita-rev1";
const char* const kProgramNames[] { "Reverb", "Delay", "Phase", "Chorus", "Echo", "Space" };

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

size_t heapInUse()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double best (const std::vector<double>& v)
{
    return *std::min_element (v.begin(), v.end());
}

std::string format (const char* f, double v)
{
    char text[64];
    std::snprintf (text, sizeof text, f, v);
    return text;
}

// Finds the installed peers by name among the LV2 plug-ins the host knows; a description is asked for
// only to read the name. Gives each one's label and where it is.
std::vector<std::pair<std::string, Source>> findPeers (Hosts& hosts)
{
    std::map<std::string, Source> byName;
    for (const auto& uri : hosts.lv2Uris)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        hosts.lv2.findAllTypesForFile (found, uri);
        for (auto* d : found)
            for (const auto& wanted : kPeers)
                if (d->name == wanted.lv2Name && byName.count (wanted.lv2Name) == 0)
                    byName[wanted.lv2Name] = Source { false, uri };
    }
    std::vector<std::pair<std::string, Source>> peers;
    for (const auto& wanted : kPeers)
        if (byName.count (wanted.lv2Name) != 0)
            peers.emplace_back (wanted.label, byName[wanted.lv2Name]);
    return peers;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

// One configuration to time: a plug-in and the settings that differ from its defaults.
struct Entry
{
    std::string label;
    Source source;
    std::vector<std::pair<juce::String, float>> settings;  // parameter name, normalised value
    bool bypass = false;
    bool tarn = false;
    // Timed at every size of kBlocks, not only at kBlock.
    bool everyBlock = false;
    // Fed silence instead of noise.
    bool silent = false;
};

struct Running
{
    Entry entry;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    int block = kBlock;
    int inputs = 0;
    std::vector<double> nsPerFrame;
};

bool start (Hosts& hosts, Running& r, double rate)
{
    r.instance = load (hosts, r.entry.source, rate, r.block);
    if (r.instance == nullptr)
        return false;
    auto& p = *r.instance;
    bench::askForStereo (p);
    // The settings before preparing, as a host restores a session (Dual then starts with both machines
    // cleared together), and again after it: the framework's LV2 host makes the instance anew there.
    auto settle = [&r, &p] {
        for (const auto& [name, value] : r.entry.settings)
        {
            auto* param = parameterNamed (p, name);
            if (param == nullptr)
            {
                std::fprintf (stderr, "%s: no parameter \"%s\"\n", r.entry.label.c_str(), name.toRawUTF8());
                return false;
            }
            param->setValueNotifyingHost (value);
        }
        if (r.entry.bypass)
        {
            auto* bypass = p.getBypassParameter();
            if (bypass == nullptr)
                bypass = parameterNamed (p, "Bypass");
            if (bypass == nullptr)
                return false;
            bypass->setValueNotifyingHost (1.0f);
        }
        return true;
    };
    if (! settle())
        return false;
    p.setRateAndBufferSizeDetails (rate, r.block);
    p.prepareToPlay (rate, r.block);
    if (! settle())
        return false;
    r.inputs = p.getTotalNumInputChannels();
    r.buffer.setSize (std::max (2, std::max (r.inputs, p.getTotalNumOutputChannels())), r.block);
    return true;
}

// Renders `frames` frames of the noise (or silence) in the entry's blocks, starting at `offset` (the
// noise is a whole number of blocks long); returns the CPU time of the whole run, the copy of each block's input
// included, which is the same small cost for every plug-in. The process clock is read once before and
// once after: reading it costs a system call, which around every block would be timed as the plug-in's.
double render (Running& r, const std::vector<std::vector<float>>& noise, long frames, size_t& offset)
{
    juce::MidiBuffer midi;
    const auto length = noise[0].size();
    const int inputs = std::max (r.inputs, 1);
    const int block = r.block;
    const bool silent = r.entry.silent;
    const double start = cpuSeconds();
    for (long done = 0; done < frames; done += block)
    {
        for (int ch = 0; ch < r.buffer.getNumChannels(); ++ch)
        {
            auto* dst = r.buffer.getWritePointer (ch);
            if (ch < inputs && ! silent)
                std::copy_n (noise[static_cast<size_t> (ch % 2)].data() + offset, block, dst);
            else
                std::fill_n (dst, block, 0.0f);
        }
        offset = (offset + static_cast<size_t> (block)) % length;
        r.instance->processBlock (r.buffer, midi);
    }
    return cpuSeconds() - start;
}

struct Options
{
    // What `make bench` runs: the README's figures come from 25 repeats of a second of audio.
    int repeats = 25;
    double seconds = 1.0;
    std::optional<std::string> readme;
    juce::String vst3 = TARN_VST3_BUNDLE;
    juce::String lv2 = TARN_LV2_BUNDLE;
    juce::String emptyVst3 = TARN_EMPTY_VST3_BUNDLE;
    juce::String emptyLv2 = TARN_EMPTY_LV2_BUNDLE;
    juce::String beforeVst3;
    std::string only;
    std::string capacity;
};

std::string cpuModel()
{
    std::ifstream info ("/proc/cpuinfo");
    std::string line;
    while (std::getline (info, line))
        if (line.rfind ("model name", 0) == 0)
            return juce::String (line).fromFirstOccurrenceOf (":", false, false).trim().toStdString();
    return "unknown";
}

std::string loadAverage()
{
    std::ifstream in ("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + ", " + five + ", " + fifteen;
}

std::string today()
{
    const auto t = std::time (nullptr);
    char text[32];
    std::strftime (text, sizeof text, "%Y-%m-%d", std::gmtime (&t));
    return text;
}

// Replaces the README's "## Performance" section (up to the next second-level heading) or appends it.
bool writeSection (const std::string& path, const std::string& section)
{
    std::ifstream in (path);
    if (! in)
        return false;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const std::string heading = "## Performance\n";
    std::string result;
    const auto at = text.find (heading);
    if (at == std::string::npos)
    {
        result = text + (text.empty() || text.back() == '\n' ? "\n" : "\n\n") + section;
    }
    else
    {
        const auto next = text.find ("\n## ", at + heading.size());
        result = text.substr (0, at) + section + (next == std::string::npos ? "" : text.substr (next));
    }
    std::ofstream out (path, std::ios::trunc);
    out << result;
    return static_cast<bool> (out);
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
#ifdef TARN_README
    options.readme = TARN_README;
#endif
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--repeats" && i + 1 < argc)
            options.repeats = std::max (1, std::atoi (argv[++i]));
        else if (a == "--seconds" && i + 1 < argc)
            options.seconds = std::max (0.05, std::atof (argv[++i]));
        else if (a == "--readme" && i + 1 < argc)
            options.readme = argv[++i];
        else if (a == "--no-readme")
            options.readme.reset();
        else if (a == "--bundles" && i + 1 < argc)
        {
            const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]));
            options.vst3 = dir.getChildFile ("VST3/Tarn480.vst3").getFullPathName();
            options.lv2 = dir.getChildFile ("LV2/Tarn480.lv2").getFullPathName();
        }
        else if (a == "--before" && i + 1 < argc)
        {
            const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]));
            options.beforeVst3 = dir.getChildFile ("VST3/Tarn480.vst3").getFullPathName();
        }
        else if (a == "--capacity" && i + 1 < argc)
            options.capacity = argv[++i];
        else if (a == "--only" && i + 1 < argc)
        {
            options.only = argv[++i];
            options.readme.reset();
        }
        else
        {
            std::fprintf (stderr, "usage: %s [--repeats N] [--seconds S] [--readme PATH | --no-readme] [--bundles DIR] [--before DIR] [--only TEXT] [--capacity FILE]\n", argv[0]);
            return 2;
        }
    }

    const auto loadAtStart = loadAverage();

    // The framework's LV2 host searches ~/.lv2 first and keeps the first bundle it meets for a URI: an
    // installed Tarn 480 would be timed in place of the bundle asked for. The run gets an empty home.
    struct OwnHome
    {
        juce::File folder = juce::File::createTempFile ("peer-bench-home");
        OwnHome()
        {
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~OwnHome() { folder.deleteRecursively(); }
    } ownHome;
    // No window is opened: the run does not depend on a display that may go away under it.
    unsetenv ("DISPLAY");

    juce::ScopedJuceInitialiser_GUI juce;
#if defined(__SSE__)
    // Flush denormals, as a DAW's audio thread does.
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif

    // The LV2 host knows the bundles in the folders it has searched: Tarn 480's own and the system's.
    Hosts hosts;
    {
        juce::FileSearchPath paths (juce::File (options.lv2).getParentDirectory().getFullPathName());
        paths.add (juce::File (options.emptyLv2).getParentDirectory());
        hosts.searchLv2 (paths);
    }
    const Source tarnVst3 { true, options.vst3 };
    const Source tarnLv2 { false, TARN_LV2_URI };
    const Source emptyVst3 { true, options.emptyVst3 };
    const Source emptyLv2 { false, TARN_EMPTY_LV2_URI };

    std::vector<Entry> entries;
    entries.push_back ({ "Tarn 480 (VST3)", tarnVst3, {}, false, true, true });
    entries.push_back ({ "Tarn 480 (LV2)", tarnLv2, {}, false, true, true });
    entries.push_back ({ "Tarn 480 Dual (VST3)", tarnVst3, { { "Dual", 1.0f } }, false, true, true });
    for (int program = 1; program < 6; ++program)
        entries.push_back ({ std::string ("Tarn 480 ") + kProgramNames[program] + " (VST3)", tarnVst3,
                             { { "Program", static_cast<float> (program) / 5.0f } }, false, true });
    entries.push_back ({ "Tarn 480 power off (VST3)", tarnVst3, {}, true, true, true });
    entries.push_back ({ "Tarn 480 power off (LV2)", tarnLv2, {}, true, true, true });
    entries.push_back ({ "Tarn 480 silent (VST3)", tarnVst3, {}, false, true, true, true });
    entries.push_back ({ "Tarn 480 empty twin (VST3)", emptyVst3, {}, false, true, true });
    entries.push_back ({ "Tarn 480 empty twin (LV2)", emptyLv2, {}, false, true, true });
    if (options.beforeVst3.isNotEmpty())
    {
        const Source before { true, options.beforeVst3 };
        entries.push_back ({ "Tarn 480 before (VST3)", before, {}, false, true, true });
        entries.push_back ({ "Tarn 480 before, power off (VST3)", before, {}, true, true, true });
        entries.push_back ({ "Tarn 480 before, silent (VST3)", before, {}, false, true, true, true });
    }
    for (const auto& [name, source] : findPeers (hosts))
        entries.push_back ({ name, source, {}, false, false, name == kReferencePeer });
    if (! options.only.empty())
    {
        std::vector<Entry> chosen;
        const auto wanted = juce::StringArray::fromTokens (juce::String (options.only), ",", "");
        for (const auto& e : entries)
            for (const auto& text : wanted)
                if (text.isNotEmpty() && e.label.find (text.toStdString()) != std::string::npos)
                {
                    chosen.push_back (e);
                    break;
                }
        entries = chosen;
    }

    // One second of stereo noise at about -16 dBFS (at 96 kHz; 375 blocks), played in a loop.
    std::vector<std::vector<float>> noise (2, std::vector<float> (375 * kBlock));
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
    for (auto& channel : noise)
        for (auto& v : channel)
            v = uniform (random);

    // label -> rate -> best ns per frame in blocks of kBlock; label -> block -> rate -> the same for
    // the entries timed at every block size.
    std::map<std::string, std::map<double, double>> cost;
    std::map<std::string, std::map<int, std::map<double, double>>> byBlock;
    std::map<double, size_t> heap;
    for (double rate : kRates)
    {
        std::vector<Running> running;
        for (const auto& e : entries)
        {
            for (int block : kBlocks)
            {
                if (block != kBlock && ! e.everyBlock)
                    continue;
                Running r;
                r.entry = e;
                r.block = block;
                const bool first = running.empty();
                const size_t before = heapInUse();
                if (! start (hosts, r, rate))
                {
                    if (e.tarn)
                    {
                        std::fprintf (stderr, "Tarn 480 could not be loaded: build the VST3 and LV2 targets first\n");
                        return 1;
                    }
                    break;
                }
                if (first)
                    heap[rate] = heapInUse() - before;
                running.push_back (std::move (r));
            }
        }

        // A second of warm-up each, so that fades have settled and the tails are full; four of silence
        // for the silent entries, longer than the hold after which Tarn 480 calls itself quiet.
        size_t offset = 0;
        for (auto& r : running)
            render (r, noise, static_cast<long> (rate * (r.entry.silent ? 4 : 1)), offset);

        const auto frames = static_cast<long> (options.seconds * rate);
        for (int rep = 0; rep < options.repeats; ++rep)
            for (auto& r : running)
                r.nsPerFrame.push_back (render (r, noise, frames, offset) * 1e9 / static_cast<double> (frames));
        for (auto& r : running)
        {
            const double ns = best (r.nsPerFrame);
            if (r.block == kBlock)
                cost[r.entry.label][rate] = ns;
            if (r.entry.everyBlock)
                byBlock[r.entry.label][r.block][rate] = ns;
            std::printf ("%-36s %6.0f Hz %4d frames %9.1f ns per frame\n", r.entry.label.c_str(), rate, r.block, ns);
            std::fflush (stdout);
        }
    }

    if (! options.only.empty())
        return 0;
    const auto stages = bench::measureStages (options.repeats);

    // The report, as Markdown: printed and written into the README.
    const std::string tarn = "Tarn 480 (VST3)";
    std::ostringstream md;
    md << "## Performance\n\n";
    md << "Measured by `make bench` (`bench/PeerBench.cpp`) on " << today() << ", on " << cpuModel() << " ("
       << juce::SystemStats::getNumCpus() << " cores, shared), Release build. Each plug-in is hosted through the "
       << "framework's VST3 or LV2 hosting at its defaults, stereo noise in, blocks of " << kBlock
       << " frames, denormals flushed; the figure is process CPU time per stereo frame, the best of "
       << options.repeats << " interleaved repeats of " << options.seconds << " s (a passing load only adds "
       << "time). The ratios are the figures that count, above all Tarn 480's (VST3, one machine, defaults) "
       << "over zita-rev1's; the table gives each cost over Tarn 480's, and the nanoseconds in brackets only "
       << "set the scale, as the machine is shared and its speed varies from run to run. Load average at the "
       << "start of the run: " << loadAtStart << ".\n\n";
    md << "| Plug-in | 44.1 kHz | 48 kHz | 96 kHz |\n|---|---|---|---|\n";
    for (const auto& e : entries)
    {
        if (cost.count (e.label) == 0)
            continue;
        md << "| " << e.label;
        for (double rate : kRates)
            md << " | " << format ("%.2f", cost[e.label][rate] / cost[tarn][rate]) << " ("
               << format ("%.0f", cost[e.label][rate]) << " ns)";
        md << " |\n";
    }

    md << "\nTargets, as ratios within this run:\n\n| Check | 44.1 kHz | 48 kHz | 96 kHz | Limit |\n|---|---|---|---|---|\n";
    auto row = [&md] (const std::string& check, const std::map<double, double>& values, const std::string& limit) {
        md << "| " << check;
        for (double rate : kRates)
            md << " | " << format ("%.3f", values.at (rate));
        md << " | " << limit << " |\n";
    };
    auto ratio = [&cost] (const std::string& a, const std::string& b) {
        std::map<double, double> r;
        for (double rate : kRates)
            r[rate] = cost[a][rate] / cost[b][rate];
        return r;
    };
    if (cost.count (kReferencePeer) != 0)
        row ("Tarn 480 / zita-rev1", ratio (tarn, kReferencePeer), "1.0, 0.9, 1.0");
    row ("Dual / one machine", ratio ("Tarn 480 Dual (VST3)", tarn), "1.5");
    std::map<double, double> costliest;
    std::map<double, std::string> costliestName;
    for (double rate : kRates)
    {
        costliest[rate] = 1.0;
        costliestName[rate] = "Reverb";
        for (int program = 1; program < 6; ++program)
        {
            const auto label = std::string ("Tarn 480 ") + kProgramNames[program] + " (VST3)";
            const double r = cost[label][rate] / cost[tarn][rate];
            if (r > costliest[rate])
            {
                costliest[rate] = r;
                costliestName[rate] = kProgramNames[program];
            }
        }
    }
    row ("Costliest program / Reverb (" + costliestName[44100.0] + ", " + costliestName[48000.0] + ", "
             + costliestName[96000.0] + ")",
         costliest, "1.2");
    row ("Power off / running", ratio ("Tarn 480 power off (VST3)", tarn), "0.05");
    for (const auto& stage : stages)
        if (stage.name == bench::kExtrasOff)
            row ("Extras chain, every extra off (ns per frame)", stage.nsPerFrame, "1 ns");

    md << "\nThe machine's stages, timed in the same process (one machine, Reverb, noise off as at the defaults), "
          "in ns per host frame (best of " << options.repeats << ") and as a share of zita-rev1's cost:\n\n";
    md << "| Stage | 44.1 kHz | 48 kHz | 96 kHz |\n|---|---|---|---|\n";
    for (const auto& stage : stages)
    {
        md << "| " << stage.name;
        for (double rate : kRates)
        {
            const double ns = stage.nsPerFrame.at (rate);
            md << " | " << format ("%.1f", ns);
            if (cost.count (kReferencePeer) != 0)
                md << " (" << format ("%.3f", ns / cost[kReferencePeer][rate]) << ")";
        }
        md << " |\n";
    }

    // Small blocks: the entries timed at every block size.
    if (byBlock.count (tarn) != 0 && byBlock.count (kReferencePeer) != 0)
    {
        const std::string tarnLv2Label = "Tarn 480 (LV2)";
        auto perFrame = [&byBlock] (const std::string& label, int block, double rate) {
            return byBlock[label][block][rate];
        };
        // The cost of one block, in microseconds.
        auto perBlock = [&perFrame] (const std::string& label, int block, double rate) {
            return perFrame (label, block, rate) * block * 1e-3;
        };
        md << "\n### Small blocks\n\nThe same run, Tarn 480, its empty twin (the same plug-in, parameters and "
              "wrapper with an audio callback that returns at once: what the host and the format's wrapper cost "
              "a block) and zita-rev1 also in blocks of 64, 32 and 16 frames. Tarn 480 over zita-rev1:\n\n";
        md << "| Block | 44.1 kHz | 48 kHz | 96 kHz | Limit |\n|---|---|---|---|---|\n";
        const std::map<int, std::string> limits { { 256, "0.8, 0.6, -" }, { 64, "0.9, 0.75, -" }, { 32, "0.9, 0.9, -" },
                                                  { 16, "-" } };
        for (const auto& label : { tarn, tarnLv2Label })
            for (int block : kBlocks)
            {
                md << "| " << block << " frames, " << (label == tarn ? "VST3" : "LV2");
                for (double rate : kRates)
                    md << " | " << format ("%.3f", perFrame (label, block, rate) / perFrame (kReferencePeer, block, rate));
                md << " | " << (label == tarn ? limits.at (block) : "-") << " |\n";
            }

        md << "\nThe cost of one block at 48 kHz, in microseconds:\n\n| Plug-in";
        for (int block : kBlocks)
            md << " | " << block << " frames";
        md << " |\n|---";
        for (size_t i = 0; i < std::size (kBlocks); ++i)
            md << "|---";
        md << "|\n";
        for (const auto& e : entries)
        {
            if (byBlock.count (e.label) == 0)
                continue;
            md << "| " << e.label;
            for (int block : kBlocks)
                md << " | " << format ("%.2f", perBlock (e.label, block, 48000.0));
            md << " |\n";
        }

        // The worst over every block size of a figure, at each rate.
        auto worst = [] (auto figure) {
            std::map<double, double> w;
            for (double rate : kRates)
            {
                w[rate] = figure (kBlocks[0], rate);
                for (int block : kBlocks)
                    w[rate] = std::max (w[rate], figure (block, rate));
            }
            return w;
        };
        auto over = [&perBlock] (const std::string& label, const std::string& base) {
            return [&perBlock, label, base] (int block, double rate) {
                return perBlock (label, block, rate) - perBlock (base, block, rate);
            };
        };
        // A running block's fixed share: its cost at 16 frames less 16 times its cost per frame at 256.
        auto fixedShare = [&perBlock, &perFrame] (const std::string& label) {
            std::map<double, double> f;
            for (double rate : kRates)
                f[rate] = perBlock (label, 16, rate) - 16 * perFrame (label, kBlock, rate) * 1e-3;
            return f;
        };
        md << "\nTargets at small blocks, from the same run (the worst block size where a row covers several):\n\n"
              "| Check | 44.1 kHz | 48 kHz | 96 kHz | Limit |\n|---|---|---|---|---|\n";
        row ("Power off less the empty twin, VST3 (us per block)",
             worst (over ("Tarn 480 power off (VST3)", "Tarn 480 empty twin (VST3)")), "0.3 us");
        row ("Power off less the empty twin, LV2 (us per block)",
             worst (over ("Tarn 480 power off (LV2)", "Tarn 480 empty twin (LV2)")), "0.3 us");
        row ("Fixed share of a running block, VST3 (us)", fixedShare (tarn), "1 us");
        row ("Fixed share of a running block, LV2 (us)", fixedShare (tarnLv2Label), "1 us");
        row ("Empty twin's block, VST3 (us, at 16 frames)",
             worst ([&perBlock] (int, double rate) { return perBlock ("Tarn 480 empty twin (VST3)", 16, rate); }), "-");
        row ("Dual / one machine, every block size",
             worst ([&perFrame, &tarn] (int block, double rate) {
                 return perFrame ("Tarn 480 Dual (VST3)", block, rate) / perFrame (tarn, block, rate);
             }),
             "1.5");
        for (int block : { 256, 64 })
            row ("Silent / playing, " + std::to_string (block) + " frames",
                 worst ([&perFrame, &tarn, block] (int, double rate) {
                     return perFrame ("Tarn 480 silent (VST3)", block, rate) / perFrame (tarn, block, rate);
                 }),
                 "0.15");
    }

    if (! options.capacity.empty())
    {
        std::ifstream in (options.capacity);
        std::string line;
        std::vector<std::string> found;
        while (std::getline (in, line))
            if (! line.empty())
                found.push_back (line);
        md << "\n### Real-time capacity\n\nInstances that ran for 60 s without an xrun on a JACK server of the "
              "run's own (dummy driver, real-time scheduling at priority 80, 48 kHz, periods of 64 frames), all in one "
              "real-time host as a DAW runs the plug-ins of that many tracks, each fed stereo noise "
              "(`scripts/jack-capacity.py`, `bench/RealtimeHost.cpp`), and the server's DSP load with half as many:\n\n";
        if (found.empty())
            md << "- not measured in this run (JACK or its headers missing, or the runs failed)\n";
        for (const auto& f : found)
            md << "- " << f << "\n";
    }

    md << "\nHeap of one plug-in instance (VST3) from before its creation to after prepareToPlay, with the "
          "buffers that depend on the rate (Pre+ delay line, the two machines' delay lines and resampler "
          "queues, the dry lines):\n\n| Rate | Instance | Pre+ | Two machines | Dry lines |\n|---|---|---|---|---|\n";
    for (double rate : kRates)
    {
        const auto parts = bench::bufferBytes (rate);
        md << "| " << format ("%.1f kHz", rate / 1000.0) << " | " << format ("%.2f MB", heap[rate] / 1048576.0) << " | "
           << format ("%.2f MB", parts.pre / 1048576.0) << " | " << format ("%.2f MB", 2.0 * parts.machine / 1048576.0)
           << " | " << format ("%.0f bytes", parts.dry) << " |\n";
    }

    const auto report = md.str();
    std::printf ("\n%s", report.c_str());
    if (options.readme)
    {
        if (! writeSection (*options.readme, report))
        {
            std::fprintf (stderr, "could not write %s\n", options.readme->c_str());
            return 1;
        }
        std::printf ("\nWritten to %s\n", options.readme->c_str());
    }
    return 0;
}
