#include "StateFixture.h"
#include "ForeignXml.h"
#include "support/ResourceGuard.h"

#include <string_view>
#include <thread>

using namespace statetest;

namespace
{
constexpr int kParamCount = 35;

juce::String line (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}

// A processor whose every part of the state differs from a fresh one: random live values, all four
// root properties, slot B live and a different random sound parked in A.
struct Loaded
{
    explicit Loaded (int seed) : random (seed)
    {
        randomise (p, random);
        p.properties().set ("preset", "Vocal Classic");
        p.properties().set ("presetFile", "");
        p.properties().set ("mixlock", true);
        p.properties().set ("uiw", 812);
        park (p, randomSound (p, random, "Night Take", "/home/u/presets/Night Take.oapreset"), 1);
    }

    juce::Random random;
    KestrelProcessor p;
};

TEST (StateBlock, WrapperAndDocumentLayout)
{
    KestrelProcessor p;
    p.properties().set ("preset", "Snare Big");
    p.properties().set ("uiw", 700);
    setPlain (p, "lowcut", 150.0f);

    const auto block = save (p);
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (block.getSize() - 9));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Kestrel");
    // Root properties in the order they were first set.
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "preset");
    EXPECT_EQ (xml->getAttributeName (1), "uiw");

    juce::StringArray liveIds;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        liveIds.add (child->getStringAttribute ("id"));
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
    }
    EXPECT_EQ (liveIds.size(), kParamCount);
    EXPECT_TRUE (liveIds.contains ("bypass"));
    EXPECT_EQ (xml->getChildByAttribute ("id", "lowcut")->getStringAttribute ("value"), "150.0");

    auto* other = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_EQ (other->getTagName(), "ABOTHER");
    EXPECT_EQ (xml->getChildByName ("ABOTHER"), other);
    EXPECT_EQ (other->getAttributeName (0), "slot");
    EXPECT_EQ (other->getAttributeName (1), "preset");
    EXPECT_EQ (other->getAttributeName (2), "presetFile");
    EXPECT_EQ (other->getStringAttribute ("slot"), "0");

    // The parked slot was filled at construction, before lowcut moved: defaults in host order, no bypass.
    const auto list = covered (p);
    ASSERT_EQ (other->getNumChildElements(), static_cast<int> (list.size()));
    for (int i = 0; i < other->getNumChildElements(); ++i)
    {
        const auto* child = other->getChildElement (i);
        SCOPED_TRACE (child->getStringAttribute ("id"));
        EXPECT_EQ (child->getStringAttribute ("id"), list[static_cast<size_t> (i)]->paramID);
        EXPECT_EQ (child->getAttributeName (0), "id");
    }
    EXPECT_EQ (other->getChildByAttribute ("id", "lowcut")->getStringAttribute ("value"), "20.0");
    EXPECT_EQ (other->getChildByAttribute ("id", "program2")->getStringAttribute ("value"), "3.0");
}

// A block marked as a factory preset, as the hosts' preset menus apply them, chooses the preset as the
// preset box does: wet only, a locked mix, the other compare slot and the undo history stay as they were.
// A mark that names no factory preset leaves an ordinary block, restored whole, and is not kept.
TEST (StateBlock, FactoryPresetMarkChoosesThePresetAsThePresetBoxDoes)
{
    const int row = k_presets::indexOf ("Chorus Hall");
    ASSERT_GE (row, 0);
    KestrelProcessor maker;
    maker.presets().applyFactory (row);
    auto marked = save (maker);
    ASSERT_TRUE (StateBlock::markAsFactoryPreset (marked, "Chorus Hall"));

    Loaded loaded (7), chosen (7);   // wet only and a locked mix among their settings
    chosen.p.presets().applyFactory (row);
    restore (loaded.p, marked);
    expectSame (snapshot (loaded.p), snapshot (chosen.p));
    EXPECT_FALSE (loaded.p.compare().restorePending());

    auto foreign = save (maker);
    ASSERT_TRUE (StateBlock::markAsFactoryPreset (foreign, "No Such Preset"));
    KestrelProcessor other;
    setPlain (other, "wetonly", 1.0f);
    other.properties().set ("mixlock", true);
    restore (other, foreign);
    expectSame (snapshot (other), snapshot (maker));
    EXPECT_TRUE (other.compare().restorePending());
    EXPECT_FALSE (unwrap (save (other))->hasAttribute ("factoryPreset"));

    juce::MemoryBlock notABlock ("text", 4);
    EXPECT_FALSE (StateBlock::markAsFactoryPreset (notABlock, "Chorus Hall"));
}

