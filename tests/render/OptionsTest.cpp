/*
 * These tests pin down how a command line becomes render options and how id=value tokens become
 * parameter values. Accepted lines are split into arguments, parsed, and compared field by field.
 * Refused ones must throw a Failure whose text contains a given fragment, so rewording a message
 * can break a test. Option parsing keeps the --set tokens as text; the last test hands such tokens
 * to parseSets directly, where ids and numbers are checked.
 */
#include "Failure.h"
#include "Options.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace
{
render::Options parse (const juce::String& line)
{
    // Spaces inside double quotes do not split, but the quotes stay in the token. Stripping them
    // afterwards turns "Big Hall 4.5" into one argument and "" into an empty argument that still
    // counts.
    auto args = juce::StringArray::fromTokens (line, " ", "\"");
    for (auto& a : args)
        a = a.unquoted();
    return render::parseArguments (args);
}

// An accepted line yields "(accepted)", which matches none of the expected fragments, so the check
// fails with a readable text. Exceptions of other types pass through and fail the test.
std::string failureOf (const juce::String& line)
{
    try
    {
        parse (line);
    }
    catch (const render::Failure& f)
    {
        return f.what();
    }
    return "(accepted)";
}
} // namespace

TEST (Options, ReadsTheCommandLine)
{
    // Options stand before, between and after the two files, and --set appears both with a space
    // and with an equals sign. In --set=lf=2 only the first equals sign separates option from
    // value, leaving lf=2.
    const auto o = parse ("in.wav --set time=12 --set mix=0.6 --preset \"Big Hall 4.5\" out.flac --tail 2.5 --rate 96000 "
                          "--block 64 --mono-out --bypass --quiet --float --ir plot.png --set=lf=2 --allow-damaged");
    EXPECT_EQ (o.input, "in.wav");
    EXPECT_EQ (o.output, "out.flac");
    EXPECT_EQ (o.preset, "Big Hall 4.5");
    EXPECT_EQ (o.sets, juce::StringArray ({ "time=12", "mix=0.6", "lf=2" }));
    EXPECT_EQ (o.tailSeconds, 2.5);
    EXPECT_EQ (o.rate, 96000.0);
    EXPECT_EQ (o.block, 64);
    EXPECT_TRUE (o.monoOut && o.bypass && o.quiet && o.floatWav && o.allowDamaged);
    EXPECT_EQ (o.irPlot, "plot.png");

    // One argument with several tokens, as a preset text writes them.
    EXPECT_EQ (parse ("--set \"time=3 hf=1\" a.wav b.wav").sets, juce::StringArray ({ "time=3", "hf=1" }));

    // With --demo the single file is the output. An automatic tail is held as a negative number,
    // which no typed length can imitate because --tail -1 is refused; zero remains a real length.
    const auto demo = parse ("--demo out.wav --tail auto");
    EXPECT_TRUE (demo.demo);
    EXPECT_TRUE (demo.input.isEmpty());
    EXPECT_EQ (demo.output, "out.wav");
    EXPECT_LT (demo.tailSeconds, 0.0);

    // Listing the presets needs no files, so the check for IN and OUT must not refuse this line.
    EXPECT_TRUE (parse ("--list-presets").listPresets);
}

