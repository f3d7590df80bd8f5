// Writes the LV2 bundle's description from the plug-in itself: manifest.ttl, Tarn480.ttl (the plug-in
// with a control port for every parameter, and its window) and presets.ttl (the factory presets as the
// port values hosts apply, in the factory order and in their categories).
//
//   lv2-description BUNDLE BINARY VERSION
//
// BINARY is the library's file name inside the bundle; VERSION the project's (major.minor.patch).
#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "lv2/Lv2Ports.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>

namespace
{
// The root of the plug-in's own URIs here: the port groups, the banks and the presets are all
// formed by appending to it.
const juce::String kUri = JucePlugin_LV2URI;

// Ends the run from any depth: main catches the exception, prints its text and returns 1.
[[noreturn]] void fail (const juce::String& what)
{
    throw std::runtime_error (what.toStdString());
}

juce::String quoted (const juce::String& text)
{
    // Backslashes go first. Were quotes escaped before them, the backslash added for a quote would
    // itself be doubled, and the quote would end the string early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

// Text that Turtle reads as a decimal or a double, never as an integer, so a point or an exponent
// has to be present: 80 becomes 80.0 and 0.5 stays 0.5.
juce::String number (double v)
{
    // The limit keeps the cast to an integer well within range; larger whole values take the path
    // below, where 1e9 prints as 1e+09.
    if (v == std::floor (v) && std::abs (v) < 1e9)
        return juce::String (static_cast<juce::int64> (v)) + ".0";
    char text[64];
    std::snprintf (text, sizeof (text), "%.9g", v);
    juce::String s (text);
    // Nine digits can round a fraction away: 123456789.25 prints as 123456789 and still needs its
    // ".0".
    return s.containsAnyOf (".eE") ? s : s + ".0";
}

// The shortest text of a plain value that the parameter takes as that very value: a preset's 80 Hz is
// written 80.0, not as the nearest value the parameter holds (79.9999924), which a host would show.
juce::String numberFor (const juce::RangedAudioParameter& p, float plain)
{
    // What the parameter ends up holding after a trip through its 0 to 1 form. Two texts count as
    // equal when this result is the same, not when the numbers they spell are.
    const auto held = [&p] (float v) { return p.convertFrom0to1 (p.convertTo0to1 (v)); };
    // Tries one significant digit, then two, and so on. For 0.35, one digit reads back as a
    // different number and two give 0.35. Nine digits are enough to identify any finite float, so
    // the search ends there at the latest.
    for (int digits = 1; digits <= 9; ++digits)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*g", digits, static_cast<double> (plain));
        const auto read = std::strtof (text, nullptr);
        if (held (read) == held (plain))
        {
            const juce::String s (text);
            // Text with an exponent stays as it is: a plain 80 matches at one digit, which %g
            // prints as 8e+01. A bare 5 becomes 5.0.
            return s.containsAnyOf (".eE") ? s : s + ".0";
        }
    }
    return number (static_cast<double> (plain));
}

// Opens each of the three files, whether or not a file uses every name in it. Turtle needs a
// prefix declared before its first use, so a term from a new vocabulary needs its line here first.
const char* kPrefixes = "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
                        "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                        "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                        "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                        "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                        "@prefix patch:  <http://lv2plug.in/ns/ext/patch#> .\n"
                        "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                        "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                        "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
                        "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                        "@prefix time:   <http://lv2plug.in/ns/ext/time#> .\n"
                        "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                        "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                        "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The unit a host shows beside a continuous parameter's value, as its own text shows it.
juce::String unitOf (const juce::String& id)
{
    if (id == "lowcut" || id == "highcut")
        return "units:hz";
    if (id == "preplus")
        return "units:ms";
    if (id == "duck" || id == "width" || id == "mix" || id == "balance")
        return "units:coef";
    // Empty for every other parameter, on which controlPort leaves the unit line out.
    return {};
}

// One parameter as a bracketed port entry, without a separator after it; the caller adds that. The
// index serves as the position in the processor's list, the position in params::kIds and the LV2
// port number at once.
juce::String controlPort (KestrelProcessor& processor, int index)
{
    // Stops the run when the processor's order and params::kIds differ, since a port would
    // otherwise carry the symbol of one parameter and the range of another.
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    if (p == nullptr || p->paramID != params::kIds[static_cast<size_t> (index)])
        fail ("parameter " + juce::String (index) + " is not " + params::kIds[static_cast<size_t> (index)]);
    const auto port = static_cast<uint32_t> (index);
    const auto& range = p->getNormalisableRange();
    const bool isBool = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
    // A bool counts as stepped too, so the code below that treats the two differently has to ask
    // for isBool first.
    const bool isStepped = isBool || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr
                           || dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
    // getDefaultValue() is in the 0 to 1 form, while the port speaks plain values.
    const float plainDefault = p->convertFrom0to1 (p->getDefaultValue());

    juce::String s;
    s << "\t[\n\t\ta lv2:InputPort, lv2:ControlPort ;\n"
      << "\t\tlv2:index " << index << " ;\n"
      << "\t\tlv2:symbol " << quoted (lv2ports::symbolOf (port)) << " ;\n";
    // lv2:enabled is 1 while the plug-in works, the reverse of a bypass. Name, default and range
    // are therefore written out here and not taken from the parameter.
    if (index == params::bypass)
    {
        s << "\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
          << "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
          // Two named steps rather than a switch: GStreamer's element starts every switch off, which
          // for this one would start the plug-in bypassed.
          << "\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n"
          << "\t\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] , [ rdfs:label \"On\" ; rdf:value 1.0 ] ;\n";
    }
    else
    {
        s << "\t\tlv2:name " << quoted (p->getName (64)) << " ;\n";
        // Steps are rounded to whole numbers, so that the default and both ends fall exactly on
        // the scale points written below. A continuous default goes through numberFor to get its
        // short text.
        if (isStepped)
            s << "\t\tlv2:default " << number (std::round (plainDefault)) << " ;\n\t\tlv2:minimum " << number (std::round (range.start))
              << " ;\n\t\tlv2:maximum " << number (std::round (range.end)) << " ;\n";
        else
            s << "\t\tlv2:default " << numberFor (*p, plainDefault) << " ;\n\t\tlv2:minimum " << number (range.start)
              << " ;\n\t\tlv2:maximum " << number (range.end) << " ;\n";
        if (isBool)
            s << "\t\tlv2:portProperty lv2:toggled, lv2:integer ;\n";
        else if (isStepped)
        {
            // Every step with the label the window shows for it.
            s << "\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n\t\tlv2:scalePoint";
            // Both ends are included: a choice of three entries has the range 0 to 2 and gets the
            // points 0.0, 1.0 and 2.0.
            const int first = juce::roundToInt (range.start), last = juce::roundToInt (range.end);
            for (int v = first; v <= last; ++v)
                s << (v == first ? " " : " ,\n\t\t\t") << "[ rdfs:label " << quoted (p->getText (p->convertTo0to1 (static_cast<float> (v)), 64))
                  << " ; rdf:value " << number (v) << " ]";
            s << " ;\n";
        }
        else
        {
            // Only continuous parameters get here; a stepped one shows its labels instead of a
            // unit.
            if (const auto unit = unitOf (p->paramID); unit.isNotEmpty())
                s << "\t\tunits:unit " << unit << " ;\n";
            // The cuts' knobs travel logarithmically.
            if (p->paramID == "lowcut" || p->paramID == "highcut")
                s << "\t\tlv2:portProperty pprops:logarithmic ;\n";
        }
    }
    // No port group: GStreamer's element takes every port in a group for an audio channel.
    return s + "\t]";
}

// The ports that are no parameters: latency, freewheel, audio, the two atom ports and the meters.
// The numbers come from lv2ports and not from a count made here. The text begins and ends with a
// bracket, so that it can follow the control ports in one list.
juce::String otherPorts()
{
    using namespace lv2ports;
    // Also writes the atom buffers' size below, as a plain integer without the ".0" that number()
    // would add.
    const auto index = [] (uint32_t port) { return juce::String (static_cast<int> (port)); };
    juce::String s;
    s << "\t[\n\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\tlv2:index " << index (kLatency) << " ;\n\t\tlv2:symbol \"latency\" ;\n"
      << "\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 192000.0 ;\n"
      << "\t\tunits:unit units:frame ;\n\t\tlv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI\n\t] , [\n"
      << "\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\tlv2:index " << index (kFreewheel) << " ;\n\t\tlv2:symbol \"freewheel\" ;\n"
      << "\t\tlv2:name \"Freewheel\" ;\n\t\tlv2:designation lv2:freeWheeling ;\n\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n"
      << "\t\tlv2:maximum 1.0 ;\n\t\tlv2:portProperty lv2:toggled, pprops:notOnGUI\n\t]";
    // Left and right of each direction share a group, whose URI the loop below picks from the
    // port's kind. pluginDescription declares the two groups under the same URIs.
    const struct { uint32_t index; const char* kind; const char* symbol; const char* name; const char* designation; } audio[] = {
        { kAudioInLeft, "lv2:InputPort", "audio_in_1", "Input Left", "pg:left" },
        { kAudioInRight, "lv2:InputPort", "audio_in_2", "Input Right", "pg:right" },
        { kAudioOutLeft, "lv2:OutputPort", "audio_out_1", "Output Left", "pg:left" },
        { kAudioOutRight, "lv2:OutputPort", "audio_out_2", "Output Right", "pg:right" },
    };
    for (const auto& a : audio)
        s << " , [\n\t\ta " << a.kind << ", lv2:AudioPort ;\n\t\tlv2:index " << index (a.index) << " ;\n\t\tlv2:symbol " << quoted (a.symbol)
          << " ;\n\t\tlv2:name " << quoted (a.name) << " ;\n\t\tpg:group <" << kUri
          << (juce::String (a.kind) == "lv2:InputPort" ? "#audio_in" : "#audio_out") << "> ;\n\t\tlv2:designation " << a.designation << "\n\t]";
    // Both atom ports are optional, so a host may leave them unconnected. The minimum size asks a
    // host that does connect them for buffers of at least kAtomBufferBytes.
    s << " , [\n\t\ta lv2:InputPort, atom:AtomPort ;\n\t\tlv2:index " << index (kControl) << " ;\n\t\tlv2:symbol \"control\" ;\n"
      << "\t\tlv2:name \"Control\" ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports time:Position, patch:Message ;\n"
      << "\t\tlv2:designation lv2:control ;\n\t\trsz:minimumSize " << index (kAtomBufferBytes) << " ;\n"
      << "\t\tlv2:portProperty lv2:connectionOptional\n\t] , [\n"
      << "\t\ta lv2:OutputPort, atom:AtomPort ;\n\t\tlv2:index " << index (kNotify) << " ;\n\t\tlv2:symbol \"notify\" ;\n"
      << "\t\tlv2:name \"Notify\" ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message ;\n"
      << "\t\trsz:minimumSize " << index (kAtomBufferBytes) << " ;\n\t\tlv2:portProperty lv2:connectionOptional\n\t]";
    // These symbols, and "notify" above, appear again in the window's port notifications in
    // pluginDescription. A symbol changed in one place only would leave the window's entry naming
    // a port that does not exist.
    const struct { uint32_t index; const char* symbol; const char* name; const char* maximum; bool whole; } meters[] = {
        { kMeterInput, "meter_in", "Input level", "4.0", false },
        { kMeterOutput, "meter_out", "Output peak", "4.0", false },
        { kClips, "clips", "Clipped samples", "1000000000.0", true },
    };
    for (const auto& m : meters)
        s << " , [\n\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\tlv2:index " << index (m.index) << " ;\n\t\tlv2:symbol " << quoted (m.symbol)
          << " ;\n\t\tlv2:name " << quoted (m.name) << " ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum " << m.maximum << " ;\n"
          << "\t\tlv2:portProperty " << (m.whole ? "lv2:integer, " : "") << "pprops:notOnGUI\n\t]";
    return s;
}

// Puts Tarn480.ttl together: the port groups, the state's properties, the plug-in with its ports,
// then the window. The version must have its three parts already, which main checks.
juce::String pluginDescription (KestrelProcessor& processor, const juce::String& binary, const juce::StringArray& version)
{
    juce::String s = kPrefixes;
    // The audio ports in otherPorts refer to these two groups, and so do mainInput and mainOutput
    // below.
    s << "<" << kUri << "#audio_in>\n\ta pg:StereoGroup, pg:InputGroup ;\n\tlv2:symbol \"audio_in\" ;\n\trdfs:label \"Input\" .\n\n"
      << "<" << kUri << "#audio_out>\n\ta pg:StereoGroup, pg:OutputGroup ;\n\tlv2:symbol \"audio_out\" ;\n\trdfs:label \"Output\" .\n\n";

    // The properties of the plug-in's state.
    s << "<" << lv2ports::kStateKey << ">\n\ta rdf:Property ;\n\trdfs:label \"State block\" ;\n\trdfs:range atom:Chunk .\n\n"
      << "<" << lv2ports::kPresetKey << ">\n\ta rdf:Property ;\n\trdfs:label \"Preset name\" ;\n\trdfs:range atom:String .\n\n";

    // One long Turtle statement: each line ends in a semicolon, and the full stop comes only after
    // the last port. For version 1.4.2 the revision is "1.4.2", the minor version 4 and the micro
    // version 2.
    s << "<" << kUri << ">\n\ta lv2:Plugin, lv2:ReverbPlugin, doap:Project ;\n"
      << "\tdoap:name \"Tarn 480\" ;\n"
      << "\tdoap:shortdesc \"Vintage digital reverb and effects\" ;\n"
      << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "\tdoap:maintainer [ foaf:name \"ORBIS AUDIO\" ] ;\n"
      << "\tdoap:release [ doap:revision " << quoted (version.joinIntoString (".")) << " ] ;\n"
      << "\tlv2:minorVersion " << version[1] << " ;\n\tlv2:microVersion " << version[2] << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength ;\n"
      << "\topts:supportedOption bufsz:nominalBlockLength, bufsz:maxBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui <" << lv2ports::kUiUri << "> ;\n"
      << "\tpg:mainInput <" << kUri << "#audio_in> ;\n\tpg:mainOutput <" << kUri << "#audio_out> ;\n"
      << "\tlv2:port\n";
    // Each control port is followed by a comma, the last one too, which is valid only because
    // otherPorts() continues the list.
    for (int i = 0; i < params::kCount; ++i)
        s << controlPort (processor, i) << " ,\n";
    s << otherPorts() << " .\n\n";

    // The window: in the same library, reached through the ports alone.
    s << "<" << lv2ports::kUiUri << ">\n\ta ui:X11UI ;\n\tui:binary <" << binary << "> ;\n"
      << "\tlv2:requiredFeature ui:idleInterface, ui:parent, urid:map ;\n"
      // The window's size is the panel's, which its size menu and resize corner choose: a host that lets the
      // player drag its window's edge would leave the panel a size it does not take.
      << "\tlv2:optionalFeature ui:resize, ui:touch, ui:noUserResize, opts:options ;\n"
      << "\topts:supportedOption ui:scaleFactor ;\n"
      << "\tlv2:extensionData ui:idleInterface, ui:resize ;\n"
      << "\tui:portNotification [ ui:plugin <" << kUri << "> ; lv2:symbol \"notify\" ; ui:notifyType atom:Object ] ,\n"
      << "\t\t[ ui:plugin <" << kUri << "> ; lv2:symbol \"meter_in\" ; ui:protocol ui:floatProtocol ] ,\n"
      << "\t\t[ ui:plugin <" << kUri << "> ; lv2:symbol \"meter_out\" ; ui:protocol ui:floatProtocol ] ,\n"
      << "\t\t[ ui:plugin <" << kUri << "> ; lv2:symbol \"clips\" ; ui:protocol ui:floatProtocol ] .\n";
    return s;
}

// A factory preset as the two files need it. An empty category means that it belongs to no bank.
struct Preset
{
    juce::String uri, name, category;
    std::vector<float> values;   // plain, by parameter index
};

// Each preset chosen on an instance of its own, as its preset box would choose it.
std::vector<Preset> collectPresets()
{
    std::vector<Preset> presets;
    std::set<juce::String> uris;
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        KestrelProcessor processor;
        processor.presets().applyFactory (i);
        const auto& row = k_presets::kPresets[static_cast<size_t> (i)];
        Preset p;
        p.name = row.name;
        p.category = row.category;
        // Choosing a preset returns nothing that is looked at here, so the name the processor now
        // reports shows whether the choice took effect.
        if (processor.presets().presetName() != p.name)
            fail ("choosing \"" + p.name + "\" left the preset \"" + processor.presets().presetName() + "\"");
        // Numbered in the factory order: hosts that sort presets by URI keep it.
        p.uri = kUri + "/presets/" + juce::String (i).paddedLeft ('0', 2) + "-" + k_presets::slugOf (p.name);
        // The number already keeps equal slugs apart, as in 03-hall and 07-hall. An empty slug is
        // tested by itself, because "03-" would pass as unique.
        if (k_presets::slugOf (p.name).isEmpty() || ! uris.insert (p.uri).second)
            fail ("\"" + p.name + "\" gives no URI of its own");
        // getValue() is in the 0 to 1 form and is stored as the plain value. A parameter of
        // another type would be passed over and shift all later values by one place, which the
        // count below catches.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                p.values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
        if (p.values.size() != static_cast<size_t> (params::kCount))
            fail ("the processor has " + juce::String (p.values.size()) + " parameters");
        presets.push_back (std::move (p));
    }
    return presets;
}

