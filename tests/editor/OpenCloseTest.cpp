// Opens and closes the editor window again and again while the processor renders audio on another
// thread, with the message loop running: the editor's own timer ticks, its window paints, and each one
// goes away cleanly. A program of its own, because it ends the message loop.
#include "PluginEditor.h"
#include "VirtualDisplay.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int kCycles = 50;
constexpr int kWarmUp = 10;
constexpr int kBlock = 256;

// A host installs its own X error handler; the framework installs one only in a standalone program.
long long heapInUse()
{
    return static_cast<long long> (mallinfo2().uordblks);
}

// On the message thread: every tick either closes the open editor or opens a new one, so each editor
// lives for one tick interval.
struct OpenClose : juce::Timer
{
    explicit OpenClose (KestrelProcessor& p) : processor (p) {}

    void timerCallback() override
    {
        if (editor != nullptr)
        {
            litWhileOpen += editor->meters.inputMeter.litSegment >= 0 ? 1 : 0;
            editor.reset();
            if (opened == kWarmUp)
                heapAfterWarmUp = heapInUse();
            if (opened == kCycles)
            {
                heapAtEnd = heapInUse();
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
            return;
        }

        editor.reset (dynamic_cast<KestrelEditor*> (processor.createEditorIfNeeded()));
        if (editor == nullptr)
            return;
        ++opened;
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Something for the refresh to follow while the audio runs: Dual flips with each opening, and the
        // second machine's page is asked for.
        editor->parameters.setChoice ("dual", editor->pages.dualPill.getToggleState() ? 0 : 1);
        editor->pages.machine2Pill.onClick();
    }

    KestrelProcessor& processor;
    std::unique_ptr<KestrelEditor> editor;
    int opened = 0, litWhileOpen = 0;
    long long heapAfterWarmUp = 0, heapAtEnd = 0;
};

TEST (EditorOpenClose, FiftyTimesWhileAudioRuns)
{
    ProcessorRig rig;
    rig.prepare (48000.0, kBlock);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        const auto signal = noise (kBlock * 64, 0.9f);
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        size_t offset = 0;
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal.data() + offset, kBlock);
            offset = (offset + kBlock) % signal.size();
            rig->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    ignoreXErrors();
    OpenClose driver (*rig);
    driver.startTimer (150);
    juce::MessageManager::getInstance()->runDispatchLoop();
    stop = true;
    audio.join();

    EXPECT_EQ (driver.opened, kCycles);
    EXPECT_EQ (driver.editor, nullptr);
    EXPECT_EQ (rig->getActiveEditor(), nullptr);
    EXPECT_GT (blocks.load(), kCycles);
    // Every editor showed the input while it was open.
    EXPECT_EQ (driver.litWhileOpen, kCycles);

    // Caches fill during the first openings; after them the heap must not grow with each editor. What
    // remains is Xlib's: it keeps queue entries and a colormap record per window until the display closes.
    const auto growth = driver.heapAtEnd - driver.heapAfterWarmUp;
    std::cout << "heap growth over " << kCycles - kWarmUp << " openings: " << growth << " bytes; X errors let pass: "
              << xErrors << std::endl;
    EXPECT_LT (growth, 256 * 1024);
}
} // namespace
