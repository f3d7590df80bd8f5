/*
 * Keeps the built-in presets as one constant table and turns a row's text into parameter values on
 * request. An index goes through row, which checks its range, and parseFactory then hands the text
 * to parseTokens, which builds the map. The remaining functions work from a name: one searches the
 * table for it, the other reduces it to a slug. They share no state but the constant table, so
 * they can be called in any order. Ids and values pass through as written, with no check against
 * real parameters or their ranges.
 */
#include "FactoryPresets.h"

namespace k_presets
{
// Index 0 must stay "Default": a fresh instance, which has no preset name yet, reports that row.
constexpr std::array<FactoryPreset, kCount> kPresets { {
    { "", "Default", "" },
    { "Vocals", "Vocal Classic", "time=8 hf=2 predelay=2 lowcut=150 mix=0.55" },
    { "Vocals", "Vocal Ducked Long", "time=12 hf=2 predelay=3 duck=0.5 lowcut=200 width=1.2 mix=0.6" },
    { "Vocals", "Vocal Short Thick", "time=3 lf=2 hf=3 predelay=1 lowcut=120 mix=0.5" },
    { "Vocals", "Vocal Dark Ballad", "time=14 hf=1 predelay=3 duck=0.35 lowcut=180 highcut=8000 mix=0.6" },
    { "Vocals", "Vocal Slap Room", "time=1 hf=3 predelay=0 lowcut=250 mix=0.5" },
    { "Vocals", "Backing Vocals Wide", "time=9 hf=2 predelay=2 lowcut=200 width=1.5 mix=0.6" },
    { "Vocals", "Vocal Double", "program=3 chorus=1 predelay=1 lowcut=150 mix=0.7" },
    { "Drums", "Snare Bright", "time=5 lf=0 hf=3 predelay=1 lowcut=250 mix=0.55" },
    { "Drums", "Snare Big", "time=7 hf=3 predelay=0 lowcut=200 mix=0.6" },
    { "Drums", "Drum Room Short", "time=2 lf=0 hf=2 predelay=0 lowcut=150 width=1.1 mix=0.5" },
    { "Drums", "Toms Long", "time=10 hf=1 predelay=1 lowcut=80 mix=0.55" },
    { "Drums", "Drum Bus Ambience", "time=4 lf=0 hf=2 predelay=0 lowcut=300 highcut=9000 mix=0.45" },
    { "Drums", "Percussion Air", "time=6 lf=0 hf=3 predelay=2 lowcut=400 width=1.3 mix=0.55" },
    { "Instruments", "Acoustic Guitar", "time=6 hf=2 predelay=1 lowcut=150 mix=0.5" },
    { "Instruments", "Electric Guitar Space", "time=9 hf=2 predelay=2 duck=0.4 lowcut=200 mix=0.6" },
    { "Instruments", "Piano Hall", "time=11 hf=2 predelay=2 lowcut=100 mix=0.55" },
    { "Instruments", "Strings Lush", "time=13 lf=2 hf=2 predelay=2 lowcut=120 width=1.2 mix=0.6" },
    { "Instruments", "Synth Lead Ducked",
      "time=10 hf=2 predelay=0 duck=0.6 presync=1 prenote=3 lowcut=250 mix=0.65" },
    { "Instruments", "Keys Warm", "time=7 lf=2 hf=1 predelay=1 highcut=7000 mix=0.5" },
    { "Instruments", "Bass Short", "time=1 lf=0 hf=2 predelay=0 lowcut=300 mix=0.4" },
    { "Spaces", "Big Hall 4.5", "time=15 hf=2 predelay=3 lowcut=80 mix=0.6" },
    { "Spaces", "Dark Cathedral", "time=15 lf=3 hf=0 predelay=3 preplus=60 highcut=6000 mix=0.65" },
    { "Spaces", "Bright Long Tail", "time=14 lf=0 hf=3 predelay=2 lowcut=200 mix=0.6" },
    { "Spaces", "Space Pad", "program=5 predelay=2 lowcut=150 width=1.3 mix=0.65" },
    { "Spaces", "Space Drone Dark", "program=5 predelay=3 lowcut=100 highcut=4000 mix=0.7" },
    { "Spaces", "Vintage Hiss Hall", "time=11 hf=1 predelay=2 noise=1 mix=0.6" },
    { "Effects", "Stereo Delay", "program=1 ldelay=47 rdelay=63 predelay=0 lowcut=200 highcut=6000 mix=0.6" },
    { "Effects", "Slapback", "program=1 ldelay=22 rdelay=24 predelay=0 lowcut=150 mix=0.55" },
    { "Effects", "Echo Repeats", "program=4 echo=40 hf=2 predelay=0 lowcut=200 mix=0.6" },
    { "Effects", "Echo Long Feedback", "program=4 echo=63 hf=3 predelay=0 highcut=5000 mix=0.6" },
    { "Effects", "Phase Soft", "program=2 phase=9 predelay=0 mix=0.8" },
    { "Effects", "Chorus Wide", "program=3 chorus=3 predelay=0 mix=0.7" },
    { "Effects", "Chorus Subtle", "program=3 chorus=0 predelay=0 mix=0.55" },
    { "Dual", "Chorus Hall",
      "time=12 hf=2 predelay=2 dual=1 routing=0 balance=0.4 program2=3 chorus2=1 predelay2=0 lowcut=120 mix=0.55" },
    { "Dual", "Echo Into Plate",
      "program=4 echo=40 hf=1 predelay=0 dual=1 routing=1 balance=0.55 program2=0 time2=8 hf2=2 predelay2=0 "
      "lowcut=200 mix=0.5" },
    { "Dual", "Vocal Throw",
      "program=4 echo=50 hf=2 predelay=0 dual=1 routing=1 balance=0.5 program2=0 time2=11 predelay2=2 duck=0.5 "
      "lowcut=250 mix=0.45" },
    { "Dual", "Slap Room",
      "program=1 ldelay=20 rdelay=26 predelay=0 dual=1 routing=0 balance=0.5 program2=0 time2=3 hf2=2 "
      "predelay2=1 lowcut=150 mix=0.5" },
    { "Dual", "Drum Room + Slap",
      "time=2 predelay=0 dual=1 routing=0 balance=0.4 program2=1 ldelay2=14 rdelay2=17 predelay2=0 lowcut=180 "
      "mix=0.4" },
    { "Dual", "Double Echo",
      "program=4 echo=24 hf=1 predelay=0 dual=1 routing=0 balance=0.5 program2=4 echo2=37 hf2=1 predelay2=0 "
      "lowcut=200 highcut=7000 mix=0.5" },
    { "Dual", "Phased Space",
      "program=2 phase=9 predelay=0 dual=1 routing=1 balance=0.7 program2=5 predelay2=2 lowcut=150 mix=0.6" },
    { "Dual", "Chorus Into Space",
      "program=3 chorus=2 predelay=0 dual=1 routing=1 balance=0.75 program2=5 predelay2=1 lowcut=120 width=1.2 "
      "mix=0.6" },
    { "Dual", "Ambient Wash",
      "time=14 lf=2 hf=2 predelay=3 dual=1 routing=1 balance=0.6 program2=3 chorus2=3 predelay2=0 lowcut=100 "
      "width=1.4 mix=0.65" },
} };

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it. With kCount at 43, indices 0 to 42 are rows; -1 turns into the largest
// unsigned value and gives nullptr, as 43 does.
const FactoryPreset* row (int index)
{
    // Negative indices wrap to large unsigned ones and fall outside with the rest.
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (kCount))
        return nullptr;
    return &kPresets[static_cast<size_t> (index)];
}