// Used by both the manifest, which declares the banks, and presets.ttl, which refers to them, so
// the two spell a bank alike.
juce::String bankUri (const juce::String& category)
{
    return kUri + "#bank-" + k_presets::slugOf (category);
}

// Writes each preset as a list of port symbols and values. The processor passed in supplies only
// the parameters' types and ranges; the values are those that collectPresets read.
juce::String presetsDescription (const std::vector<Preset>& presets, KestrelProcessor& processor)
{
    juce::String s = kPrefixes;
    for (const auto& p : presets)
    {
        s << "<" << p.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label " << quoted (p.name) << " ;\n";
        if (p.category.isNotEmpty())
            s << "\tpset:bank <" << bankUri (p.category) << "> ;\n";
        s << "\tlv2:port";
        // A flag and not a test for index 0, because the bypass is left out and the comma must be
        // right wherever it stands in the order.
        bool first = true;
        for (int i = 0; i < params::kCount; ++i)
        {
            // A preset leaves the host's bypass as it is.
            if (i == params::bypass)
                continue;
            // The cast is expected to succeed: main writes Tarn480.ttl first, and controlPort ends
            // the run there if a parameter has another type.
            const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
            // Everything but a float parameter counts as whole, which covers the switches, choices
            // and integers. Their values are rounded, so that they match the scale points of the
            // port.
            const bool whole = parameter != nullptr && dynamic_cast<const juce::AudioParameterFloat*> (parameter) == nullptr;
            const auto value = p.values[static_cast<size_t> (i)];
            // The symbol comes from the same function as in controlPort, as a host finds the port
            // by this text alone.
            s << (first ? " " : " ,\n\t\t") << "[ lv2:symbol " << quoted (lv2ports::symbolOf (static_cast<uint32_t> (i)))
              << " ; pset:value " << (whole ? number (std::round (value)) : numberFor (*parameter, value)) << " ]";
            first = false;
        }
        // Besides the port values the preset carries its name as state, under the key that
        // pluginDescription declares as a property.
        s << " ;\n\tstate:state [ <" << lv2ports::kPresetKey << "> " << quoted (p.name) << " ] .\n\n";
    }
    return s;
}

