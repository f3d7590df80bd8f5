// The host's threads all at once: processBlock on an audio thread, project saves and restores on host
// threads, and on the message thread everything the editor does (A/B, copy, undo, redo, factory and file
// presets, the mix lock, the window width, knob drags) along with the framework's own messages. Built
// with the thread sanitizer this is the race test; in every build it checks that what the host saves is
// always a whole state and that a restore takes effect completely.
#include "state/UserFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (the loop itself is compiled out with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace statetest;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto kStage = std::chrono::milliseconds (2000);

// Whole states that differ from each other in every part: live values, root properties, parked slot
// and which slot is live.
std::vector<juce::MemoryBlock> statePool (int count)
{
    std::vector<juce::MemoryBlock> pool;
    for (int k = 0; k < count; ++k)
    {
        KestrelProcessor p;
        juce::Random random (100 + k);
        randomise (p, random);
        p.properties().set ("preset", "State " + juce::String (k));
        p.properties().set ("presetFile", "");
        p.properties().set ("mixlock", k % 2 == 1);
        p.properties().set ("uiw", 600 + k);
        park (p, randomSound (p, random, "Parked " + juce::String (k), "/presets/Parked " + juce::String (k) + ".oapreset"),
              k % 2);
        pool.push_back (save (p));
    }
    return pool;
}

// Empty when the block is a whole state: every parameter once with a finite value in its range, the
// parked slot complete after them.
juce::String wholeStateProblem (KestrelProcessor& p, const juce::MemoryBlock& block)
{
    const auto xml = unwrap (block);
    if (xml == nullptr || ! xml->hasTagName ("Kestrel"))
        return "no state document";
    const auto& parameters = p.getParameters();
    if (xml->getNumChildElements() != parameters.size() + 1)
        return "children: " + juce::String (xml->getNumChildElements());

    auto checkValue = [&] (const juce::XmlElement& e, juce::String& problem) {
        auto* q = p.tree.getParameter (e.getStringAttribute ("id"));
        const double v = e.getDoubleAttribute ("value", std::nan (""));
        const auto& range = q == nullptr ? juce::NormalisableRange<float>() : q->getNormalisableRange();
        if (q == nullptr || ! std::isfinite (v) || v < range.start || v > range.end)
            problem = "entry " + e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };

    juce::String problem;
    juce::StringArray seen;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* e = xml->getChildElement (i);
        if (! e->hasTagName ("PARAM"))
            return "live part: " + e->getTagName();
        seen.addIfNotAlreadyThere (e->getStringAttribute ("id"));
        checkValue (*e, problem);
    }
    if (seen.size() != parameters.size())
        return "repeated live entries";

    const auto* other = xml->getChildElement (parameters.size());
    if (! other->hasTagName ("ABOTHER") || other->getNumChildElements() != parameters.size() - 1
        || ! other->getStringAttribute ("slot").containsOnly ("01"))
        return "parked part: " + other->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    for (const auto* e : other->getChildIterator())
        checkValue (*e, problem);
    return problem;
}

// The audio thread: blocks of noise until told to stop, counting samples that are not finite.
class AudioThread
{
public:
    explicit AudioThread (KestrelProcessor& processor) : worker ([this, &processor] { run (processor); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        done = true;
        if (worker.joinable())
            worker.join();
    }

    std::atomic<long> blocks { 0 }, broken { 0 };

private:
    void run (KestrelProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (! done)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++broken;
            ++blocks;
        }
    }

    std::atomic<bool> done { false };
    std::thread worker;
};

void deliverMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

