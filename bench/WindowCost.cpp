// What the plug-in's window costs the host: CPU time of the host's GUI thread (the message thread, where
// the editor's refresh and painting run) and of everything but the audio thread, per second, with the
// window closed, open at 100 % and open at 200 %, each while audio plays and while it is silent. The
// audio runs in real time on a thread of its own, as a host's does, through the processor the formats
// wrap. The window's repainted area is counted too: nothing should repaint while nothing changes.
//
//   window_cost [SECONDS]     seconds measured per case (10 by default); needs an X display
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor/VirtualDisplay.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// The time every thread of the process has spent on a CPU, from the scheduler's own accounts.
double processSeconds()
{
    double total = 0.0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        total += 1.0e-9 * task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    return total;
}

// The host's audio thread: a block every block's duration, noise that swells and fades (so the meters
// move) or silence.
class AudioThread
{
public:
    explicit AudioThread (KestrelProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> playing { false };
    // The audio thread's own CPU time so far.
    double seconds() const { return cpu.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        std::minstd_rand random (480);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        long frame = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::nanoseconds (static_cast<long> (1.0e9 * kBlock / kRate));
        while (running)
        {
            for (int i = 0; i < kBlock; ++i, ++frame)
            {
                const float swell = 0.5f + 0.5f * std::sin (static_cast<float> (frame) * 2.0f * 3.14159265f * 0.5f / static_cast<float> (kRate));
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, playing ? 0.25f * swell * noise (random) : 0.0f);
            }
            processor.processBlock (buffer, midi);
            cpu = threadSeconds();
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    KestrelProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

// The host's window around the editor; it counts the pixels each paint covers.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        childBoundsChanged (&editor);
        addToDesktop (0);
        setTopLeftPosition (20, 20);
        setVisible (true);
    }
    ~HostWindow() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics& g) override
    {
        const auto area = g.getClipBounds();
        painted += static_cast<double> (area.getWidth()) * area.getHeight();
    }
    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }

    juce::Component& editor;
    double painted = 0.0;
};

void runMessages (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

struct Figures
{
    double gui = 0.0, allButAudio = 0.0, audio = 0.0, pixels = 0.0;
};

Figures measure (double seconds, const AudioThread& audio, HostWindow* window)
{
    const double gui0 = threadSeconds(), all0 = processSeconds(), audio0 = audio.seconds();
    const double painted0 = window != nullptr ? window->painted : 0.0;
    runMessages (seconds);
    Figures f;
    f.gui = (threadSeconds() - gui0) / seconds;
    f.audio = (audio.seconds() - audio0) / seconds;
    f.allButAudio = (processSeconds() - all0) / seconds - f.audio;
    f.pixels = window != nullptr ? (window->painted - painted0) / seconds : 0.0;
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    if (seconds <= 0.0)
    {
        std::fprintf (stderr, "usage: %s [SECONDS]\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fprintf (stderr, "window_cost needs an X display\n");
        return 1;
    }

    // Without a window manager some window properties name atoms that do not exist.
    ignoreXErrors();
    KestrelProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    AudioThread audio (processor);

    std::printf ("What the window costs, %.0f s per case; audio at %.0f kHz in blocks of %d, in real time.\n"
                 "CPU time per second of the GUI (message) thread and of every thread but the audio one, in ms,\n"
                 "the audio thread's, and the window's area repainted per second.\n\n",
                 seconds, kRate / 1000.0, kBlock);
    std::printf ("| Window | Audio | GUI thread, ms/s | All but audio, ms/s | Audio thread, ms/s | Repainted, kpixels/s |\n");
    std::printf ("|---|---|---|---|---|---|\n");
    const auto row = [] (const char* window, const char* audioCase, const Figures& f) {
        std::printf ("| %s | %s | %.2f | %.2f | %.2f | %.0f |\n", window, audioCase, 1000.0 * f.gui,
                     1000.0 * f.allButAudio, 1000.0 * f.audio, f.pixels / 1000.0);
        std::fflush (stdout);
    };

    for (const bool playing : { false, true })
    {
        audio.playing = playing;
        runMessages (1.0);
        row ("closed", playing ? "playing" : "silent", measure (seconds, audio, nullptr));
    }
    // The floor: the window system's own cost of a window of the panel's size with nothing in it.
    {
        struct Empty : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        } empty;
        empty.setSize (1000, 650);
        HostWindow window (empty);
        for (const bool playing : { false, true })
        {
            audio.playing = playing;
            runMessages (3.0);
            row ("empty window", playing ? "playing" : "silent", measure (seconds, audio, &window));
        }
    }
    for (const int width : { 1000, 2000 })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->setSize (width, width * 650 / 1000);
        {
            HostWindow window (*editor);
            for (const bool playing : { false, true })
            {
                audio.playing = playing;
                // The window settles first: its first paint, and the meters falling after a change of audio.
                runMessages (3.0);
                row (width == 1000 ? "open, 100 %" : "open, 200 %", playing ? "playing" : "silent",
                     measure (seconds, audio, &window));
            }
        }
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        runMessages (0.5);
    }
    processor.releaseResources();
    return 0;
}
