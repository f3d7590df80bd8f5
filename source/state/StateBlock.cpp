// The block the host keeps in its project: the live parameters and root properties, plus the parked
// compare slot, so that an A/B comparison survives a save and reload.
#include "StateBlock.h"

#include "ForeignXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
const juce::Identifier kOther { "ABOTHER" };
const juce::Identifier kParam { "PARAM" };
const juce::Identifier kId { "id" };
const juce::Identifier kValue { "value" };
const juce::Identifier kSlot { "slot" };
const juce::Identifier kPreset { "preset" };
const juce::Identifier kPresetFile { "presetFile" };
const juce::Identifier kFactoryPreset { "factoryPreset" };
const juce::String kRootTag { "Kestrel" };
// The root properties that belong to the player's session rather than to the sound's parameters.
const juce::Identifier kSessionProperties[] { "preset", "presetFile", "mixlock", "uiw" };

// The framework's XML state wrapper: "VC2!", the text length, the text, a zero byte.
constexpr juce::uint32 kStateMagic = 0x21324356;
constexpr int kHeaderBytes = 8;

// The framework's own reader takes the length as signed and so refuses lengths of 2 GB and more; read
// unsigned, an oversized length simply means "use what is there".
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
        return nullptr;

    const juce::uint32 length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length < 1)
        return nullptr;

    const auto available = static_cast<size_t> (sizeInBytes - kHeaderBytes);
    const auto count = std::min (static_cast<size_t> (length), available);

    // A zero-terminated copy: a multi-byte sequence cut off at the end of a damaged block must not lead
    // the decoder past the host's buffer.
    juce::HeapBlock<char> text (count + 1, true);
    std::copy_n (bytes + kHeaderBytes, count, text.get());
    if (text[0] == 0)
        return nullptr;

    // Malformed UTF-8 would lead the framework's strings past their storage, and it is no XML anyway.
    return parseForeignXml (text.get(), count);
}

// Our elements carry a handful of attributes; one with many more belongs to a damaged block (and would
// make the element's attribute lookups, which walk a list, slow).
constexpr int kMaxAttributes = 64;

// A repeated attribute is malformed XML that the framework's parser lets through. Read from the element
// the first one counts, but the state tree would keep both and write back the last: keep the first only.
// False when the element has too many attributes to be one of ours.
bool dropRepeatedAttributes (juce::XmlElement& element)
{
    if (element.getNumAttributes() > kMaxAttributes)
        return false;
    std::set<juce::String> seen;
    std::vector<std::pair<juce::String, juce::String>> kept;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (seen.insert (element.getAttributeName (i)).second)
            kept.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));
    if (kept.size() == static_cast<size_t> (element.getNumAttributes()))
        return true;
    element.removeAllAttributes();
    for (const auto& [name, value] : kept)
        element.setAttribute (name, value);
    return true;
}

juce::XmlElement* firstChildWithId (const juce::XmlElement& parent, const juce::String& id)
{
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute (kId) == id)
            return child;
    return nullptr;
}

juce::ValueTree lastChildWithId (const juce::ValueTree& parent, const juce::String& id)
{
    for (int i = parent.getNumChildren(); --i >= 0;)
        if (parent.getChild (i).getProperty (kId).toString() == id)
            return parent.getChild (i);
    return {};
}

float plainDefault (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}

// A skewed range's two conversions are not exact inverses in float: a plain value, read back, may land a
// step or two away. Of the plain values next to the one given, the nearest that reads back as wanted is
// saved, so that a project or a parked slot does not drift with every save and reload.
template <typename ReadsBack>
float nearestThatReadsBack (float plain, ReadsBack readsBack)
{
    if (readsBack (plain))
        return plain;
    float below = plain, above = plain;
    for (int step = 0; step < 16; ++step)
    {
        below = std::nextafter (below, -std::numeric_limits<float>::infinity());
        if (readsBack (below))
            return below;
        above = std::nextafter (above, std::numeric_limits<float>::infinity());
        if (readsBack (above))
            return above;
    }
    return plain;   // no plain value reads back as wanted (a value set directly by a host): the nearest
}

// What to save for a parked normalised value: a plain value that reads back as that very value.
float parkedPlainToSave (const juce::RangedAudioParameter& p, float normalised)
{
    return nearestThatReadsBack (p.convertFrom0to1 (normalised),
                                 [&] (float plain) { return p.convertTo0to1 (plain) == normalised; });
}

// What to save for a live parameter at the normalised value `normalised`, which the parameter state holds
// as the plain value `held`: a plain value that a restore (plain to normalised to the parameter's own
// plain value and back) turns into that very normalised value again.
float livePlainToSave (const juce::RangedAudioParameter& p, float held, float normalised)
{
    if (p.convertFrom0to1 (normalised) != held)
        return held;   // the parameter moved after the state was copied: the next save catches up
    return nearestThatReadsBack (held, [&] (float plain) {
        return p.convertTo0to1 (p.convertFrom0to1 (p.convertTo0to1 (plain))) == normalised;
    });
}
} // namespace

bool StateBlock::markAsFactoryPreset (juce::MemoryBlock& block, const juce::String& name)
{
    auto xml = readStateBlock (block.getData(), static_cast<int> (block.getSize()));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kRootTag))
        return false;
    xml->setAttribute (kFactoryPreset, name);
    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return true;
}