TEST (Concurrency, HostThreadsAudioAndEditorAtOnce)
{
    TemporaryHome home;
    const juce::File files[] = {
        home.write ("Bright.oapreset", presetText (paramText ("time", "3") + paramText ("hf", "3") + paramText ("mix", "0.7"))),
        home.write ("Dual Echo.oapreset", presetText (paramText ("dual", "1") + paramText ("program2", "4") + paramText ("echo2", "40"))),
    };
    const auto pool = statePool (6);

    KestrelProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    AudioThread audio (p);

    // Everything at once. The host thread saves and restores; every save must be a whole state.
    {
        std::atomic<bool> done { false };
        std::atomic<long> saves { 0 }, restores { 0 };
        juce::String hostProblem;
        std::thread host ([&] {
            std::mt19937 random (11);
            while (! done)
            {
                if (random() % 2 == 0)
                {
                    restore (p, pool[random() % pool.size()]);
                    ++restores;
                    continue;
                }
                const auto problem = wholeStateProblem (p, save (p));
                if (problem.isNotEmpty() && hostProblem.isEmpty())
                    hostProblem = problem;
                ++saves;
            }
        });

        std::mt19937 random (3);
        long edits = 0;
        const auto until = Clock::now() + kStage;
        while (Clock::now() < until || saves < 20 || restores < 20)
        {
            switch (random() % 12)
            {
                case 0: p.compare().abSelect (static_cast<int> (random() % 2)); break;
                case 1: p.compare().copyToOther(); break;
                case 2: p.compare().undo(); break;
                case 3: p.compare().redo(); break;
                case 4: p.presets().applyFactory (static_cast<int> (random() % 43)); break;
                case 5: p.presets().applyUserFile (files[random() % 2]); break;
                case 6: p.presets().stepPreset (random() % 2 == 0 ? 1 : -1); break;
                case 7: p.properties().set ("mixlock", random() % 2 == 0); break;
                case 8: p.properties().set ("uiw", 500 + static_cast<int> (random() % 500)); break;
                case 9:
                {
                    auto* q = p.getParameters()[static_cast<int> (random() % 35)];
                    q->beginChangeGesture();
                    q->setValueNotifyingHost (static_cast<float> (random() % 1000) / 999.0f);
                    q->endChangeGesture();
                    break;
                }
                case 10: (void) p.compare().canUndo(); (void) p.compare().canRedo(); (void) p.presets().presetModified(); break;
                default: deliverMessages(); break;
            }
            ++edits;
        }
        done = true;
        host.join();
        deliverMessages();
        EXPECT_EQ (hostProblem, juce::String());
        std::printf ("everything at once: %ld saves, %ld restores, %ld editor actions, %ld audio blocks\n", saves.load(),
                     restores.load(), edits, audio.blocks.load());
    }

    // Restores while the audio runs, the editor's timer reads and another host thread saves: a restore
    // takes effect whole (what the host reads back is exactly what it gave), and no save catches one
    // half done.
    {
        const auto before = save (p);
        std::atomic<bool> done { false };
        std::atomic<long> restores { 0 }, partial { 0 }, saves { 0 }, torn { 0 };
        std::thread host ([&] {
            std::mt19937 random (5);
            while (! done)
            {
                const auto& block = pool[random() % pool.size()];
                restore (p, block);
                if (save (p) != block)
                    ++partial;
                ++restores;
            }
        });
        std::thread autosave ([&] {
            while (! done)
            {
                const auto block = save (p);
                if (block != before && std::find (pool.begin(), pool.end(), block) == pool.end())
                    ++torn;
                ++saves;
            }
        });

        const auto until = Clock::now() + kStage;
        while (Clock::now() < until || restores < 20 || saves < 20)
        {
            (void) p.presets().presetName();
            (void) p.presets().presetModified();
            (void) p.presets().factoryIndex();
            (void) p.compare().canUndo();
            (void) p.compare().canRedo();
            (void) p.presets().mixLock();
            deliverMessages();
        }
        done = true;
        host.join();
        autosave.join();
        EXPECT_EQ (partial.load(), 0) << "of " << restores.load() << " restores";
        EXPECT_EQ (torn.load(), 0) << "of " << saves.load() << " saves";
        std::printf ("restores under load: %ld restores, %ld concurrent saves\n", restores.load(), saves.load());
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.broken.load(), 0);
}
} // namespace
