// Every caption and readout fits its box at every size of the size menu: the framework silently drops
// the letters of a text that does not fit, so each text the panel draws is measured against its width.
#include "EditorRig.h"
#include "FactoryPresets.h"
#include "widgets/Font.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Drawn
{
    juce::String text;
    float asked, drawn, width, needed;
};

// The texts a control shows right now, as a player reads them.
juce::StringArray shownTexts (KestrelEditor& e)
{
    juce::StringArray texts { "EXTRAS", "BALANCE", "INPUT", "OUTPUT", "CLIP" };
    const auto& box = e.actions.presetBox;
    texts.add (box.modified ? box.shownName + " *" : box.shownName);
    for (auto* c : e.getChildren())
    {
        if (auto* pill = dynamic_cast<kui::Pill*> (c))
            texts.add (pill->getToggleState() && pill->onCaption.isNotEmpty() ? pill->onCaption : pill->caption);
        if (auto* knob = dynamic_cast<kui::Knob*> (c))
        {
            texts.add (knob->label);
            texts.add (knob->getTextFromValue (knob->getValue()));
        }
    }
    texts.removeEmptyStrings();
    return texts;
}

struct State
{
    const char* what;
    std::function<void (Open&)> set;
};

TEST (EditorText, EveryCaptionAndReadoutFitsAtEverySize)
{
    // The longest factory preset name, as the preset box shows it when modified.
    juce::String longest;
    for (const auto& preset : k_presets::kPresets)
        if (juce::String (preset.name).length() > longest.length())
            longest = preset.name;

    std::vector<State> states;
    for (int program = 0; program < 6; ++program)
        states.push_back ({ "program", [program] (Open& o) { o.setPlain ("program", static_cast<float> (program)); } });
    states.push_back ({ "widest readouts", [] (Open& o) {
                           o.setPlain ("program", 1.0f);
                           o.setPlain ("ldelay", 63.0f);
                           o.setPlain ("rdelay", 63.0f);
                           o.setPlain ("lowcut", 1500.0f);
                           o.setPlain ("highcut", 12000.0f);
                           o.setPlain ("preplus", 123.456789f);
                           o.setPlain ("width", 2.0f);
                           o.setPlain ("duck", 1.0f);
                           o.setPlain ("mix", 1.0f);
                           o.setPlain ("noise", 1.0f);
                           o.setPlain ("outputs", 0.0f);
                       } });
    states.push_back ({ "sync, Dual on the second page", [] (Open& o) {
                           o.setPlain ("presync", 1.0f);
                           o.setPlain ("prenote", 4.0f);
                           o.setPlain ("dual", 1.0f);
                           o.setPlain ("program2", 2.0f);
                           o.setPlain ("phase2", 14.0f);
                           o.editor->pages.machine2Pill.onClick();
                       } });
    states.push_back ({ "longest preset, modified", [longest] (Open& o) {
                           o.processor.presets().applyFactory (k_presets::indexOf (longest));
                           o.setPlain ("width", 0.3f);
                       } });

    std::vector<Drawn> drawn;
    kui::textProbe = [&drawn] (const juce::String& text, const juce::Font& asked, const juce::Font& font, float width) {
        drawn.push_back ({ text, asked.getHeight(), font.getHeight(), width, font.getStringWidthFloat (text) });
    };

    for (const auto& state : states)
        for (const int percent : { 50, 75, 100, 125, 150, 200 })
        {
            SCOPED_TRACE (juce::String (state.what) + " at " + juce::String (percent) + " %");
            Open open;
            auto& e = *open.editor;
            state.set (open);
            e.setSize (percent * 10, percent * 650 / 100);
            e.refresh();

            drawn.clear();
            e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
            juce::StringArray seen;
            for (const auto& d : drawn)
            {
                seen.add (d.text);
                // It fits, and it was not made much smaller than asked to get there.
                EXPECT_LE (d.needed, d.width) << d.text;
                EXPECT_GE (d.drawn, 0.85f * d.asked) << d.text << " drawn at " << d.drawn << " of " << d.asked;
            }
            // Everything the controls show went through the measuring.
            for (const auto& text : shownTexts (e))
                EXPECT_TRUE (seen.contains (text)) << text;
        }
    kui::textProbe = nullptr;
}

