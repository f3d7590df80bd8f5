/*
 * Turns the command line into an Options, or throws Failure with a message for the user. declare()
 * tells the CLI11 parser what exists: flags go straight into the Options, while values and file
 * names land as text in a Spelled. parseArguments() looks for empty inline values before the
 * parser runs, then refuses leftover arguments, converts the text to numbers and settles which
 * file is IN and which is OUT. usage() builds the same declarations and asks them for the help
 * text, so an option added in declare() shows up in both.
 */
#include "Options.h"

#include "AudioFiles.h"
#include "Failure.h"
#include "Text.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

namespace render
{
namespace
{
// Both limits are themselves accepted: number() refuses what lies beyond them.
constexpr int kMaxBlock = 65536;
constexpr double kMaxTailSeconds = 3600.0;

// The options as the command line spells them, before they are read as numbers.
struct Spelled
{
    // An empty string stands for an option that was not given, and the default in Options then
    // holds. That works because realValue() refuses an empty value for these options.
    std::string in, out, preset, presetFile, state, rate, block, tail, ir;
    std::vector<std::string> sets;
};

// The help lists an option with the kind of value it takes, and nothing else beside its name.
class HelpFormat final : public CLI::Formatter
{
public:
    // Flags take no value (type size 0) and IN and OUT have their type name blanked, so these get
    // nothing; "--rate" gets " HZ".
    std::string make_option_opts (const CLI::Option* option) const override
    {
        const auto type = option->get_type_name();
        return option->get_type_size() == 0 || type.empty() ? std::string() : " " + type;
    }
};

// A value that is there but empty ("--preset ''") asks for nothing that could be meant, and a value
// that is one of the options is the sign of a value left out ("--preset --set time=3").
CLI::Validator realValue()
{
    // An empty result accepts the value; other text becomes the parser's error message. A single
    // dash passes, so "-5" is left to the range check in number().
    return CLI::Validator (
        [] (std::string& value) -> std::string {
            if (value.empty())
                return "the value is empty";
            if (value.size() > 2 && value.rfind ("--", 0) == 0)
                return "needs a value, and " + value + " is an option";
            return {};
        },
        "", "a value");
}

// The parser keeps references to the fields of o and s and writes to them while parsing, so both
// must outlive the returned app.
std::unique_ptr<CLI::App> declare (Options& o, Spelled& s)
{
    auto app = std::make_unique<CLI::App> (
        "Runs Tarn 480 over an audio file (WAV, AIFF or FLAC, mono or stereo) and writes OUT in the format of\n"
        "its extension (.wav, .flac, .aif, .aiff), starting in time with IN.",
        "tarn480-render");
    app->set_help_flag ("-h,--help", "this help");
    app->allow_extras();   // reported below, in words of our own
    app->formatter (std::make_shared<HelpFormat>());
    app->get_formatter()->column_width (24);
    app->footer ("usage: tarn480-render IN OUT [options]\n"
                 "       tarn480-render --demo OUT [options]\n"
                 "       tarn480-render --list-presets | --list-params\n"
                 "A file name that begins with '-' goes after --, which ends the options.");

    const auto value = realValue();
    // IN and OUT do not get the value check; parseArguments() tests them for emptiness once it
    // knows which is which.
    app->add_option ("IN", s.in, "the audio file to render (OUT, with --demo)")->type_name ("");
    app->add_option ("OUT", s.out, "the file to write; its extension gives the format")->type_name ("");
    auto* preset = app->add_option ("--preset", s.preset, "a factory preset (see --list-presets); at most one of\n--preset, --preset-file and --state")
                       ->type_name ("NAME")->check (value);
    auto* presetFile = app->add_option ("--preset-file", s.presetFile,
                                        "a user preset file (.oapreset), or its name in the user preset folder")
                           ->type_name ("FILE")->check (value);
    auto* state = app->add_option ("--state", s.state, "a saved plug-in state")->type_name ("FILE")->check (value);
    // Three options make three pairs, and an exclusion works in both directions, so each pair is
    // stated once.
    preset->excludes (presetFile)->excludes (state);
    presetFile->excludes (state);
    // An option bound to a vector would otherwise go on taking arguments: in "--set time=12 a.wav
    // b.wav" the two files would become parameter values.
    app->add_option ("--set", s.sets,
                     "parameter values, as in preset texts (see --list-params); once per value, or several in\n"
                     "one argument: --set time=12 --set mix=0.6, or --set \"time=12 mix=0.6\"")
        ->type_name ("ID=VALUE")->allow_extra_args (false)->check (value);
    app->add_option ("--rate", s.rate, "resample to HZ before rendering (default: the input's rate)")
        ->type_name ("HZ")->check (value);
    app->add_option ("--block", s.block, "host block size (default 512)")->type_name ("N")->check (value);
    app->add_option ("--tail", s.tail, "tail after the input; auto (default) stops below -90 dBFS, at most 40 s")
        ->type_name ("SECONDS|auto")->check (value);
    app->add_flag ("--mono-out", o.monoOut, "one output channel (a stereo input is mixed to mono first)");
    app->add_flag ("--bypass", o.bypass, "power off: the input passes untouched");
    app->add_flag ("--float", o.floatWav, "WAV as 32-bit float (default 24-bit unless the input is float)");
    app->add_option ("--ir", s.ir, "also plot the impulse response: octave-band decay and RT60, waveform")
        ->type_name ("PNG")->check (value);
    app->add_flag ("--allow-damaged", o.allowDamaged,
                   "render the intact start of an input that is cut short or has damaged frames, with a\n"
                   "warning of how much is missing, instead of failing");
    app->add_flag ("--quiet", o.quiet, "no progress bar and no summary");
    app->add_flag ("--demo", o.demo, "render a built-in phrase of drums and a plucked melody instead of IN");
    app->add_flag ("--list-presets", o.listPresets, "list the factory presets");
    app->add_flag ("--list-params", o.listParams, "list the parameters and what every value that --set takes means");
    return app;
}

std::string quotedArg (const std::string& text)
{
    return quoted (juce::String::fromUTF8 (text.c_str()));
}

// Reads text as a number from lo to hi, both included. Messages name the option and repeat the
// value as it was typed, not as it was parsed.
double number (const char* option, const std::string& text, double lo, double hi)
{
    double v = 0.0;
    if (! parseNumber (juce::String::fromUTF8 (text.c_str()), v))
        throw Failure (std::string (option) + ": " + quotedArg (text) + " is not a number");
    if (v < lo || v > hi)
        throw Failure (std::string (option) + ": " + quotedArg (text) + " is outside " + juce::String (lo).toStdString()
                       + " to " + juce::String (hi).toStdString());
    return v;
}

// "--preset=" is an option with an empty value; the parser would take the next argument for it.
void refuseEmptyInlineValues (const std::vector<std::string>& args)
{
    for (const auto& arg : args)
    {
        // What follows is file names, and one of those may look like "--a=".
        if (arg == "--")
            return;
        // The first '=' has to be the last character: "--preset=" is refused, while "--set=time="
        // gets through to the parser with the value "time=".
        if (arg.rfind ("--", 0) == 0 && arg.find ('=') == arg.size() - 1)
            throw Failure (arg.substr (0, arg.size() - 1) + ": the value is empty");
    }
}

// Arguments that no declaration took: an unknown option, or a file too many. The parser lists the "--"
// that ends the options among them too.
void refuseExtras (std::vector<std::string> extras, bool demo)
{
    const auto mark = std::find (extras.begin(), extras.end(), "--");
    if (mark != extras.end())
        extras.erase (mark);
    if (extras.empty())
        return;
    const auto& first = extras.front();
    // Tested before the '=' below, so that "--foo=3" is called an unknown option and not a stray
    // parameter value. A lone "-" is not taken for an option.
    if (first.size() > 1 && first[0] == '-')
        throw Failure ("unknown option " + first + " (see --help)");
    // Typical of "IN OUT --set time=12 mix=0.6": --set takes one argument, both file places are
    // filled, and "mix=0.6" is left over.
    if (first.find ('=') != std::string::npos)
        throw Failure ("unexpected argument " + quotedArg (first) + ": --set takes one id=value each time (--set "
                       + first + "), or several in one quoted argument");
    throw Failure ("unexpected argument " + quotedArg (first)
                   + (demo ? ": --demo takes one file: OUT (see --help)" : ": expected IN and OUT (see --help)"));
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    std::vector<std::string> list;
    for (const auto& a : args)
        list.push_back (a.toStdString());
    refuseEmptyInlineValues (list);

    Options o;
    Spelled s;
    const auto app = declare (o, s);
    std::vector<std::string> reversed (list.rbegin(), list.rend());   // the order the parser takes
    try
    {
        app->parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // CallForHelp derives from ParseError, so it has to be caught first. Returning here skips
        // the file checks, and help needs no IN or OUT.
        o.help = true;
        return o;
    }
    catch (const CLI::ParseError& e)
    {
        throw Failure (e.what());
    }
    refuseExtras (app->remaining(), o.demo);

    o.preset = juce::String::fromUTF8 (s.preset.c_str());
    o.presetFile = juce::String::fromUTF8 (s.presetFile.c_str());
    o.stateFile = juce::String::fromUTF8 (s.state.c_str());
    o.irPlot = juce::String::fromUTF8 (s.ir.c_str());
    for (const auto& set : s.sets)
    {
        // One argument may hold several tokens ("time=12 mix=0.6"), as a preset text does.
        o.sets.addTokens (juce::String::fromUTF8 (set.c_str()), " ", "");
        // Two spaces in a row leave an empty token between them.
        o.sets.removeEmptyStrings();
    }
    if (! s.rate.empty())
        o.rate = number ("--rate", s.rate, kMinRate, kMaxRate);
    if (! s.block.empty())
    {
        // Read as a double so that 512.5 can be refused rather than cut to 512. The range check
        // comes first and keeps the cast to int from overflowing.
        const double b = number ("--block", s.block, 1.0, kMaxBlock);
        if (b != std::floor (b))
            throw Failure ("--block: " + quotedArg (s.block) + " is not a whole number");
        o.block = static_cast<int> (b);
    }
    // "auto" leaves tailSeconds at its default of -1, the mark for an automatic tail. A typed
    // number cannot be mistaken for it, since the range starts at 0.
    if (! s.tail.empty() && s.tail != "auto")
        o.tailSeconds = number ("--tail", s.tail, 0.0, kMaxTailSeconds);

    // The lists need no files, so they leave before the file checks; the option values above have
    // been checked all the same.
    if (o.listPresets || o.listParams)
        return o;

    // The count tells whether a place was filled, even by an empty string; the emptiness tests
    // further down catch that case.
    const bool haveIn = app->get_option ("IN")->count() > 0, haveOut = app->get_option ("OUT")->count() > 0;
    if (o.demo)
    {
        if (! haveIn)
            throw Failure ("--demo takes one file: OUT (see --help)");
        if (haveOut)
            throw Failure ("unexpected argument " + quotedArg (s.out) + ": --demo takes one file: OUT (see --help)");
        // Places fill in order, so the one file of "--demo out.wav" arrives as IN. Moving it
        // leaves s.in empty, and with it o.input.
        s.out = std::exchange (s.in, {});
    }
    else if (! haveOut)
        throw Failure ("expected IN and OUT (see --help)");
    if (! o.demo && s.in.empty())
        throw Failure ("no input file given");
    if (s.out.empty())
        throw Failure ("no output file given");
    o.input = juce::String::fromUTF8 (s.in.c_str());
    o.output = juce::String::fromUTF8 (s.out.c_str());
    return o;
}

// Nothing is parsed here; o and s are there for the declarations to bind to.
juce::String usage()
{
    Options o;
    Spelled s;
    return juce::String::fromUTF8 (declare (o, s)->help().c_str());
}
} // namespace render
