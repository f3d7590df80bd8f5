#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// What the command line asks for.
struct Options
{
    juce::String input;          // empty with --demo
    juce::String output;
    bool demo = false;

    // At most one source of settings, then the --set tokens on top of it.
    juce::String preset;         // factory preset name
    juce::String presetFile;     // user preset file
    juce::String stateFile;      // a saved state block
    juce::StringArray sets;      // id=value tokens, in command-line order

    double rate = 0.0;           // 0 keeps the input's rate
    int block = 512;
    double tailSeconds = -1.0;   // below 0: until the tail falls below -90 dBFS
    bool monoOut = false;
    bool bypass = false;
    bool quiet = false;
    bool floatWav = false;
    juce::String irPlot;         // PNG path, empty for no plot
    bool allowDamaged = false;   // render the intact start of a cut or damaged input, with a warning

    bool listPresets = false;
    bool listParams = false;
    bool help = false;
};

// Reads the arguments (without the program name). Throws Failure on anything it cannot use: an unknown
// option, an option without its value or with an empty one, a value out of range, files missing or
// too many. The values of --set are checked later, against the parameters.
Options parseArguments (const juce::StringArray& args);

// The help text, made from the same declarations as the parser.
juce::String usage();
} // namespace render