TEST (StateBlock, SavingLeavesTheProcessorAsItWas)
{
    Loaded loaded (1);
    const auto before = snapshot (loaded.p);
    const auto first = save (loaded.p);
    const auto second = save (loaded.p);
    EXPECT_EQ (first, second);
    EXPECT_FALSE (loaded.p.tree.state.getChildWithName ("ABOTHER").isValid());
    expectSame (before, snapshot (loaded.p));
}

TEST (StateBlock, RoundTripIntoAFreshInstanceIsExact)
{
    for (int seed : { 7, 480, 90210 })
    {
        SCOPED_TRACE (seed);
        Loaded loaded (seed);
        auto& original = loaded.p;
        const auto block = save (original);

        KestrelProcessor copy;
        restore (copy, block);

        for (auto* q : original.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (q);
            SCOPED_TRACE (ranged->paramID);
            EXPECT_NEAR (plain (copy, ranged->paramID), plain (original, ranged->paramID), plainTolerance (*ranged));
            // What the renderer reads.
            EXPECT_EQ (copy.tree.getRawParameterValue (ranged->paramID)->load(),
                       original.tree.getRawParameterValue (ranged->paramID)->load());
        }
        EXPECT_EQ (rootProperties (copy), rootProperties (original));
        EXPECT_EQ (copy.presets().presetName(), "Vocal Classic");
        EXPECT_TRUE (copy.presets().mixLock());
        EXPECT_EQ (static_cast<int> (copy.tree.state.getProperty ("uiw")), 812);

        EXPECT_EQ (copy.compare().liveSlot(), 1);
        const auto parkedCopy = copy.compare().parked();
        const auto parkedOriginal = original.compare().parked();
        EXPECT_EQ (parkedCopy.preset, "Night Take");
        EXPECT_EQ (parkedCopy.presetFile, "/home/u/presets/Night Take.oapreset");
        const auto list = covered (copy);
        ASSERT_EQ (parkedCopy.values.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_NEAR (list[i]->convertFrom0to1 (parkedCopy.values[i]),
                         list[i]->convertFrom0to1 (parkedOriginal.values[i]), plainTolerance (*list[i]))
                << list[i]->paramID;

        EXPECT_TRUE (copy.compare().restorePending());
        // Nothing was lost on the way: the restored instance writes the very same block.
        EXPECT_EQ (save (copy), block);
    }
}

// Audio is only as equal as the state: once the renderer runs the machines, any parameter that did not
// survive exactly shows up here.
TEST (StateBlock, RestoredInstanceRendersTheSameAudio)
{
    Loaded loaded (33);
    loaded.p.properties().set ("mixlock", false);
    // Audible settings: power on, mixed output.
    setPlain (loaded.p, "bypass", 0.0f);
    setPlain (loaded.p, "wetonly", 0.0f);
    KestrelProcessor copy;
    restore (copy, save (loaded.p));

    constexpr int block = 256;
    for (auto* p : { &loaded.p, &copy })
    {
        p->setPlayConfigDetails (2, 2, 48000.0, block);
        p->prepareToPlay (48000.0, block);
    }

    juce::Random noise (5);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> a (2, block), b (2, block);
    for (int n = 0; n < 40; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                a.setSample (ch, i, n < 10 ? noise.nextFloat() - 0.5f : 0.0f);
        b.makeCopyOf (a);
        loaded.p.processBlock (a, midi);
        copy.processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << n << " channel " << ch << " sample " << i;
    }
}

// Blocks that must change nothing at all: no parameter, property, slot, nor the history flag.
TEST (StateBlock, DamagedBlocksChangeNothing)
{
    KestrelProcessor reference;
    reference.properties().set ("preset", "Other");
    setPlain (reference, "mix", 0.9f);
    const auto good = save (reference);
    const auto goodText = unwrap (good)->toString (juce::XmlElement::TextFormat().singleLine());

    auto withLength = [] (juce::MemoryBlock block, juce::uint32 length) {
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    auto truncated = good;
    truncated.setSize (good.getSize() / 2);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    auto zeroFirst = good;
    static_cast<char*> (zeroFirst.getData())[8] = 0;
    // A lead byte of a four-byte sequence with no continuation, inside the preset name.
    auto badUtf8 = good;
    auto* raw = static_cast<char*> (badUtf8.getData());
    raw[8 + std::string_view (raw + 8, badUtf8.getSize() - 9).find ("Other")] = static_cast<char> (0xf0);
    // The same name with an overlong form of "O" that the framework's own check lets through.
    auto overlong = good;
    raw = static_cast<char*> (overlong.getData());
    const auto at = 8 + std::string_view (raw + 8, overlong.getSize() - 9).find ("Other");
    raw[at] = static_cast<char> (0xc1);
    raw[at + 1] = static_cast<char> (0x8f);
    juce::MemoryBlock huge (10 * 1024 * 1024, false);
    juce::Random bytes (11);
    bytes.fillBitsRandomly (huge.getData(), huge.getSize());
    std::memcpy (huge.getData(), good.getData(), 4);
    huge = withLength (huge, static_cast<juce::uint32> (huge.getSize() - 9));

    juce::String manyAttributes;
    for (int i = 0; i < 100; ++i)
        manyAttributes << " a" << i << "=\"" << i << "\"";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (good, 0) },
        { "huge length, cut text", withLength (truncated, 0xffffffffu) },
        { "truncated text", truncated },
        { "first text byte zero", zeroFirst },
        { "not xml", wrap ("the quick brown fox") },
        { "malformed UTF-8", badUtf8 },
        { "overlong UTF-8", overlong },
        { "another root", wrap (goodText.replace ("<Kestrel", "<Kestrel2").replace ("</Kestrel>", "</Kestrel2>")) },
        { "unclosed root", wrap ("<Kestrel preset=\"x\"><PARAM id=\"mix\" value=\"0.1\"/>") },
        { "cut after the root's name", wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kestrel") },
        { "cut inside the root tag", wrap ("<Kestrel preset=\"x\"") },
        { "cut inside a parameter", wrap ("<Kestrel preset=\"x\"><PARAM id=\"mix\" value=\"0.1\"") },
        { "crowded element", wrap ("<Kestrel><PARAM id=\"mix\" value=\"0.1\"" + manyAttributes + "/></Kestrel>") },
        // The framework's parser never returns from this one.
        { "instruction inside", wrap ("<Kestrel preset=\"x\"><?pi?>0<PARAM id=\"mix\" value=\"0.1\"/></Kestrel>") },
        { "10 MB of noise", huge },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        Loaded loaded (3);
        const auto before = snapshot (loaded.p);
        restore (loaded.p, block);
        expectSame (before, snapshot (loaded.p));
        EXPECT_FALSE (loaded.p.compare().restorePending());
    }

    // A negative size from a confused host.
    Loaded loaded (3);
    const auto before = snapshot (loaded.p);
    loaded.p.setStateInformation (good.getData(), -1);
    expectSame (before, snapshot (loaded.p));
}

// Shapes that once crashed the host or kept it waiting for seconds: refused unread, within a time and
// memory bound. The largest block the limits let through restores within the same bound.
TEST (StateBlock, HostileShapesAreRefusedAndBoundedOnesRestore)
{
    auto repeated = [] (const char* s, int n) { return juce::String::repeatedString (s, n); };
    const std::pair<const char*, juce::String> refused[] = {
        // 210 KB: the framework's reader recursed once per level and overflowed the stack.
        { "30,000 nested elements", "<Kestrel>" + repeated ("<a>", 30000) + repeated ("</a>", 30000) + "</Kestrel>" },
        { "20,000 nested parameters", "<Kestrel>" + repeated ("<PARAM id=\"mix\" value=\"0.1\">", 20000)
                                          + repeated ("</PARAM>", 20000) + "</Kestrel>" },
        // 560 KB: dropping the extra parked parts searched from the first child each time.
        { "40,000 junk children, then 40,000 parked parts", "<Kestrel>" + repeated ("<j/>", 40000)
                                                                + repeated ("<ABOTHER slot=\"1\"/>", 40000) + "</Kestrel>" },
    };
    for (const auto& [name, text] : refused)
    {
        SCOPED_TRACE (name);
        Loaded loaded (5);
        const auto before = snapshot (loaded.p);
        {
            const ResourceGuard guard (20, std::size_t { 1 } << 30);
            restore (loaded.p, wrap (text));
        }
        expectSame (before, snapshot (loaded.p));
        EXPECT_FALSE (loaded.p.compare().restorePending());
    }

    // As many elements as a block may hold, half of them parked parts, every one with attributes.
    const int half = foreign_xml::kMaxElements / 2 - 1;
    const auto crowded = "<Kestrel preset=\"Crowd\">" + repeated ("<PARAM id=\"nothing\" value=\"1\"/>", half)
                         + repeated ("<ABOTHER slot=\"1\"><PARAM id=\"mix\" value=\"0.2\"/></ABOTHER>", half / 2)
                         + "</Kestrel>";
    KestrelProcessor p;
    {
        const ResourceGuard guard (20, std::size_t { 1 } << 30);
        restore (p, wrap (crowded));
    }
    EXPECT_TRUE (p.compare().restorePending());
    EXPECT_EQ (p.presets().presetName(), "Crowd");
    EXPECT_EQ (p.compare().liveSlot(), 1);
}

// The state block text with the given live children and optional ABOTHER part.
juce::MemoryBlock doc (const juce::String& root, const juce::String& body)
{
    return wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " preset=\"P\">" + body + "</" + root + ">");
}

