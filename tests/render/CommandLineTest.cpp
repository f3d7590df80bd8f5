#include "RenderFixture.h"
#include "RunTool.h"
#include "state/UserPresetFiles.h"
#include "support/MovedHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{
constexpr double kPi = 3.14159265358979323846;

void setPlain (KestrelProcessor& p, const char* id, float value)
{
    auto* param = p.tree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

// The command gives the plug-in's own output, shifted by the latency, whichever way the sound is named:
// a factory preset with values on top, a user preset file or a saved state.
TEST (CommandLine, RendersWhatThePluginRendersFromEverySourceOfSettings)
{
    TempFolder tmp;
    const double rate = 44100.0;
    const int length = 22050, block = 256;
    const double tailSeconds = 0.3;
    const auto input = testSignal (length, rate, 2);
    writeWav (tmp["in.wav"], input, rate);

    const MovedHome home (tmp["home"]);
    const juce::String presetText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrbisPreset product=\"Tarn 480\" version=\"1\">\n"
        "  <param id=\"program\" value=\"5.0\"/>\n  <param id=\"predelay\" value=\"1.0\"/>\n"
        "  <param id=\"width\" value=\"1.6\"/>\n  <param id=\"mix\" value=\"0.7\"/>\n</OrbisPreset>\n";
    tmp["mine.oapreset"].replaceWithText (presetText);
    const auto userFile = user_presets::folder().getChildFile ("My Space.oapreset");
    ASSERT_TRUE (userFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (userFile.replaceWithText (presetText));
    const auto sameAsThePresetFile = [] (KestrelProcessor& p) {
        setPlain (p, "program", 5.0f);
        setPlain (p, "predelay", 1.0f);
        setPlain (p, "width", 1.6f);
        setPlain (p, "mix", 0.7f);
    };

    juce::MemoryBlock state;
    {
        KestrelProcessor saved;
        setPlain (saved, "program", 1.0f);
        setPlain (saved, "ldelay", 20.0f);
        setPlain (saved, "dual", 1.0f);
        setPlain (saved, "mix", 0.7f);
        saved.getStateInformation (state);
    }
    tmp["state.bin"].replaceWithData (state.getData(), state.getSize());

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::function<void (KestrelProcessor&)> sameInThePlugin;
    };
    const Case cases[] {
        { "factory preset and --set", { "--preset", "Snare Big", "--set", "time=12", "--set", "mix=0.6" },
          [] (KestrelProcessor& p) {
              p.presets().applyFactory (9);
              setPlain (p, "time", 12.0f);
              setPlain (p, "mix", 0.6f);
          } },
        { "preset file", { "--preset-file", tmp.path ("mine.oapreset") }, sameAsThePresetFile },
        { "preset file by name in the user folder", { "--preset-file", "My Space" }, sameAsThePresetFile },
        { "saved state", { "--state", tmp.path ("state.bin") },
          [&state] (KestrelProcessor& p) { p.setStateInformation (state.getData(), static_cast<int> (state.getSize())); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> args { tmp.path ("in.wav"), tmp.path ("out.wav"), "--block", std::to_string (block),
                                        "--tail", "0.3" };
        args.insert (args.end(), c.args.begin(), c.args.end());
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");   // stderr is not a terminal: no progress bar
        EXPECT_TRUE (contains (result.out, "wrote " + tmp.path ("out.wav"))) << result.out;

        const auto written = readAudioFile (tmp["out.wav"]);
        EXPECT_TRUE (written.floatingPoint);   // a float input gives a float WAV
        const int total = length + static_cast<int> (std::lround (tailSeconds * rate));
        ASSERT_EQ (written.channels.size(), 2u);
        ASSERT_EQ (written.channels[0].size(), static_cast<size_t> (total));

        ProcessorRig rig (2, 2);
        c.sameInThePlugin (*rig);
        const auto host = pluginOutput (rig, input, total, rate, block);
        const int latency = rig->getLatencySamples();
        for (size_t ch = 0; ch < 2; ++ch)
            expectSameSamples (std::vector<float> (host[ch].begin() + latency, host[ch].end()), written.channels[ch],
                               static_cast<size_t> (total), "channel " + std::to_string (ch));
    }
}

// OUT takes the format of its extension, the input's rate, and 24-bit samples unless float is asked for
// or the input was float; the samples are the plug-in's within the 24-bit step.
TEST (CommandLine, WritesTheFormatOfTheExtensionAtTheInputsRate)
{
    struct Case
    {
        const char* in;
        int inBits;
        int channels;
        double rate;
        const char* out;
        std::vector<std::string> extra;
        const char* format;
        int bits;
        int outChannels;
    };
    const Case cases[] {
        { "in.wav", 16, 1, 44100.0, "out.flac", {}, "FLAC file", 24, 2 },
        { "in.aiff", 24, 2, 48000.0, "out.aiff", {}, "AIFF file", 24, 2 },
        { "in.flac", 24, 2, 96000.0, "out.wav", {}, "WAV file", 24, 2 },
        { "in.wav", 32, 1, 32000.0, "out.wav", { "--mono-out" }, "WAV file", 32, 1 },
        { "in.wav", 16, 2, 44100.0, "out.WAV", { "--float", "--mono-out" }, "WAV file", 32, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.in << " (" << c.inBits << " bit, " << c.channels << " ch) to " << c.out);
        TempFolder tmp;
        const int length = static_cast<int> (0.25 * c.rate);
        const auto signal = testSignal (length, c.rate, c.channels);
        const juce::String inExt = juce::File (c.in).getFileExtension();
        if (inExt == ".aiff")
            writeAudioFile (tmp[c.in], signal, c.rate, c.inBits, juce::AiffAudioFormat());
        else if (inExt == ".flac")
            writeAudioFile (tmp[c.in], signal, c.rate, c.inBits, juce::FlacAudioFormat());
        else
            writeWav (tmp[c.in], signal, c.rate, c.inBits);

        std::vector<std::string> args { tmp.path (c.in), tmp.path (c.out), "--tail", "0", "--preset", "Toms Long" };
        args.insert (args.end(), c.extra.begin(), c.extra.end());
        const auto result = runTool (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto written = readAudioFile (tmp[c.out]);
        EXPECT_EQ (written.format, c.format);
        EXPECT_EQ (written.bits, c.bits);
        EXPECT_EQ (written.rate, c.rate);
        ASSERT_EQ (written.channels.size(), static_cast<size_t> (c.outChannels));
        ASSERT_EQ (written.channels[0].size(), static_cast<size_t> (length));

        // The plug-in on the samples that the input file really holds.
        auto input = readAudioFile (tmp[c.in]).channels;
        if (c.outChannels == 1 && input.size() == 2)
            for (size_t i = 0; i < input[0].size(); ++i)
                input[0][i] = (input[0][i] + input[1][i]) * 0.5f;
        input.resize (c.outChannels == 1 ? 1 : input.size());
        ProcessorRig rig (static_cast<int> (input.size()), c.outChannels);
        rig->presets().applyFactory (11);
        const auto host = pluginOutput (rig, input, length, c.rate, 512);
        const int latency = rig->getLatencySamples();
        const float step = c.bits == 32 ? 0.0f : 1.0f / 8388608.0f;
        for (size_t ch = 0; ch < written.channels.size(); ++ch)
            for (size_t i = 0; i < static_cast<size_t> (length); ++i)
                ASSERT_NEAR (written.channels[ch][i], host[ch][i + static_cast<size_t> (latency)], step)
                    << "channel " << ch << " sample " << i;
    }
}

// --rate converts the input before the render: a tone keeps its pitch and level, and a tone above the
// new Nyquist frequency is filtered out rather than folded down.
TEST (CommandLine, ResamplesToTheRateAskedFor)
{
    TempFolder tmp;
    const double from = 44100.0;
    const int length = 22050;
    writeWav (tmp["low.wav"], { sine (length, from, 1000.0, 0.5f) }, from);
    writeWav (tmp["high.wav"], { sine (length, from, 18000.0, 0.5f) }, from);

    const auto up = runTool ({ tmp.path ("low.wav"), tmp.path ("up.wav"), "--rate", "48000", "--bypass", "--mono-out" });
    ASSERT_EQ (up.exitCode, 0) << up.err;
    const auto upWritten = readAudioFile (tmp["up.wav"]);
    EXPECT_EQ (upWritten.rate, 48000.0);
    const auto& y = upWritten.channels[0];
    ASSERT_EQ (y.size(), static_cast<size_t> (std::ceil (length * 48000.0 / from)));
    // Away from the ends, where the converter's kernel runs past the signal.
    for (size_t n = 2000; n < y.size() - 2000; ++n)
        ASSERT_NEAR (y[n], 0.5 * std::sin (2.0 * kPi * 1000.0 * static_cast<double> (n) / 48000.0), 2e-3) << n;

    const auto down = runTool ({ tmp.path ("high.wav"), tmp.path ("down.wav"), "--rate", "22050", "--bypass", "--mono-out" });
    ASSERT_EQ (down.exitCode, 0) << down.err;
    const auto downWritten = readAudioFile (tmp["down.wav"]);
    EXPECT_EQ (downWritten.rate, 22050.0);
    float peak = 0.0f;
    for (size_t n = 1000; n < downWritten.channels[0].size() - 1000; ++n)
        peak = std::max (peak, std::abs (downWritten.channels[0][n]));
    EXPECT_LT (peak, 0.005f);
}

// Every error is one line on stderr and a non-zero exit, and nothing is written: an OUT that was there
// keeps its content and no temporary file is left behind.
TEST (CommandLine, ErrorsAreOneLineAndLeaveNoOutput)
{
    TempFolder tmp;
    writeWav (tmp["in.wav"], testSignal (4800, 48000.0, 2), 48000.0);
    writeWav (tmp["three.wav"], testSignal (4800, 48000.0, 3), 48000.0);
    tmp["garbage.wav"].replaceWithText ("this is not audio at all, just some text in a file named like audio");
    tmp["garbage.oapreset"].replaceWithText ("not xml");
    tmp["other.oapreset"].replaceWithText ("<OrbisPreset product=\"TARN 480\"><param id=\"time\" value=\"3\"/></OrbisPreset>");
    tmp["state.bin"].replaceWithText ("VC2! but not really");
    tmp["folder"].createDirectory();
    tmp["plain"].replaceWithText ("a file, not a folder");

    const auto in = tmp.path ("in.wav"), out = tmp.path ("out.wav");
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases {
        { { tmp.path ("missing.wav"), out }, "missing.wav: no such file" },
        { { tmp.path ("garbage.wav"), out }, "garbage.wav: not a WAV, AIFF or FLAC file" },
        { { tmp.path ("folder"), out }, "folder: is a folder" },
        { { tmp.path ("three.wav"), out }, "three.wav: has 3 channels; only mono and stereo are supported" },
        { { in, tmp.path ("out.mp3") }, "unsupported output format \".mp3\"" },
        { { in, tmp.path ("nowhere/out.wav") }, "nowhere does not exist" },
        { { in, tmp.path ("plain") + "/out.wav" }, "plain does not exist" },
        { { in, tmp.path ("folder.wav") }, "folder.wav: it is a folder" },
        { { in, out, "--ir", tmp.path ("nowhere/ir.png") }, "nowhere does not exist" },
        { { in, out, "--preset", "Big Hal" }, "unknown preset \"Big Hal\"; valid presets: \"Default\", \"Vocal Classic\"" },
        { { in, out, "--set", "decay=3" }, "unknown parameter \"decay\"; valid ids: program, time, lf, hf," },
        { { in, out, "--set", "time=long" }, "\"long\" is not a number" },
        { { in, out, "--set", "time=20" }, "time=20: outside 0 to 15" },
        { { in, out, "--preset-file", tmp.path ("missing.oapreset") }, "missing.oapreset\": no such preset file, here or in" },
        { { in, out, "--preset-file", tmp.path ("garbage.oapreset") }, "garbage.oapreset: not a Tarn 480 preset file" },
        { { in, out, "--preset-file", tmp.path ("other.oapreset") }, "not a Tarn 480 preset file" },
        { { in, out, "--state", tmp.path ("state.bin") }, "not a saved Tarn 480 state" },
        { { in, out, "--tail", "forever" }, "--tail: \"forever\" is not a number" },
    };
#ifndef _WIN32
    // Arguments are bytes here: one that is not UTF-8 (an overlong form, a name in another encoding) is
    // named, spelt out, before anything reads it.
    cases.push_back ({ { in, out, "--set", "time=3\xe0\x92\x96" }, "the argument \"time=3\\xe0\\x92\\x96\" is not UTF-8 text" });
    cases.push_back ({ { tmp.dir.getFullPathName().toStdString() + "/caf\xe9.wav", out }, "caf\\xe9.wav\" is not UTF-8 text" });
#endif
    tmp["folder.wav"].createDirectory();
    tmp["out.wav"].replaceWithText ("keep");
    const auto before = namesIn (tmp.dir);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto result = runTool (c.args);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (contains (result.err, c.message)) << result.err;
        EXPECT_EQ (result.err.rfind ("tarn480-render: ", 0), 0u) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (tmp["out.wav"].loadFileAsString(), "keep");
        EXPECT_EQ (namesIn (tmp.dir), before);
    }
}

// The bar goes to a terminal, and only there; --quiet keeps even a terminal clean.
TEST (CommandLine, ProgressBarOnlyOnATerminal)
{
    if (! kTerminals)
        GTEST_SKIP() << "no terminals here to give the renderer";
    TempFolder tmp;
    // Long enough to outlast the moment in which a bar stays hidden, on an idle machine too: 46 s of
    // audio at 192 kHz through both machines in blocks of 16 (about three times that moment here; in
    // blocks of 256 the machines have become quick enough to finish within it).
    const std::vector<std::string> longJob { "--demo", tmp.path ("long.wav"), "--rate", "192000", "--tail", "40",
                                             "--set", "dual=1", "--block", "16" };

    const auto shown = runTool (longJob, ErrStream::terminal);
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_TRUE (contains (shown.err, "[#")) << shown.err;
    EXPECT_TRUE (contains (shown.err, "%")) << shown.err;
    // The last thing on the line clears it, so the terminal is left as it was.
    EXPECT_EQ (shown.err.substr (shown.err.size() - 4), "\r\033[K");

    auto quietJob = longJob;
    quietJob.push_back ("--quiet");
    const auto quiet = runTool (quietJob, ErrStream::terminal);
    ASSERT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.err, "");
    EXPECT_EQ (quiet.out, "");

    const auto toFile = runTool (longJob, ErrStream::file);
    ASSERT_EQ (toFile.exitCode, 0);
    EXPECT_EQ (toFile.err, "");
}

// With no files at all: the demo phrase, and the plot of the sound's impulse response.
TEST (CommandLine, DemoAndImpulseResponsePlotNeedNoFiles)
{
    TempFolder tmp;
    const auto dry = runTool ({ "--demo", tmp.path ("dry.wav"), "--bypass", "--float" });
    ASSERT_EQ (dry.exitCode, 0) << dry.err;
    const auto phrase = readAudioFile (tmp["dry.wav"]);
    EXPECT_EQ (phrase.rate, 48000.0);
    ASSERT_EQ (phrase.channels.size(), 2u);
    EXPECT_GT (phrase.channels[0].size(), static_cast<size_t> (5 * 48000));
    float peak = 0.0f;
    for (const auto& ch : phrase.channels)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    EXPECT_FLOAT_EQ (peak, 0.5f);   // passed through untouched: the phrase's own -6 dBFS peak

    const auto wet = runTool ({ "--demo", tmp.path ("hall.wav"), "--preset", "Big Hall 4.5", "--ir", tmp.path ("hall.png") });
    ASSERT_EQ (wet.exitCode, 0) << wet.err;
    EXPECT_GT (readAudioFile (tmp["hall.wav"]).channels[0].size(), phrase.channels[0].size());   // the tail

    juce::MemoryBlock png;
    ASSERT_TRUE (tmp["hall.png"].loadFileAsData (png));
    const unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ASSERT_GE (png.getSize(), sizeof (signature));
    EXPECT_EQ (std::memcmp (png.getData(), signature, sizeof (signature)), 0);
    const auto image = juce::ImageFileFormat::loadFrom (tmp["hall.png"]);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 800);
}

TEST (CommandLine, ListsThePresetsAndTheParameters)
{
    const auto presets = runTool ({ "--list-presets" });
    ASSERT_EQ (presets.exitCode, 0);
    EXPECT_TRUE (contains (presets.out, "42  Dual        Ambient Wash")) << presets.out;
    EXPECT_TRUE (contains (presets.out, "time=8 hf=2 predelay=2 lowcut=150 mix=0.55")) << presets.out;

    const auto parameters = runTool ({ "--list-params" });
    ASSERT_EQ (parameters.exitCode, 0);
    // Every step of every stepped id, what the mix knob gives, and where the sound differs from the readout.
    for (const char* expected : { "program    Program       0=Reverb 1=Delay", "default 10 (2.8 s)",
                                  "lowcut     Low cut       20 to 2000: 20=Off 2000=2.00 kHz",
                                  "0=0 ms 1=5 ms 2=10 ms", "63=315 ms", "9=11.7 ms", "15=14.9 ms",
                                  "0.5=15 %", "0.6=20.9 %", "3=max (REPEATS 91 %)", "3=60 ms",
                                  "sounds 0, 21.5, 43 and 64.5 ms", "sounds 0 to 320.1 ms in 64 steps",
                                  "sounds 0 to 313.9 ms", "0=off (POWER lit) 1=on (POWER off)" })
        EXPECT_TRUE (contains (parameters.out, expected)) << expected << "\n" << parameters.out;
    // The eight stepped levers list all their steps: 63 for the delays and echoes, 15 for the phases.
    EXPECT_FALSE (contains (parameters.out, "0 to 63")) << parameters.out;
    int lastSteps = 0;
    for (const auto& token : juce::StringArray::fromTokens (juce::String (parameters.out), " \n", ""))
        lastSteps += token == "63=315" || token == "15=14.9" ? 1 : 0;
    EXPECT_EQ (lastSteps, 8) << parameters.out;
}
