#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace statetest
{
// Counts what a host hears while parameters change.
struct HostWatcher : juce::AudioProcessorListener
{
    int changes = 0, begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

inline juce::RangedAudioParameter& param (KestrelProcessor& p, const juce::String& id)
{
    auto* found = p.tree.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *found;
}

inline float plain (KestrelProcessor& p, const juce::String& id)
{
    auto& q = param (p, id);
    return q.convertFrom0to1 (q.getValue());
}

inline void setPlain (KestrelProcessor& p, const juce::String& id, float value)
{
    auto& q = param (p, id);
    q.setValueNotifyingHost (q.convertTo0to1 (value));
}

// The parameters that snapshots and presets cover, in host order: all but the bypass.
inline std::vector<juce::RangedAudioParameter*> covered (KestrelProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* q : p.getParameters())
        if (q != p.getBypassParameter())
            list.push_back (dynamic_cast<juce::RangedAudioParameter*> (q));
    return list;
}

inline size_t coveredIndex (KestrelProcessor& p, const juce::String& id)
{
    const auto list = covered (p);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->paramID == id)
            return i;
    throw std::runtime_error (("not covered: " + id).toStdString());
}

inline void randomise (KestrelProcessor& p, juce::Random& random)
{
    for (auto* q : p.getParameters())
        q->setValueNotifyingHost (random.nextFloat());
}

inline Sound randomSound (KestrelProcessor& p, juce::Random& random, const juce::String& preset,
                                            const juce::String& file)
{
    Sound s { {}, preset, file };
    for (auto* q : covered (p))
        s.values.push_back (q->convertTo0to1 (q->convertFrom0to1 (random.nextFloat())));
    return s;
}

inline juce::MemoryBlock save (KestrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (KestrelProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// A state block around arbitrary text, with the length field telling the truth.
inline juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Makes other the parked slot and live the live slot index, through a block that differs from the
// processor's own save only in its ABOTHER part.
inline void park (KestrelProcessor& p, const Sound& other, int live)
{
    auto xml = unwrap (save (p));
    xml->deleteAllChildElementsWithTagName ("ABOTHER");
    auto* abother = xml->createNewChildElement ("ABOTHER");
    abother->setAttribute ("slot", live);
    abother->setAttribute ("preset", other.preset);
    abother->setAttribute ("presetFile", other.presetFile);
    const auto list = covered (p);
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto* child = abother->createNewChildElement ("PARAM");
        child->setAttribute ("id", list[i]->paramID);
        child->setAttribute ("value", static_cast<double> (list[i]->convertFrom0to1 (other.values[i])));
    }
    restore (p, wrap (xml->toString (juce::XmlElement::TextFormat().singleLine())));
    p.compare().consumeHistoryReset();
}

// Makes `values` the modified mark's reference, as after loading a preset file that holds just those.
// The file lies outside the user preset folder, whose contents some tests count.
inline void referTo (KestrelProcessor& p, const k_presets::ValueMap& values)
{
    juce::XmlElement root ("OrbisPreset");
    root.setAttribute ("product", "Tarn 480");
    for (const auto& [id, value] : values)
    {
        auto* child = root.createNewChildElement ("param");
        child->setAttribute ("id", id);
        child->setAttribute ("value", static_cast<double> (value));
    }
    const juce::TemporaryFile file (".oapreset");
    ASSERT_TRUE (root.writeTo (file.getFile()));
    p.presets().refreshFileValues (file.getFile().getFullPathName());
}

inline juce::String rootProperties (KestrelProcessor& p)
{
    juce::String text;
    for (int i = 0; i < p.tree.state.getNumProperties(); ++i)
    {
        const auto name = p.tree.state.getPropertyName (i);
        text << name.toString() << "=" << p.tree.state.getProperty (name).toString() << ";";
    }
    return text;
}

// Everything a restore can change.
struct Snapshot
{
    std::vector<float> values;   // every host parameter, normalised
    juce::String properties;
    Sound parked;
    int slot = 0;
};

inline Snapshot snapshot (KestrelProcessor& p)
{
    Snapshot s;
    for (auto* q : p.getParameters())
        s.values.push_back (q->getValue());
    s.properties = rootProperties (p);
    s.parked = p.compare().parked();
    s.slot = p.compare().liveSlot();
    return s;
}

inline void expectSame (const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ (a.values, b.values);
    EXPECT_EQ (a.properties, b.properties);
    EXPECT_EQ (a.parked.values, b.parked.values);
    EXPECT_EQ (a.parked.preset, b.parked.preset);
    EXPECT_EQ (a.parked.presetFile, b.parked.presetFile);
    EXPECT_EQ (a.slot, b.slot);
}

// The smallest change of a plain value that the parameter itself can tell apart: one step for discrete
// parameters (so values must match exactly), a few float roundings of the range otherwise.
inline float plainTolerance (const juce::RangedAudioParameter& q)
{
    const auto& range = q.getNormalisableRange();
    if (dynamic_cast<const juce::AudioParameterFloat*> (&q) == nullptr)
        return 0.0f;
    return 4.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (range.start), std::abs (range.end));
}
} // namespace statetest