TEST (StateBlock, ValidBlocksFromOtherWritersRestoreByTheRules)
{
    // Only the bytes present are used when the length field promises more.
    {
        Loaded loaded (4);
        auto block = doc ("Kestrel", "<PARAM id=\"mix\" value=\"0.25\"/>");
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (0xfffffff0u);
        restore (loaded.p, block);
        EXPECT_FLOAT_EQ (plain (loaded.p, "mix"), 0.25f);
        EXPECT_TRUE (loaded.p.compare().restorePending());
    }

    // Tags in any letter case; the parked slot and slot come from ABOTHER.
    {
        Loaded loaded (5);
        restore (loaded.p, doc ("kESTREL", "<param id=\"mix\" value=\"0.25\"/>"
                                           "<abother slot=\"1\" preset=\"B\" presetFile=\"/b.oapreset\">"
                                           "<PARAM id=\"mix\" value=\"0.75\"/></abother>"));
        EXPECT_FLOAT_EQ (plain (loaded.p, "mix"), 0.25f);
        EXPECT_EQ (loaded.p.compare().liveSlot(), 1);
        const auto parked = loaded.p.compare().parked();
        EXPECT_EQ (parked.preset, "B");
        EXPECT_EQ (parked.presetFile, "/b.oapreset");
        EXPECT_FLOAT_EQ (param (loaded.p, "mix").convertFrom0to1 (parked.values[coveredIndex (loaded.p, "mix")]), 0.75f);
        EXPECT_FALSE (loaded.p.tree.state.getChildWithName ("abother").isValid());
    }

    // Of several ABOTHER parts the first is the parked slot, and the slot survives a save and a restore.
    {
        Loaded loaded (7);
        restore (loaded.p, doc ("Kestrel", "<ABOTHER slot=\"1\" preset=\"First\"/>"
                                           "<abother slot=\"0\" preset=\"Second\"><PARAM id=\"mix\" value=\"0.75\"/></abother>"
                                           "<ABOTHER preset=\"Third\"/>"));
        const auto parked = loaded.p.compare().parked();
        EXPECT_EQ (parked.preset, "First");
        EXPECT_EQ (loaded.p.compare().liveSlot(), 1);
        const auto resaved = unwrap (save (loaded.p));
        ASSERT_NE (resaved, nullptr);
        EXPECT_EQ (resaved->getNumChildElements(), kParamCount + 1);

        Loaded again (8);
        restore (again.p, save (loaded.p));
        EXPECT_EQ (again.p.compare().parked().preset, "First");
        EXPECT_EQ (again.p.compare().parked().values, parked.values);
        EXPECT_EQ (again.p.compare().liveSlot(), 1);
    }
}

