/*
 * Converts parameter values to the text shown for them, and typed text back to values. The readers
 * that take numbers rely on firstNumber, so units and stray words around a number do no harm, and
 * text without one gives no value. Each pair has to agree on its scale, or a shown text typed back
 * would change the setting. Not all results are limited to a parameter's range: readPercent and
 * readStepMs, for instance, return whatever the number works out to.
 */
#include "ParameterText.h"

#include "machine/LeverTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ptext
{
namespace
{
// Whole numbers are rounded to nearest with ties to even (the default floating-point rounding mode).
juce::String roundedInt (double x)
{
    return juce::String (static_cast<long long> (std::nearbyint (x)));
}

// The first number in a text ("2.8 s", "x 0.5", "-3", "inf"), or nothing when it holds none. A decimal
// comma ("2,2") reads as the point, as players in much of the world type it.
std::optional<double> firstNumber (const juce::String& text)
{
    const auto t = text.trim().toLowerCase().replaceCharacter (',', '.');
    // Infinity counts only when the word is the whole trimmed text. The callers therefore have to
    // cope with an infinite value.
    for (const auto* word : { "-inf", "+inf", "inf" })
        if (t == word || t == juce::String (word) + "inity")
            return t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Looks for the first place where a digit follows an optional sign and an optional point. In
    // "x -.5" the x and the space are passed over, the minus is taken with the point and the
    // digit, and the result is -0.5.
    for (int i = 0; i < t.length(); ++i)
    {
        const bool sign = (t[i] == '-' || t[i] == '+') && i + 1 < t.length();
        const int start = sign ? i + 1 : i;
        const bool dot = t[start] == '.' && start + 1 < t.length();
        const int digit = dot ? start + 1 : start;
        if (digit < t.length() && juce::CharacterFunctions::isDigit (t[digit]))
        {
            // Reads from the sign, not from the digit, so that the sign and a leading point belong
            // to the number.
            const auto rest = t.substring (i);
            auto p = rest.getCharPointer();
            const double value = juce::CharacterFunctions::readDoubleValue (p);
            // Digits too large for a double give no value instead of infinity.
            if (std::isfinite (value))
                return value;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool saysOff (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("off");
}

// Hz, or kHz when the unit starts with a k ("1.5k", "1.50 kHz").
std::optional<float> readHz (const juce::String& text)
{
    const auto value = firstNumber (text);
    if (! value)
        return std::nullopt;
    const auto t = text.trim().toLowerCase();
    // Only the end of the text decides the unit: "1.5k" and "1.5 kHz" both give 1500, "1.5" gives
    // 1.5.
    const bool kilo = t.endsWith ("k") || t.endsWith ("khz");
    return static_cast<float> (*value * (kilo ? 1000.0 : 1.0));
}

juce::String fixed (double x, int places)
{
    char text[64];
    // snprintf takes its decimal sign from the C locale; firstNumber accepts a comma as well as a
    // point, so either form reads back.
    std::snprintf (text, sizeof (text), "%.*f", places, x);
    return text;
}
} // namespace

juce::String stepMsText (int v)
{
    return juce::String (5 * v) + " ms";
}

juce::String phaseText (int v)
{
    // The clamp keeps the table index valid for any v; the table entries divided by 24 are
    // milliseconds.
    const int index = std::clamp (v, 0, 15);
    return fixed (vr::kPhaseSteps[static_cast<size_t> (index)] / 24.0, 1) + " ms";
}

juce::String mixText (float x)
{
    // Shows the gain that the curve gives, not the control's position, which is why readMix has to
    // search the curve backwards.
    return roundedInt (vr::mixCurve (x) * 100.0f) + " %";
}

juce::String percentText (float x)
{
    return roundedInt (x * 100.0f) + " %";
}

juce::String lowCutText (float x)
{
    // The limit lies just above the 20 Hz that readLowCut returns for "off", so a value that was
    // rounded slightly on its way still shows as Off. highCutText does the same just below 20000.
    return x <= 20.002f ? juce::String ("Off") : hzText (x);
}

juce::String highCutText (float x)
{
    return x >= 19998.0f ? juce::String ("Off") : hzText (x);
}

juce::String hzText (float x)
{
    if (x < 1000.0f)
        return roundedInt (x) + " Hz";
    const float k = x / 1000.0f;
    // 1500 shows as "1.50 kHz" and 12500 as "12.5 kHz", three digits each.
    return fixed (k, x < 10000.0f ? 2 : 1) + " kHz";
}

juce::String preTimeText (float x)
{
    if (x < 10.0f)
        return fixed (x, 1) + " ms";
    char text[64];
    // From 10 ms up, %g drops trailing zeros: 120 shows as "120 ms" and 62.5 as "62.5 ms".
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (x));
    return juce::String (text) + " ms";
}

juce::String balanceText (float x)
{
    const auto a = static_cast<int> (std::nearbyint (std::clamp (x, 0.0f, 1.0f) * 100.0f));
    // The first number is derived from the second, so the two add up to 100 whatever the rounding
    // did. A value of 0.4 shows as "60 : 40".
    return juce::String (100 - a) + " : " + juce::String (a);
}

std::optional<float> readStepMs (const juce::String& text)
{
    const auto ms = firstNumber (text);
    // The result is a count of 5 ms steps, not milliseconds: "12 ms" is 2.4 steps and gives 2.
    return ms ? std::optional<float> (static_cast<float> (std::nearbyint (*ms / 5.0))) : std::nullopt;
}

std::optional<float> readPhase (const juce::String& text)
{
    const auto ms = firstNumber (text);
    if (! ms)
        return std::nullopt;
    // The nearest step; equal steps (the first two) give the lower.
    int best = 0;
    for (int i = 1; i < static_cast<int> (vr::kPhaseSteps.size()); ++i)
        if (std::abs (vr::kPhaseSteps[static_cast<size_t> (i)] / 24.0 - *ms)
            < std::abs (vr::kPhaseSteps[static_cast<size_t> (best)] / 24.0 - *ms))
            best = i;
    // The value is the step's index, as phaseText expects it, not the time.
    return static_cast<float> (best);
}

std::optional<float> readMix (const juce::String& text)
{
    const auto percent = firstNumber (text);
    if (! percent)
        return std::nullopt;
    // The wet gain curve rises through its table: find the segment that holds the gain, then the point.
    const double gain = std::clamp (*percent / 100.0, 0.0, 1.0);
    const auto& curve = vr::kMixCurve;
    // The first segment whose upper end reaches the gain holds it. A gain halfway between points 3
    // and 4 gives i = 3 and part = 0.5, so the result is 0.35.
    for (size_t i = 0; i + 1 < curve.size(); ++i)
        if (gain <= curve[i + 1])
        {
            const double part = (gain - curve[i]) / (curve[i + 1] - curve[i]);
            // A gain below the first point makes part negative; the max turns that into position
            // 0.
            return static_cast<float> ((static_cast<double> (i) + std::max (part, 0.0)) / 10.0);
        }
    // Reached when the gain is above the table's last point.
    return 1.0f;
}

std::optional<float> readPercent (const juce::String& text)
{
    const auto percent = firstNumber (text);
    return percent ? std::optional<float> (static_cast<float> (*percent / 100.0)) : std::nullopt;
}

std::optional<float> readLowCut (const juce::String& text)
{
    return saysOff (text) ? std::optional<float> (20.0f) : readHz (text);
}

std::optional<float> readHighCut (const juce::String& text)
{
    return saysOff (text) ? std::optional<float> (20000.0f) : readHz (text);
}

std::optional<float> readPreTime (const juce::String& text)
{
    const auto ms = firstNumber (text);
    return ms ? std::optional<float> (static_cast<float> (*ms)) : std::nullopt;
}

std::optional<float> readBalance (const juce::String& text)
{
    if (text.containsChar (':'))
    {
        const auto first = firstNumber (text.upToFirstOccurrenceOf (":", false, false));
        const auto second = firstNumber (text.fromFirstOccurrenceOf (":", false, false));
        // Refuses infinite, negative and all-zero pairs, which have no meaningful ratio; a sum of
        // 0 would also divide by zero. Only the proportion counts: "1 : 3" gives 0.75, as "25 :
        // 75" does.
        if (! first || ! second || ! std::isfinite (*first + *second) || *first < 0.0 || *second < 0.0
            || *first + *second <= 0.0)
            return std::nullopt;
        return static_cast<float> (*second / (*first + *second));
    }
    // Without a colon the number is the second side's share, so "40" means the same as "60 : 40".
    return readPercent (text);
}

// Returns the index of a choice, not its number. The choice's own text wins, ignoring case;
// failing that, the choice with the nearest number is taken.
std::optional<float> readChoice (const juce::StringArray& choices, const juce::String& text)
{
    const auto typed = text.trim();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].equalsIgnoreCase (typed))
            return static_cast<float> (i);

    // Note values ("1/16T") are no plain numbers: only their own text chooses them.
    const auto number = firstNumber (typed);
    // One choice with a slash is enough to switch number matching off for the whole list.
    if (! number || choices.joinIntoString ("").containsChar ('/'))
        return std::nullopt;
    std::optional<float> best;
    double distance = 0.0;
    // Choices without a number are passed over, and a tie keeps the earlier one. For "10 ms", "20
    // ms" and "40 ms", typing 28 leaves distances 18, 8 and 12, so index 1 is returned.
    for (int i = 0; i < choices.size(); ++i)
        if (const auto own = firstNumber (choices[i]))
            if (! best || std::abs (*own - *number) < distance)
            {
                best = static_cast<float> (i);
                distance = std::abs (*own - *number);
            }
    return best;
}
} // namespace ptext
