#include "Options.h"

#include "Failure.h"
#include "Text.h"

#include <cmath>

namespace render
{
namespace
{
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 384000.0;
constexpr int kMaxBlock = 65536;
constexpr double kMaxTailSeconds = 3600.0;

// Walks the arguments; an option's value is the next argument or the part after "=" in "--name=value".
class Reader
{
public:
    explicit Reader (const juce::StringArray& a) : args (a) {}

    bool done() const { return index >= args.size(); }
    juce::String next() { return args[index++]; }
    juce::String peek() const { return args[index]; }

    juce::String valueOf (const juce::String& option, const juce::String& inlineValue)
    {
        if (inlineValue.isNotEmpty())
            return inlineValue;
        if (done())
            throw Failure (option.toStdString() + " needs a value");
        return next();
    }

private:
    const juce::StringArray& args;
    int index = 0;
};

double number (const juce::String& option, const juce::String& text, double lo, double hi)
{
    double v = 0.0;
    if (! parseNumber (text, v))
        throw Failure (option.toStdString() + ": " + quoted (text) + " is not a number");
    if (v < lo || v > hi)
        throw Failure (option.toStdString() + ": " + quoted (text) + " is outside " + juce::String (lo).toStdString()
                       + " to " + juce::String (hi).toStdString());
    return v;
}

// A --set argument may hold several tokens ("time=12 mix=0.6"), as a preset text does.
void addTokens (juce::StringArray& sets, const juce::String& text)
{
    sets.addTokens (text, " ", "");
    sets.removeEmptyStrings();
}

bool isSetToken (const juce::String& arg)
{
    return arg.containsChar ('=') && ! arg.startsWithChar ('-');
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;
    Reader r (args);
    while (! r.done())
    {
        const auto arg = r.next();
        if (! arg.startsWith ("--") || arg == "--")
        {
            positional.add (arg);
            continue;
        }
        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
        auto value = [&] { return r.valueOf (name, inlineValue); };

        if (name == "--demo") o.demo = true;
        else if (name == "--preset") o.preset = value();
        else if (name == "--preset-file") o.presetFile = value();
        else if (name == "--state") o.stateFile = value();
        else if (name == "--set")
        {
            addTokens (o.sets, value());
            // "--set time=12 mix=0.6": the tokens that follow belong to it.
            while (! r.done() && isSetToken (r.peek()))
                addTokens (o.sets, r.next());
        }
        else if (name == "--rate") o.rate = number (name, value(), kMinRate, kMaxRate);
        else if (name == "--block")
        {
            const double b = number (name, value(), 1.0, kMaxBlock);
            if (b != std::floor (b))
                throw Failure ("--block: " + quoted (juce::String (b)) + " is not a whole number");
            o.block = static_cast<int> (b);
        }
        else if (name == "--tail")
        {
            const auto v = value();
            o.tailSeconds = v == "auto" ? -1.0 : number (name, v, 0.0, kMaxTailSeconds);
        }
        else if (name == "--mono-out") o.monoOut = true;
        else if (name == "--bypass") o.bypass = true;
        else if (name == "--quiet") o.quiet = true;
        else if (name == "--float") o.floatWav = true;
        else if (name == "--ir") o.irPlot = value();
        else if (name == "--list-presets") o.listPresets = true;
        else if (name == "--list-params") o.listParams = true;
        else if (name == "--help") o.help = true;
        else
            throw Failure ("unknown option " + name.toStdString() + " (see --help)");
    }

    const int sources = (o.preset.isNotEmpty() ? 1 : 0) + (o.presetFile.isNotEmpty() ? 1 : 0)
                        + (o.stateFile.isNotEmpty() ? 1 : 0);
    if (sources > 1)
        throw Failure ("--preset, --preset-file and --state exclude each other");

    if (o.help || o.listPresets || o.listParams)
        return o;

    const int wanted = o.demo ? 1 : 2;
    if (positional.size() != wanted)
        throw Failure (o.demo ? "--demo takes one file: OUT (see --help)" : "expected IN and OUT (see --help)");
    if (! o.demo)
        o.input = positional[0];
    o.output = positional[wanted - 1];
    return o;
}

juce::String usage()
{
    return "usage: tarn480-render IN OUT [options]\n"
           "       tarn480-render --demo OUT [options]\n"
           "       tarn480-render --list-presets | --list-params\n"
           "\n"
           "Runs Tarn 480 over an audio file (WAV, AIFF or FLAC, mono or stereo) and writes OUT in the\n"
           "format of its extension (.wav, .flac, .aif, .aiff), starting in time with IN.\n"
           "\n"
           "  --preset NAME          a factory preset (see --list-presets)\n"
           "  --preset-file FILE     a user preset file (.oapreset), or its name in the user preset folder\n"
           "  --state FILE           a saved plug-in state\n"
           "  --set id=value ...     parameter values, as in preset texts: --set time=12 mix=0.6\n"
           "                         (see --list-params)\n"
           "  --rate HZ              resample to HZ before rendering (default: the input's rate)\n"
           "  --block N              host block size (default 512)\n"
           "  --tail SECONDS|auto    tail after the input; auto (default) stops below -90 dBFS, at most 40 s\n"
           "  --mono-out             one output channel (a stereo input is mixed to mono first)\n"
           "  --bypass               power off: the input passes untouched\n"
           "  --float                WAV as 32-bit float (default 24-bit unless the input is float)\n"
           "  --ir PNG               also plot the impulse response: octave-band decay and RT60, waveform\n"
           "  --quiet                no progress bar and no summary\n"
           "  --demo                 render a built-in phrase of drums and a plucked melody instead of IN\n";
}
} // namespace render