TEST (StateBlock, MissingEntriesTakeDefaults)
{
    Loaded loaded (6);
    auto& p = loaded.p;
    setPlain (p, "bypass", 1.0f);
    restore (p, doc ("Kestrel", "<PARAM id=\"mix\" value=\"0.3\"/><PARAM id=\"width\"/>"));

    for (auto* q : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (q);
        SCOPED_TRACE (ranged->paramID);
        if (ranged->paramID == "mix")
            EXPECT_FLOAT_EQ (plain (p, "mix"), 0.3f);
        else
            EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue());
    }

    // Without ABOTHER both slots are the restored sound, with A live.
    const auto live = p.presets().sound();
    const auto parked = p.compare().parked();
    EXPECT_EQ (parked.values, live.values);
    EXPECT_EQ (parked.preset, "P");
    EXPECT_EQ (parked.presetFile, "");
    EXPECT_EQ (p.compare().liveSlot(), 0);
    // Root properties are the block's: the earlier mix lock and width are gone.
    EXPECT_EQ (rootProperties (p), "preset=P;");
    EXPECT_FALSE (p.presets().mixLock());
}

TEST (StateBlock, ParkedEntriesMissingOrWithoutValue)
{
    Loaded loaded (8);
    restore (loaded.p, doc ("Kestrel", "<ABOTHER slot=\"0\"><PARAM id=\"width\"/><PARAM id=\"program2\"/>"
                                       "<PARAM id=\"lowcut\" value=\"99999\"/></ABOTHER>"));
    const auto parked = loaded.p.compare().parked();
    const auto list = covered (loaded.p);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto id = list[i]->paramID;
        SCOPED_TRACE (id);
        // No value reads as plain 0, clamped into the range; a value past the range is clamped too.
        if (id == "width" || id == "program2")
            EXPECT_EQ (parked.values[i], list[i]->convertTo0to1 (0.0f));
        else if (id == "lowcut")
            EXPECT_EQ (parked.values[i], 1.0f);
        else
            EXPECT_EQ (parked.values[i], list[i]->getDefaultValue());
    }
    EXPECT_EQ (parked.preset, "");
}

