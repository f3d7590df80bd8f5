// The thread rules of CLAP, held by the built library: every call it makes into the host comes on a
// thread where that call is allowed (never on a thread of its own), main-thread calls made on another
// thread are refused, and no call on the audio thread allocates or takes a lock. This program replaces
// the allocation functions and the mutex entry points with counting ones; the loaded library finds them
// here, since the program exports its symbols. Counting is armed only inside the host's audio-thread
// calls.
#include "ClapHost.h"
#include "Scenario.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

using namespace claptest;

namespace
{
Library& library()
{
    static Library lib (clapFile());
    return lib;
}

void arm (Host& host)
{
    host.aroundAudioCall = [] (bool on) { armed = on; };
}

// Runs on the audio thread with counting armed, as the host runs its audio-thread calls.
void onAudio (Host& host, const std::function<void()>& call)
{
    host.audio.run ([&] {
        armed = true;
        call();
        armed = false;
    });
}
} // namespace

TEST (ClapThreads, TheCountersSeeWhatTheyCount)
{
    Host host;
    onAudio (host, [] {
        auto* p = new int (3);
        delete p;
        std::mutex m;
        m.lock();
        m.unlock();
    });
    EXPECT_EQ (allocations.exchange (0), 1);
    EXPECT_GE (locks.exchange (0), 1);
}

// Blocks with changes inside them, a reset, parameter flushes while active, the tail and a stop and
// start: no allocation and no lock on the audio thread.
TEST (ClapThreads, AudioThreadCallsNeitherAllocateNorLock)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Host host;
        Instance clap (library(), host);
        ASSERT_TRUE (clap.ok());
        ASSERT_TRUE (clap.activate (rate, 512));
        arm (host);
        allocations = 0;
        locks = 0;
        Scenario s;
        s.rate = rate;
        const auto in = scenarioInput (s, 0);
        std::vector<float> outL (in.size()), outR (in.size());
        for (int b = 0; b < s.blocks; ++b)
        {
            const size_t at = static_cast<size_t> (b) * 512;
            std::vector<clap_event_param_value_t> events { paramEvent (vst3Id ("mix"), 0.1 * (b % 10), 17u * static_cast<uint32_t> (b)),
                                                           paramEvent (vst3Id ("program"), b % 6, 300),
                                                           paramEvent (vst3Id ("bypass"), b == 5 ? 1 : 0, 400),
                                                           paramEvent (vst3Id ("dual"), b % 2, 511) };
            ASSERT_EQ (clap.process (in.data() + at, in.data() + at, outL.data() + at, outR.data() + at, 512, events),
                       CLAP_PROCESS_CONTINUE);
        }
        EventList flushEvents;
        flushEvents.events = { paramEvent (vst3Id ("width"), 0.5, 0), paramEvent (vst3Id ("lowcut"), 300, 0) };
        onAudio (host, [&] {
            clap.params->flush (clap.plugin, &flushEvents.in, nullptr);
            clap.plugin->reset (clap.plugin);
            clap.tail->get (clap.plugin);
            clap.plugin->stop_processing (clap.plugin);
            clap.plugin->start_processing (clap.plugin);
        });
        EXPECT_EQ (allocations.load(), 0) << rate;
        EXPECT_EQ (locks.load(), 0) << rate;
        host.aroundAudioCall = nullptr;
        EXPECT_GT (host.callbacks.load(), 0) << "the host is asked back to the main thread to show the changes";
        EXPECT_TRUE (host.threadFaults.empty()) << host.threadFaults.front();
    }
}

// The whole life of an instance, with the message loop run from the host's timer for a while: every
// call back into the host comes on its main thread, or its audio thread where that is allowed.
TEST (ClapThreads, CallsIntoTheHostComeOnTheirThreads)
{
    Host host;
    {
        Instance clap (library(), host);
        ASSERT_TRUE (clap.ok());
        EXPECT_FALSE (host.timers.empty()) << "the message loop runs from the host's timer";
        for (double rate : { 48000.0, 96000.0 })
        {
            ASSERT_TRUE (clap.activate (rate, 256));
            Scenario s;
            s.block = 256;
            const auto in = scenarioInput (s, 0);
            std::vector<float> out (in.size());
            const auto started = std::chrono::steady_clock::now();
            for (int b = 0; std::chrono::steady_clock::now() - started < std::chrono::milliseconds (300); b = (b + 1) % s.blocks)
            {
                clap.process (in.data() + b * 256, in.data() + b * 256, out.data(), out.data(), 256,
                              { paramEvent (vst3Id ("mix"), (b % 7) / 7.0, 3) });
                clap.pump();
            }
            const auto block = clap.save();
            EXPECT_TRUE (clap.load (block));
            clap.deactivate();
        }
        EXPECT_GT (host.rescans.load(), 0);
        EXPECT_EQ (host.latencyChanged.load(), 2);
    }
    EXPECT_TRUE (host.timers.empty()) << "the timer is given back with the instance";
    EXPECT_TRUE (host.threadFaults.empty()) << host.threadFaults.size() << " faults, first: " << host.threadFaults.front();
}

// Main-thread calls arriving on the audio thread are refused.
TEST (ClapThreads, MainThreadCallsFromTheAudioThreadAreRefused)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    const auto block = clap.save();
    ASSERT_FALSE (block.empty());
    bool activated = true, loaded = true, saved = true, windowMade = true;
    host.audio.run ([&] {
        activated = clap.plugin->activate (clap.plugin, 48000, 1, 512);
        loaded = clap.load (block);
        saved = ! clap.save().empty();
        windowMade = clap.gui->create (clap.plugin, CLAP_WINDOW_API_X11, false);
    });
    EXPECT_FALSE (activated);
    EXPECT_FALSE (loaded);
    EXPECT_FALSE (saved);
    EXPECT_FALSE (windowMade);
    EXPECT_TRUE (clap.activate (48000, 512));
    EXPECT_TRUE (clap.load (block));
}