// Works in one pass: letters and digits are copied, and a run of other characters becomes a single
// dash between them. "Drum Room + Slap" gives "drum-room-slap" and "Big Hall 4.5" gives
// "big-hall-4-5". Different names can share a slug, since "A+B" and "A B" both give "a-b".
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    // Remembers that a separator was passed without writing it yet. Waiting for the next kept
    // character merges " + " into one dash and leaves no dash at the end of the slug.
    bool dash = false;
    for (const auto c : name.toLowerCase())
    {
        // Only ASCII letters and digits are kept, so an accented letter acts as a separator, and a
        // name with no kept character at all gives an empty slug.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            // The test for an empty slug stops a name that begins with a separator from getting a
            // leading dash.
            if (dash && slug.isNotEmpty())
                slug << '-';
            slug << juce::String::charToString (c);
            dash = false;
        }
        else
            dash = true;
    }
    return slug;
}

// The comparison is exact, including case: "Default" gives 0 and "default" gives -1. If two rows
// shared a name, the later one could not be reached from here. The -1 may go straight to row or
// parseFactory, which both treat it as no row.
int indexOf (const juce::String& name)
{
    for (int i = 0; i < kCount; ++i)
        if (name == kPresets[static_cast<size_t> (i)].name)
            return i;
    return -1;
}

ValueMap parseTokens (const juce::String& text)
{
    ValueMap values;
    // Two spaces in a row produce an empty token here, which the test on eq below drops.
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
    {
        const int eq = token.indexOfChar ('=');
        // A token without "=" gives -1 and one that starts with it gives 0; neither has an id to
        // store under.
        if (eq <= 0)
            continue;
        // The split is at the first "=", so the value of "a=b=3" is the text "b=3", which reads as
        // 0. Plain assignment is what lets a repeated key keep its last value.
        values[token.substring (0, eq)] = static_cast<float> (token.substring (eq + 1).getDoubleValue());
    }
    return values;
}

// Row 1 gives time 8, hf 2, predelay 2, lowcut 150 and mix 0.55. Parameters the text does not name
// are absent from the map, so the caller has to bring their defaults.
ValueMap parseFactory (int index)
{
    const auto* preset = row (index);
    return preset == nullptr ? ValueMap {} : parseTokens (preset->text);
}
} // namespace k_presets
