// tarn480-render: the plug-in's own processor run over audio files, without a host.
#include "AudioFiles.h"
#include "Demo.h"
#include "Failure.h"
#include "ImpulseResponse.h"
#include "Listing.h"
#include "Options.h"
#include "Paths.h"
#include "Plot.h"
#include "PluginProcessor.h"
#include "Progress.h"
#include "Render.h"
#include "Resample.h"
#include "Settings.h"
#include "platform/NativeFiles.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <stdexcept>

namespace
{
// Used only when --demo comes without a positive rate; a requested rate is handed to demoPhrase
// instead.
constexpr double kDemoRate = 48000.0;

// Divides as double, so part seconds survive: 72000 samples at 48000 give "1.50 s".
juce::String seconds (long long samples, double rate)
{
    return juce::String (static_cast<double> (samples) / rate, 2) + " s";
}

// Returns 0 on every normal way out. Failures leave as exceptions, which main turns into a message
// and exit code 1.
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
    // Both lists may be asked for at once, so the return waits until each has had its turn.
    if (o.listPresets || o.listParams)
        return 0;

    // Everything that can be checked before the work is checked first.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFile = cwd.getChildFile (o.output);
    // The result is dropped here; the format is asked for again when the peak is judged.
    formatFor (outFile);
    checkWritable (outFile);
    const auto plotFile = o.irPlot.isEmpty() ? juce::File() : cwd.getChildFile (o.irPlot);
    if (o.irPlot.isNotEmpty())
        checkWritable (plotFile);
    const auto inFile = o.demo ? juce::File() : cwd.getChildFile (o.input);
    refuseClashes ({ { "IN", inFile }, { "OUT", outFile }, { "--ir", plotFile } });
    // The values are dropped too, since applySettings parses the tokens again. This call rejects a
    // malformed one before a processor is built; ranges need the processor's parameters and are
    // checked there.
    parseSets (o.sets);
    KestrelProcessor processor;
    const auto title = applySettings (processor, o);

    // The input is read as it is rendered: only the demo phrase, which is short, is in memory.
    const Audio demo = o.demo ? demoPhrase (o.rate > 0.0 ? o.rate : kDemoRate) : Audio();
    // demo is declared before input, so it outlives the source made from it.
    auto input = o.demo ? InputFile { std::make_unique<MemorySource> (demo), {} } : openAudio (inFile, o.allowDamaged);
    if (! input.warning.empty())
        std::cerr << "tarn480-render: warning: " << input.warning << "\n";
    AudioSource* source = input.source.get();
    std::unique_ptr<Resampled> resampled;
    if (o.rate > 0.0 && source->rate() != o.rate)
    {
        // Resampled keeps a reference to the source it reads, so input must stay alive until
        // rendering ends. One second at 44100 becomes 48000 samples at 48000.
        resampled = std::make_unique<Resampled> (*source, o.rate);
        source = resampled.get();
    }
    // Taken after the possible swap, so the writer, the measurement and the printed times all use
    // the output rate.
    const double rate = source->rate();

    // Nothing reaches OUT or the plot's place until both are complete.
    StagedFile out (outFile);
    std::unique_ptr<StagedFile> plot = o.irPlot.isEmpty() ? nullptr : std::make_unique<StagedFile> (plotFile);
    // Floating-point input asks for float output even without --float; Resampled passes the flag
    // through.
    const bool floatWav = o.floatWav || source->floatingPoint();
    AudioFileWriter writer (out, o.monoOut ? 1 : 2, rate, floatWav);
    const RenderSettings settings { o.block, o.tailSeconds, o.monoOut };
    Progress progress (! o.quiet);
    progress.startTask ("render");
    const auto rendered = renderThrough (processor, *source, settings, writer, progress);
    writer.finish();

    juce::String plotNote;
    if (plot != nullptr)
    {
        // A fresh processor with the same settings, so that nothing left over from the render
        // enters the measurement.
        KestrelProcessor measured;
        applySettings (measured, o);
        progress.startTask ("impulse response");
        const auto ir = measureImpulseResponse (measured, rate, settings, title, progress);
        writePlot (*plot, ir);
        plotNote = ", impulse response plot " + plotFile.getFullPathName();
    }
    progress.finish();
    // An exception from the render, the writer or the plot leaves run before this point, so
    // neither commit is reached.
    out.commit();
    if (plot != nullptr)
        plot->commit();

    // Full scale is 1.0, so a peak of 2.0 reads +6.0 dBFS. Only a float WAV escapes the warning,
    // which appears even when quiet.
    if (writer.peak() > 1.0f && ! (floatWav && formatFor (outFile) == FileFormat::wav))
        std::cerr << "tarn480-render: warning: the output peaks at +"
                  << juce::String (juce::Decibels::gainToDecibels (writer.peak()), 1) << " dBFS and was clipped; "
                  << "use --float with a .wav file to keep it\n";
    if (! o.quiet)
        std::cout << "wrote " << outFile.getFullPathName() << ": " << title << ", " << seconds (rendered.length, rate)
                  << " (tail " << seconds (rendered.tailLength, rate) << ", latency " << rendered.latency
                  << " samples compensated)" << plotNote << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The message manager and the framework's singletons that the processor and the fonts rely on.
    juce::ScopedJuceInitialiser_GUI framework;
    // The initialiser sits outside the try, so the processors in run are destroyed before it, also
    // when an exception unwinds them.
    try
    {
        return run (render::parseArguments (native_files::arguments (argc, argv)));
    }
    catch (const render::Failure& failure)
    {
        std::cerr << "tarn480-render: " << failure.what() << "\n";
    }
    catch (const std::invalid_argument& notText)
    {
        std::cerr << "tarn480-render: " << notText.what() << "\n";
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "tarn480-render: out of memory\n";
    }
    return 1;
}
