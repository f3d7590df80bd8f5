#include "Targets.h"

#include "PluginProcessor.h"
#include "StrictUtf8.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz
{
namespace
{
Handler& handler()
{
    static Handler h = [] (const std::string& what) {
        std::fprintf (stderr, "fuzz check failed: %s\n", what.c_str());
        std::abort();
    };
    return h;
}

void check (bool condition, const juce::String& what)
{
    if (! condition)
        handler() (what.toStdString());
}

// One processor per target, brought back to the same starting point before every input, so that an
// input's outcome never depends on the inputs before it. The targets create theirs once and never
// destroy them: the framework's statics may already be gone when a static destructor would run.
struct Bench
{
    Bench()
    {
        juce::Random random (42);
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        processor.properties().set ("preset", "Start");
        processor.properties().set ("mixlock", false);
        processor.getStateInformation (start);
    }

    void restart()
    {
        processor.setStateInformation (start.getData(), static_cast<int> (start.getSize()));
        processor.compare().consumeHistoryReset();
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor.tree.getParameter (id); }

    KestrelProcessor processor;
    juce::MemoryBlock start;
};

// Every host parameter holds a normalised value in 0..1, and the parked slot one per covered parameter.
void checkValues (KestrelProcessor& p)
{
    for (auto* q : p.getParameters())
    {
        const float v = q->getValue();
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "parameter " + q->getName (40) + " at " + juce::String (v));
    }
    const auto parked = p.compare().parked();
    check (parked.values.size() == static_cast<size_t> (p.getParameters().size() - 1), "parked slot size");
    for (float v : parked.values)
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "parked value " + juce::String (v));
    check (p.compare().liveSlot() == 0 || p.compare().liveSlot() == 1, "slot " + juce::String (p.compare().liveSlot()));
}

// Everything a save holds, as text: parameter values, root properties, the parked slot.
juce::String describe (KestrelProcessor& p)
{
    juce::String text;
    // Plain values: a host may leave a switch or a choice anywhere within its step.
    for (auto* q : p.getParameters())
        text << juce::String (dynamic_cast<juce::RangedAudioParameter*> (q)->convertFrom0to1 (q->getValue()), 9) << " ";
    for (int i = 0; i < p.tree.state.getNumProperties(); ++i)
    {
        const auto name = p.tree.state.getPropertyName (i);
        text << name.toString() << "=" << p.tree.state.getProperty (name).toString() << " ";
    }
    const auto parked = p.compare().parked();
    text << "| " << p.compare().liveSlot() << " " << parked.preset << " " << parked.presetFile;
    size_t i = 0;
    for (auto* q : p.getParameters())
        if (q != p.getBypassParameter() && i < parked.values.size())
            text << " " << juce::String (dynamic_cast<juce::RangedAudioParameter*> (q)->convertFrom0to1 (parked.values[i++]), 9);
    return text;
}

// The text of the input when it is strict UTF-8: the program's readers of outside text (files, a host's
// texts, the command line) let nothing else become a string.
bool utf8 (const std::uint8_t* data, std::size_t size, juce::String& text)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (size > 4096 || ! isStrictUtf8 (chars, size))
        return false;
    text = juce::String::fromUTF8 (chars, static_cast<int> (size));
    return true;
}
} // namespace

void setFailureHandler (Handler h)
{
    handler() = std::move (h);
}

void stateBlock (const std::uint8_t* data, std::size_t size)
{
    static auto& bench = *new Bench;
    static auto& second = *new KestrelProcessor;
    bench.restart();
    auto& p = bench.processor;

    p.setStateInformation (data, static_cast<int> (size));
    checkValues (p);

    // Only a block in the framework's wrapper around a "Kestrel" document may change anything.
    const auto saved = bench.save();
    if (saved != bench.start)
    {
        std::string text (reinterpret_cast<const char*> (data), size);
        for (auto& c : text)
            c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        check (size >= 9 && text.compare (0, 4, "vc2!") == 0 && text.find ("kestrel") != std::string::npos,
               "a block that is no state changed the state");
    }

    // Whatever was restored saves into a block that restores to the very same settings. (Not always the
    // same bytes: a parameter that a restore leaves at its default may be saved without a value.)
    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    check (describe (second) == describe (p), "a restored state does not survive a save and a restore:\n"
                                                  + describe (p) + "\n" + describe (second));
}

void presetTokens (const std::uint8_t* data, std::size_t size)
{
    juce::String text;
    if (! utf8 (data, size, text))
        return;

    const auto values = k_presets::parseTokens (text);
    for (const auto& [key, value] : values)
    {
        check (key.isNotEmpty() && ! key.containsAnyOf (" ="), "key \"" + key + "\"");
        check ((" " + text).contains (" " + key + "="), "key \"" + key + "\" is no token's start");
    }

    static auto& bench = *new Bench;
    bench.restart();
    auto& p = bench.processor;
    const float bypass = bench.param ("bypass").getValue();
    const float wetOnly = bench.param ("wetonly").getValue();
    p.presets().applyValues (values, "Fuzz", {});
    checkValues (p);
    check (bench.param ("bypass").getValue() == bypass && bench.param ("wetonly").getValue() == wetOnly,
           "a preset moved bypass or wet only");
    check (p.presets().presetName() == "Fuzz", "preset name");
}

void presetFile (const std::uint8_t* data, std::size_t size)
{
    static auto& bench = *new Bench;
    static const auto file = juce::File::createTempFile (".oapreset");
    bench.restart();
    auto& p = bench.processor;
    if (! file.replaceWithData (data, size))
        return;

    const float bypass = bench.param ("bypass").getValue();
    const float wetOnly = bench.param ("wetonly").getValue();
    p.presets().applyUserFile (file);
    checkValues (p);
    check (bench.param ("bypass").getValue() == bypass && bench.param ("wetonly").getValue() == wetOnly,
           "a preset file moved bypass or wet only");

    const bool loaded = p.presets().presetFile() == file;
    file.deleteFile();
    if (loaded)
    {
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
        check (text.containsIgnoreCase ("OrbisPreset") && text.contains ("Tarn 480"), "a file that is no preset loaded");
        // Just loaded, the settings are the file's.
        check (! p.presets().presetModified(), "a preset file shows as modified right after loading");
    }
    else
    {
        check (bench.save() == bench.start, "a file that did not load changed the state");
    }
}

void parameterText (const std::uint8_t* data, std::size_t size)
{
    juce::String text;
    if (! utf8 (data, size, text))
        return;

    static auto& p = *new KestrelProcessor;
    for (auto* q : p.getParameters())
    {
        const float v = q->getValueForText (text);
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f,
               q->getName (40) + " reads \"" + text + "\" as " + juce::String (v));
    }
}
} // namespace fuzz