// Values read from a block, live and parked, are saved so that they read back the same, to the last bit,
// across each parameter's range (the skewed ranges' conversions are not exact inverses in float).
TEST (StateBlock, ValuesSurviveSaveAndRestoreExactly)
{
    KestrelProcessor p, copy;
    const auto list = covered (p);
    constexpr int kSteps = 400;
    for (int step = 0; step <= kSteps + 1; ++step)
    {
        juce::String params;
        for (auto* q : list)
        {
            const auto& range = q->getNormalisableRange();
            // Evenly across the range, then the value of a user's typed high cut.
            const float plainValue = step <= kSteps ? range.start + (range.end - range.start) * static_cast<float> (step) / kSteps
                                                    : juce::jlimit (range.start, range.end, 8001.0f);
            params << "<PARAM id=\"" << q->paramID << "\" value=\"" << juce::String (plainValue, 6) << "\"/>";
        }
        restore (p, doc ("Kestrel", params + "<ABOTHER>" + params + "</ABOTHER>"));
        restore (copy, save (p));
        const auto parkedBefore = p.compare().parked().values, parkedAfter = copy.compare().parked().values;
        ASSERT_EQ (parkedAfter.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& id = list[i]->paramID;
            EXPECT_EQ (parkedAfter[i], parkedBefore[i]) << "parked " << id << " at step " << step;
            EXPECT_EQ (param (copy, id).getValue(), param (p, id).getValue()) << id << " at step " << step;
            EXPECT_EQ (copy.tree.getRawParameterValue (id)->load(), p.tree.getRawParameterValue (id)->load())
                << id << " at step " << step;
        }
    }
}

