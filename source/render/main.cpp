// tarn480-render: the plug-in's own processor run over audio files, without a host.
#include "AudioFiles.h"
#include "Demo.h"
#include "Failure.h"
#include "ImpulseResponse.h"
#include "Listing.h"
#include "Options.h"
#include "Plot.h"
#include "PluginProcessor.h"
#include "Progress.h"
#include "Render.h"
#include "Resample.h"
#include "Settings.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr double kDemoRate = 48000.0;

juce::String seconds (int samples, double rate)
{
    return juce::String (samples / rate, 2) + " s";
}

int run (const render::Options& o)
{
    using namespace render;
    if (o.help)
    {
        std::cout << usage();
        return 0;
    }
    if (o.listPresets)
        std::cout << presetList();
    if (o.listParams)
        std::cout << parameterList (KestrelProcessor());
    if (o.listPresets || o.listParams)
        return 0;

    // Everything that can be checked before the work is checked first.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFile = cwd.getChildFile (o.output);
    formatFor (outFile);
    checkWritable (outFile);
    const auto plotFile = o.irPlot.isEmpty() ? juce::File() : cwd.getChildFile (o.irPlot);
    if (o.irPlot.isNotEmpty())
        checkWritable (plotFile);
    parseSets (o.sets);

    Audio input = o.demo ? demoPhrase (o.rate > 0.0 ? o.rate : kDemoRate) : readAudio (cwd.getChildFile (o.input));
    if (o.rate > 0.0 && input.rate != o.rate)
        input = resample (input, o.rate);

    const RenderSettings settings { o.block, o.tailSeconds, o.monoOut };
    Progress progress (! o.quiet);
    KestrelProcessor processor;
    const auto title = applySettings (processor, o);
    progress.startTask ("render");
    const auto rendered = renderThrough (processor, input, settings, progress);

    float peak = 0.0f;
    for (const auto& ch : rendered.audio.channels)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    const bool floatWav = o.floatWav || input.floatingPoint;
    writeAudio (outFile, rendered.audio, floatWav);
    if (peak > 1.0f && ! (floatWav && formatFor (outFile) == FileFormat::wav))
        std::cerr << "tarn480-render: warning: the output peaks at +"
                  << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS and was clipped; "
                  << "use --float with a .wav file to keep it\n";

    juce::String plotNote;
    if (o.irPlot.isNotEmpty())
    {
        KestrelProcessor measured;
        applySettings (measured, o);
        progress.startTask ("impulse response");
        const auto ir = measureImpulseResponse (measured, input.rate, settings, title, progress);
        writePlot (plotFile, ir);
        plotNote = ", impulse response plot " + plotFile.getFullPathName();
    }
    progress.finish();

    if (! o.quiet)
        std::cout << "wrote " << outFile.getFullPathName() << ": " << title << ", "
                  << seconds (rendered.audio.length(), input.rate) << " (tail " << seconds (rendered.tailLength, input.rate)
                  << ", latency " << rendered.latency << " samples compensated)" << plotNote << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The message manager and the framework's singletons that the processor and the fonts rely on.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    try
    {
        return run (render::parseArguments (args));
    }
    catch (const render::Failure& failure)
    {
        std::cerr << "tarn480-render: " << failure.what() << "\n";
        return 1;
    }
}