void StateBlock::write (juce::MemoryBlock& destData)
{
    const juce::ScopedLock serial (stateLock);
    auto copy = tree.copy();
    copy.removeChild (copy.getChildWithName (kOther), nullptr);

    // A restore follows the last child that names a parameter; its value is the one the parameter holds.
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto child = lastChildWithId (copy, ranged->paramID); child.hasProperty (kValue))
            {
                const auto held = static_cast<float> (static_cast<double> (child.getProperty (kValue)));
                const auto toSave = livePlainToSave (*ranged, held, ranged->getValue());
                if (toSave != held)
                    child.setProperty (kValue, static_cast<double> (toSave), nullptr);
            }

    // The parameter state's lock was released with the copy: the two locks are never held together.
    copy.appendChild (parkedPart(), nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::ValueTree StateBlock::parkedPart() const
{
    juce::ValueTree other (kOther);
    const auto [parked, live] = slots.parkedWithLiveSlot();
    other.setProperty (kSlot, live, nullptr);
    other.setProperty (kPreset, parked.preset, nullptr);
    other.setProperty (kPresetFile, parked.presetFile, nullptr);
    const auto count = std::min (static_cast<size_t> (soundParams.size()), parked.values.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto* p = soundParams[static_cast<int> (i)];
        juce::ValueTree param (kParam);
        param.setProperty (kId, p->paramID, nullptr);
        param.setProperty (kValue, static_cast<double> (parkedPlainToSave (*p, parked.values[i])), nullptr);
        other.appendChild (param, nullptr);
    }
    return other;
}

bool StateBlock::read (const void* data, int sizeInBytes)
{
    auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kRootTag))
        return false;

    if (! dropRepeatedAttributes (*xml))
        return false;
    for (auto* child : xml->getChildIterator())
        if (! dropRepeatedAttributes (*child))
            return false;

    const juce::ScopedLock serial (stateLock);
    // A preset from the host's own menu changes the sound as the preset box does: wet only, a locked mix,
    // the other compare slot and the undo history stay as the player left them. A name that is no
    // factory preset leaves an ordinary block.
    if (const auto row = k_presets::indexOf (xml->getStringAttribute (kFactoryPreset)); row >= 0)
    {
        library.applyFactory (row);
        return true;
    }
    xml->removeAttribute (kFactoryPreset);

    // The parked slot is the first ABOTHER part. Any later one is dropped: kept in the tree, it would be
    // saved ahead of the slot's own part and be the one read back.
    std::vector<juce::XmlElement*> parts;
    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (kOther.toString()))
            parts.push_back (child);
    std::unique_ptr<juce::XmlElement> other;
    for (auto* part : parts)
    {
        xml->removeChildElement (part, false);
        if (other == nullptr)
            other.reset (part);
        else
            delete part;
    }

    // A non-finite value would reach the parameters as NaN: store the default in its place. The parameter
    // state takes a value from any child that names a parameter, whatever its tag, so every one is checked.
    for (auto* child : xml->getChildIterator())
    {
        if (std::isfinite (child->getDoubleAttribute (kValue)))
            continue;
        if (auto* p = parameters.getParameter (child->getStringAttribute (kId)))
            child->setAttribute (kValue, static_cast<double> (plainDefault (*p)));
    }

    tree.replace (juce::ValueTree::fromXml (*xml));

    // Parameters the block does not mention (written before they existed) go back to their defaults.
    for (auto* p : parameters.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (firstChildWithId (*xml, withId->getParameterID()) == nullptr)
                p->setValueNotifyingHost (p->getDefaultValue());

    parkOther (other.get());

    slots.restored();
    return true;
}

void StateBlock::parkOther (const juce::XmlElement* other)
{
    Sound s = library.sound();
    int live = 0;
    if (other != nullptr)
    {
        live = other->getStringAttribute (kSlot).getIntValue() == 1 ? 1 : 0;
        s.preset = other->getStringAttribute (kPreset);
        s.presetFile = other->getStringAttribute (kPresetFile);
        for (int i = 0; i < soundParams.size(); ++i)
        {
            const auto* p = soundParams[i];
            auto& value = s.values[static_cast<size_t> (i)];
            value = p->getDefaultValue();
            if (const auto* param = firstChildWithId (*other, p->paramID))
            {
                const double plain = param->getDoubleAttribute (kValue);
                if (std::isfinite (plain))
                    value = p->convertTo0to1 (static_cast<float> (plain));
            }
        }
    }
    slots.park (s, live);
}

void StateBlock::writeSession (juce::MemoryBlock& destData)
{
    const juce::ScopedLock serial (stateLock);
    auto copy = tree.copy();
    copy.removeAllChildren (nullptr);
    copy.appendChild (parkedPart(), nullptr);
    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool StateBlock::readSession (const void* data, int sizeInBytes)
{
    auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kRootTag) || ! dropRepeatedAttributes (*xml))
        return false;
    const auto* other = xml->getChildByName (kOther.toString());
    if (other != nullptr && other->getNumAttributes() > kMaxAttributes)
        return false;

    const juce::ScopedLock serial (stateLock);
    for (const auto& name : kSessionProperties)
        if (xml->hasAttribute (name.toString()))
            tree.set (name, xml->getStringAttribute (name.toString()));
    parkOther (other);
    return true;
}