// What the size pill and the preset box draw at the sizes a player uses: the size caption no smaller than
// the panel's smallest text from 75 % up, and a name too long for the box cut with an ellipsis rather than
// shrunk below that text.
TEST (EditorText, SizeCaptionAndLongNamesStayReadable)
{
    std::vector<Drawn> drawn;
    kui::textProbe = [&drawn] (const juce::String& text, const juce::Font& asked, const juce::Font& font, float width) {
        drawn.push_back ({ text, asked.getHeight(), font.getHeight(), width, font.getStringWidthFloat (text) });
    };
    const juce::String longName ("An Extremely Long Preset Name For A Big Wet Cathedral Hall");
    for (const int percent : { 75, 100, 125, 150, 200 })
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        const float smallest = kui::kSmallestText * static_cast<float> (percent) / 100.0f;
        Open open;
        auto& e = *open.editor;
        open.processor.presets().setIdentity (longName, {});
        e.setSize (percent * 10, percent * 650 / 100);
        e.refresh();
        drawn.clear();
        e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

        bool sawSize = false, sawName = false;
        for (const auto& d : drawn)
        {
            if (d.text == e.actions.sizePill.caption)
            {
                sawSize = true;
                EXPECT_GE (d.drawn, smallest - 0.01f) << d.text;
            }
            if (d.text.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))))
            {
                sawName = true;
                EXPECT_GE (d.drawn, smallest - 0.01f) << d.text;
                EXPECT_LE (d.needed, d.width + 0.5f) << d.text;
                EXPECT_TRUE (longName.startsWith (d.text.dropLastCharacters (1))) << d.text;
            }
        }
        EXPECT_TRUE (sawSize);
        EXPECT_TRUE (sawName);
    }
    kui::textProbe = nullptr;
}

// Characters the panel's typeface lacks (a preset named in Japanese) are drawn from a typeface that has
// them, not as the empty boxes of a missing glyph; the Latin around them keeps the panel's own typeface.
TEST (EditorText, CharactersTheTypefaceLacksComeFromAFallback)
{
    const juce::String japanese (juce::CharPointer_UTF8 ("\xe5\xa4\x8f\xe3\x81\xae\xe9\x83\xa8\xe5\xb1\x8b"));
    const auto outline = [] (const juce::Font& f, juce::juce_wchar c) {
        juce::Path p;
        f.getTypefacePtr()->getOutlineForGlyph (static_cast<int> (c), p);
        return p.toString();
    };
    for (const bool bold : { true, false })
    {
        const auto panel = kui::font (16.0f, bold, 0.0f);
        // The panel's typeface draws these as its box for a missing character: the fault to mend.
        EXPECT_EQ (outline (panel, japanese[0]), outline (panel, 0x10fffd));

        const auto runs = kui::textRuns (panel, "Big " + japanese + " Hall");
        ASSERT_EQ (runs.size(), 3u);
        EXPECT_EQ (runs[0].text, "Big ");
        EXPECT_EQ (runs[0].font, panel);
        EXPECT_EQ (runs[1].text, japanese + " ");
        EXPECT_EQ (runs[2].text, "Hall");
        EXPECT_EQ (runs[2].font, panel);
        const auto& f = runs[1].font;
        EXPECT_NE (f.getTypefaceName(), panel.getTypefaceName());
        EXPECT_EQ (f.getHeight(), panel.getHeight());
        juce::StringArray shapes;
        for (int i = 0; i < japanese.length(); ++i)
        {
            const auto shape = outline (f, japanese[i]);
            EXPECT_NE (shape, outline (f, 0x10fffd)) << i;
            EXPECT_FALSE (shape.isEmpty()) << i;
            shapes.addIfNotAlreadyThere (shape);
        }
        EXPECT_EQ (shapes.size(), japanese.length());

        EXPECT_EQ (kui::textRuns (panel, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\x9c" "ber"))).size(), 1u);
    }
}
} // namespace