// The file a host reads first to learn what the bundle holds. It names the plug-in, the window,
// the banks and the presets, and points to the other two files for the rest, so the file names
// here must stay those that main writes.
juce::String manifest (const std::vector<Preset>& presets, const juce::String& binary)
{
    juce::String s = kPrefixes;
    s << "<" << kUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <Tarn480.ttl> .\n\n"
      << "<" << lv2ports::kUiUri << ">\n\ta ui:X11UI ;\n\tui:binary <" << binary << "> ;\n\trdfs:seeAlso <Tarn480.ttl> .\n\n";
    std::set<juce::String> banks;
    for (const auto& p : presets)
        if (p.category.isNotEmpty() && banks.insert (p.category).second)
            s << "<" << bankUri (p.category) << ">\n\ta pset:Bank ;\n\trdfs:label " << quoted (p.category) << " .\n\n";
    // The label is repeated here from presets.ttl, so that a host can list the presets by name
    // before it opens that file.
    for (const auto& p : presets)
        s << "<" << p.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label " << quoted (p.name)
          << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return s;
}

void write (const juce::File& file, const juce::String& text)
{
    // Written as UTF-8 without a byte order mark, with plain "\n" line ends on every platform.
    if (! file.replaceWithText (text, false, false, "\n"))
        fail ("cannot write " + file.getFullPathName());
}
} // namespace