TEST (Options, RefusesWhatItCannotUse)
{
    // Each pair is a command line and a case-sensitive part of its message.
    const std::pair<const char*, const char*> cases[] {
        { "in.wav", "expected IN and OUT" },
        { "in.wav out.wav extra.wav", "expected IN and OUT" },
        { "--demo", "--demo takes one file" },
        { "a.wav b.wav --rate fast", "--rate: \"fast\" is not a number" },
        { "a.wav b.wav --rate 1000", "outside" },
        { "a.wav b.wav --block 0", "outside" },
        { "a.wav b.wav --block 12.5", "not a whole number" },
        { "a.wav b.wav --tail -1", "outside" },
        { "a.wav b.wav --tail", "--tail: 1 required SECONDS|auto missing" },
        { "a.wav b.wav --preset X --state s.bin", "--preset excludes --state" },
        { "a.wav b.wav --loud", "unknown option --loud" },
        { "a.wav b.wav --preset A --preset B", "--preset: At Most 1 required but received 2" },
        // An empty value is a mistake, not a request for the default.
        { "a.wav b.wav --preset \"\"", "--preset: the value is empty" },
        { "a.wav b.wav --preset-file \"\"", "--preset-file: the value is empty" },
        { "a.wav b.wav --state \"\"", "--state: the value is empty" },
        { "a.wav b.wav --ir \"\"", "--ir: the value is empty" },
        { "a.wav b.wav --set \"\"", "--set: the value is empty" },
        { "a.wav b.wav --tail \"\"", "--tail: the value is empty" },
        { "a.wav --preset= b.wav", "--preset: the value is empty" },
        // A value left out does not take the next argument in its place.
        { "a.wav b.wav --preset --quiet", "--preset: needs a value, and --quiet is an option" },
        { "a.wav b.wav --set time=12 mix=0.6", "unexpected argument \"mix=0.6\": --set takes one id=value each time" },
        { "a.wav \"\"", "no output file given" },
        { "\"\" b.wav", "no input file given" },
        { "--demo \"\"", "no output file given" },
        { "--demo a.wav b.wav", "--demo takes one file: OUT" },
    };
    for (const auto& [line, message] : cases)
        EXPECT_NE (failureOf (line).find (message), std::string::npos) << line << " gave: " << failureOf (line);
}

// What the hand-written reader took wrongly: a --set token list that swallowed OUT, and "--", which it
// did not know.
TEST (Options, FilesAreNeverTakenForValues)
{
    const auto set = parse ("a.wav --set mix=0.5 out=1.wav");
    EXPECT_EQ (set.output, "out=1.wav");
    EXPECT_EQ (set.sets, juce::StringArray ({ "mix=0.5" }));

    // After "--" everything is a file name, even with leading dashes.
    const auto dashes = parse ("--tail 0 -- -in.wav --out.wav");
    EXPECT_EQ (dashes.input, "-in.wav");
    EXPECT_EQ (dashes.output, "--out.wav");
    EXPECT_EQ (dashes.tailSeconds, 0.0);

    // Help is accepted although OUT is absent.
    EXPECT_TRUE (parse ("a.wav --help").help);
    EXPECT_TRUE (render::usage().contains ("--allow-damaged")) << render::usage();
}

// --set tokens are read as preset texts are, but a mistake is an error instead of being skipped.
TEST (Options, SetTokensNeedAKnownIdAndANumber)
{
    const auto values = render::parseSets ({ "time=12", "mix=0.6", "lowcut=150.5", "time=3" });
    EXPECT_EQ (values.at ("time"), 3.0f);   // the later token wins, as in a preset text
    EXPECT_EQ (values.at ("mix"), 0.6f);
    EXPECT_EQ (values.at ("lowcut"), 150.5f);

    // "time=" has an id but an empty number, whereas "=3" has no id and fails on its form before
    // any lookup. "nan" is refused although common number parsers accept it.
    const std::pair<const char*, const char*> bad[] {
        { "volume=3", "unknown parameter \"volume\"; valid ids: program, time," },
        { "time=abc", "\"abc\" is not a number" },
        { "time=12ms", "\"12ms\" is not a number" },
        { "time=", "\"\" is not a number" },
        { "mix=nan", "is not a number" },
        { "=3", "is not id=value" },
        { "time", "is not id=value" },
    };
    for (const auto& [token, message] : bad)
    {
        // This text survives only if nothing is thrown, and then fails the search below.
        std::string what = "(accepted)";
        try
        {
            render::parseSets ({ token });
        }
        catch (const render::Failure& f)
        {
            what = f.what();
        }
        EXPECT_NE (what.find (message), std::string::npos) << token << " gave: " << what;
    }
}