TEST (StateBlock, NonFiniteValuesBecomeDefaults)
{
    Loaded loaded (9);
    auto& p = loaded.p;
    restore (p, doc ("Kestrel", "<PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"width\" value=\"inf\"/>"
                                "<PARAM id=\"lowcut\" value=\"-inf\"/><PARAM id=\"duck\" value=\"1e999\"/>"
                                "<PARAM id=\"future\" value=\"nan\"/><OTHER id=\"balance\" value=\"nan\"/>"
                                "<ABOTHER><PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"width\" value=\"-inf\"/></ABOTHER>"));
    const auto parked = p.compare().parked();
    const auto list = covered (p);
    // The parameter state reads a value from any child that names a parameter, PARAM or not.
    for (const char* id : { "mix", "width", "lowcut", "duck", "balance" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (param (p, id).getValue(), param (p, id).getDefaultValue());
    }
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (parked.values[i], list[i]->getDefaultValue()) << list[i]->paramID;

    // The default went into the tree in place of the bad text; an unknown id keeps what it had.
    const auto resaved = unwrap (save (p));
    EXPECT_EQ (resaved->getChildByAttribute ("id", "width")->getStringAttribute ("value"), "1.0");
    EXPECT_EQ (resaved->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"),
               static_cast<double> (param (p, "mix").convertFrom0to1 (param (p, "mix").getDefaultValue())));
    EXPECT_EQ (resaved->getChildByAttribute ("id", "future")->getStringAttribute ("value"), "nan");
}

TEST (StateBlock, UnknownAndRepeatedEntries)
{
    Loaded loaded (10);
    auto& p = loaded.p;
    restore (p, doc ("Kestrel", "<PARAM id=\"future\" value=\"7\"/><Extra id=\"x\"/>"
                                "<PARAM id=\"mix\" value=\"0.2\"/><PARAM id=\"mix\" value=\"0.4\"/>"
                                "<PARAM id=\"duck\" value=\"0.3\" value=\"0.9\"/>"
                                "<ABOTHER><PARAM id=\"future\" value=\"1\"/>"
                                "<PARAM id=\"width\" value=\"0.5\"/><PARAM id=\"width\" value=\"1.5\"/></ABOTHER>"));
    // In the live part the parameter state follows its children in order; in ABOTHER the first wins. Of
    // an attribute given twice the first counts, and it is the one saved again.
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.4f);
    EXPECT_FLOAT_EQ (plain (p, "duck"), 0.3f);
    const auto parked = p.compare().parked();
    EXPECT_FLOAT_EQ (param (p, "width").convertFrom0to1 (parked.values[coveredIndex (p, "width")]), 0.5f);

    // Foreign children stay in the tree and are written back.
    const auto resaved = unwrap (save (p));
    ASSERT_NE (resaved->getChildByAttribute ("id", "future"), nullptr);
    EXPECT_EQ (resaved->getChildByAttribute ("id", "future")->getStringAttribute ("value"), "7");
    EXPECT_FLOAT_EQ (static_cast<float> (resaved->getChildByAttribute ("id", "duck")->getDoubleAttribute ("value")), 0.3f);
    EXPECT_NE (resaved->getChildByName ("Extra"), nullptr);
    EXPECT_EQ (resaved->getNumChildElements() - 1, kParamCount + 3);
}

TEST (StateBlock, SlotAttributeReadsOnlyOneAsB)
{
    const std::pair<const char*, int> cases[] = {
        { "slot=\"1\"", 1 }, { "slot=\"0\"", 0 }, { "slot=\"2\"", 0 }, { "slot=\"-1\"", 0 },
        { "slot=\"B\"", 0 }, { "slot=\"\"", 0 }, { "", 0 },
    };
    for (const auto& [attribute, expected] : cases)
    {
        SCOPED_TRACE (attribute);
        Loaded loaded (12);   // slot B live before
        restore (loaded.p, doc ("Kestrel", juce::String ("<ABOTHER ") + attribute + "/>"));
        EXPECT_EQ (loaded.p.compare().liveSlot(), expected);
    }
}

// Host threads save while the message thread renames presets and the project reloads: no deadlock, and
// every block is whole.
TEST (StateBlock, SavesOnAnotherThreadStayWhole)
{
    Loaded loaded (13);
    auto& p = loaded.p;
    p.properties().set ("preset", "name start");
    const auto initial = save (p);
    std::atomic<bool> stop { false };
    std::atomic<int> broken { 0 }, saves { 0 };

    std::thread host ([&] {
        while (! stop.load())
        {
            const auto xml = unwrap (save (p));
            const bool whole = xml != nullptr && xml->getNumChildElements() == kParamCount + 1
                               && xml->getChildElement (kParamCount)->hasTagName ("ABOTHER")
                               && xml->getStringAttribute ("preset").startsWith ("name ");
            broken += whole ? 0 : 1;
            ++saves;
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        p.properties().set ("preset", "name " + juce::String (i));
        if (i % 10 == 0)
        {
            restore (p, initial);
            p.properties().set ("preset", "name restored");
        }
    }
    while (saves.load() < 50)
        std::this_thread::yield();
    stop = true;
    host.join();
    EXPECT_EQ (broken.load(), 0);
}
} // namespace