// Returns 2 for a wrong number of arguments, 1 when a step fails and 0 when all three files are
// written.
int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: lv2-description BUNDLE BINARY VERSION\n";
        return 2;
    }
    // Made before the first processor and outside the try block, so it outlives each of them, on a
    // failure too.
    const juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        // A relative path is taken from the working directory, an absolute one as it is.
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        const juce::String binary (argv[2]);
        const auto version = juce::StringArray::fromTokens (argv[3], ".", "");
        // pluginDescription reads the second and third part by position, so a version such as 1.4
        // is refused here.
        if (version.size() != 3)
            fail ("the version " + juce::String (argv[3]) + " is not major.minor.patch");
        if (! bundle.createDirectory())
            fail ("cannot create " + bundle.getFullPathName());
        KestrelProcessor processor;
        // All presets are collected before the first file is written, so one that fails leaves the
        // files of an earlier run as they were.
        const auto presets = collectPresets();
        write (bundle.getChildFile ("manifest.ttl"), manifest (presets, binary));
        write (bundle.getChildFile ("Tarn480.ttl"), pluginDescription (processor, binary, version));
        write (bundle.getChildFile ("presets.ttl"), presetsDescription (presets, processor));
        std::cout << "lv2-description: " << params::kCount << " parameters and " << presets.size() << " presets in "
                  << bundle.getFileName() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "lv2-description: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
