/*
 * Draws an impulse response as a picture and hands it to a staged file as PNG bytes. writePlot()
 * calls drawPlot(), which lays out two title lines, the decay panel and the waveform panel by
 * cutting strips off one rectangle, so the order of those cuts is the layout. Each panel works on
 * its own copy of its rectangle and maps seconds and levels to pixels itself. Both reserve the
 * same strips at the left and right, which keeps their plot areas in line.
 */
#include "Plot.h"

#include "AudioFiles.h"
#include "Failure.h"
#include "widgets/Font.h"
#include "widgets/Palette.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace render
{
namespace
{
constexpr float kTopDb = 0.0f;
constexpr float kBottomDb = -80.0f;
constexpr float kMargin = 28.0f;
// Seconds, in ascending order: decaySpan() takes the first one that is long enough.
constexpr std::array<double, 14> kNiceSpans { 0.2, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30 };

const juce::Colour kPanel { 0xff181a1f };
const juce::Colour kGrid { 0xff2c3038 };

// Low bands warm, high bands cool, so the usual darkening of a hall reads as the colours spreading.
juce::Colour bandColour (size_t index, size_t count)
{
    // The share runs from 0 for the first band to 1 for the last, and a single band gets 0 instead
    // of 0/0. Of seven bands the fourth has t = 0.5 and hue 0.275, a green between red and blue.
    const float t = count > 1 ? static_cast<float> (index) / static_cast<float> (count - 1) : 0.0f;
    return juce::Colour::fromHSV (0.0f + 0.55f * t, 0.75f, 1.0f, 1.0f);
}

juce::String hzText (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + " kHz" : juce::String (hz, 0) + " Hz";
}

juce::String rt60Text (double rt60)
{
    // fitRt60() gives NaN when a band's curve does not fall far enough for a fit; the legend then
    // shows a dash.
    return std::isfinite (rt60) ? "RT60 " + juce::String (rt60, 2) + " s" : juce::String ("RT60 -");
}

// The time span of the decay panel: enough to show every band fall by 60 dB, when the response lasts so long.
double decaySpan (const ImpulseResponse& ir)
{
    // The index of the first point at -60 dB or below gives each band's time; a band that never
    // gets there counts with its whole curve. The slowest band decides.
    double needed = 0.0;
    for (const auto& band : ir.bands)
    {
        size_t n = 0;
        while (n < band.edcDb.size() && band.edcDb[n] > -60.0f)
            ++n;
        needed = std::max (needed, static_cast<double> (n) * ImpulseResponse::kEdcStep);
    }
    // A tenth is added as margin, but the span does not follow the curves past the end of the
    // response. A slowest band at 2.1 s needs 2.31 s and gets a span of 3 s; if the response lasts
    // 1.8 s, the span is 2 s. The 0.1 s minimum keeps the span, a divisor later, above zero.
    needed = std::min (std::max (needed * 1.1, 0.1), std::max (ir.length, 0.1));
    for (double span : kNiceSpans)
        if (span >= needed)
            return span;
    // Beyond the table the span goes up to the next multiple of ten: 33 s gives 40 s.
    return std::ceil (needed / 10.0) * 10.0;
}

// The smallest step that divides the span into at most ten parts. For 3 s, 0.25 would make twelve,
// so 0.5 is taken and makes six.
double tickStep (double span)
{
    for (double step : { 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0 })
        if (span / step <= 10.0)
            return step;
    return 10.0;
}

// The font and colour stay set in g afterwards, so whatever is drawn next must set its own colour.
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
              juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft, bool bold = false)
{
    g.setFont (kui::font (height, bold, 0.0f));
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void panelFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (kPanel);
    g.fillRoundedRectangle (area, 6.0f);
}

void drawDecay (juce::Graphics& g, juce::Rectangle<float> panel, const ImpulseResponse& ir)
{
    panelFrame (g, panel);
    caption (g, "Energy decay by octave band (Schroeder integral)", panel.removeFromTop (30.0f).reduced (12.0f, 0.0f),
             17.0f, kui::kLabel);
    auto legend = panel.removeFromRight (220.0f).reduced (10.0f, 6.0f);
    auto area = panel.reduced (10.0f, 6.0f);
    area.removeFromLeft (46.0f);     // dB labels
    area.removeFromBottom (24.0f);   // time labels

    const double span = decaySpan (ir);
    auto xAt = [&] (double t) { return area.getX() + static_cast<float> (t / span) * area.getWidth(); };
    // Levels outside the range are held at its edges. 0 dB is the top, -80 dB the bottom, and -60
    // dB lies at three quarters of the height.
    auto yAt = [&] (float db) {
        return area.getY() + (kTopDb - juce::jlimit (kBottomDb, kTopDb, db)) / (kTopDb - kBottomDb) * area.getHeight();
    };

    // Multiples of ten are exact in a float, so the comparison with -60 below is reliable.
    for (float db = kTopDb; db >= kBottomDb; db -= 10.0f)
    {
        // The -60 dB line is the one the RT60 is read against.
        g.setColour (db == -60.0f ? kui::kDim : kGrid);
        g.drawHorizontalLine (juce::roundToInt (yAt (db)), area.getX(), area.getRight());
        caption (g, juce::String (juce::roundToInt (db)) + " dB", { area.getX() - 56.0f, yAt (db) - 8.0f, 50.0f, 16.0f },
                 12.0f, kui::kDim, juce::Justification::centredRight);
    }
    const double step = tickStep (span);
    // Repeated adding can carry t just past the span; the small allowance keeps the last tick.
    for (double t = 0.0; t <= span + 1e-9; t += step)
    {
        g.setColour (kGrid);
        g.drawVerticalLine (juce::roundToInt (xAt (t)), area.getY(), area.getBottom());
        caption (g, juce::String (t, step < 0.1 ? 2 : (step < 1.0 ? 1 : 0)) + " s",
                 { xAt (t) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f }, 12.0f, kui::kDim,
                 juce::Justification::centred);
    }

    // The clip holds the 2-pixel strokes inside the plot area. It has to be undone before the
    // legend, which lies outside that area.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());
    for (size_t b = 0; b < ir.bands.size(); ++b)
    {
        const auto& band = ir.bands[b];
        juce::Path curve;
        // One point more than there are steps, so that the curve reaches the right edge: a span of
        // 2 s has 2000 steps and 2001 points.
        const auto points = std::min (band.edcDb.size(), static_cast<size_t> (span / ImpulseResponse::kEdcStep) + 1);
        for (size_t n = 0; n < points; ++n)
        {
            const juce::Point<float> p { xAt (static_cast<double> (n) * ImpulseResponse::kEdcStep), yAt (band.edcDb[n]) };
            if (n == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
            // This point is already in the path, so the line reaches the bottom edge. The integral
            // never rises again, and the remaining points would only trace that edge.
            if (band.edcDb[n] <= kBottomDb)
                break;
        }
        g.setColour (bandColour (b, ir.bands.size()));
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }
    g.restoreState();

    caption (g, "Band", legend.removeFromTop (24.0f), 14.0f, kui::kDim);
    for (size_t b = 0; b < ir.bands.size(); ++b)
    {
        auto row = legend.removeFromTop (26.0f);
        // The same index and count as for the curves, which is what ties a row to its curve.
        g.setColour (bandColour (b, ir.bands.size()));
        g.fillRoundedRectangle (row.removeFromLeft (16.0f).withSizeKeepingCentre (16.0f, 4.0f), 2.0f);
        row.removeFromLeft (8.0f);
        caption (g, hzText (ir.bands[b].centre), row.removeFromLeft (64.0f), 15.0f, kui::kText);
        caption (g, rt60Text (ir.bands[b].rt60), row, 15.0f, kui::kText, juce::Justification::centredLeft, true);
    }
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> panel, const ImpulseResponse& ir)
{
    panelFrame (g, panel);
    auto head = panel.removeFromTop (30.0f).reduced (12.0f, 0.0f);

    // One peak for all channels, so their heights can be compared. It covers the stretch kept in
    // ir.start, not the whole response.
    float peak = 0.0f;
    for (const auto& ch : ir.start)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    const auto firstMs = juce::roundToInt (ir.firstSound * 1000.0);
    caption (g, peak > 0.0f ? "The waveform from the first sound, " + juce::String (firstMs) + " ms after the impulse"
                            : juce::String ("The waveform"),
             head, 17.0f, kui::kLabel);
    caption (g, peak > 0.0f ? juce::String (ir.start.size() > 1 ? "left, right" : "mono") + ", scaled to the peak at "
                                  + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS"
                            : juce::String ("silent"),
             head, 13.0f, kui::kDim, juce::Justification::centredRight);

    // No legend here, but the strip is left free so that the plot area ends where the decay
    // panel's does.
    panel.removeFromRight (220.0f);
    auto area = panel.reduced (10.0f, 6.0f);
    area.removeFromLeft (46.0f);
    area.removeFromBottom (24.0f);

    const double span = ImpulseResponse::kStartSeconds;
    g.setColour (kGrid);
    g.drawHorizontalLine (juce::roundToInt (area.getCentreY()), area.getX(), area.getRight());
    // The 200 ms are kStartSeconds written out: a change to that constant has to be made here too.
    // Labels count from the impulse, so with the first sound at 35 ms they run 35, 55 and on to
    // 235.
    for (int ms = 0; ms <= 200; ms += 20)
    {
        const float x = area.getX() + static_cast<float> (ms / 1000.0 / span) * area.getWidth();
        g.setColour (kGrid);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        caption (g, juce::String (firstMs + ms) + " ms", { x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f }, 12.0f,
                 kui::kDim, juce::Justification::centred);
    }
    // Silence leaves the empty grid, and the divisions by the peak below are not reached.
    if (peak <= 0.0f)
        return;

    // One vertical stroke per pixel column from the column's lowest to its highest sample: every peak
    // shows, however many samples fall into a column.
    const std::array<juce::Colour, 2> colours { kui::kAmber, kui::kTeal };
    const auto columns = static_cast<int> (area.getWidth());
    for (size_t c = 0; c < ir.start.size(); ++c)
    {
        const auto& ch = ir.start[c];
        const double perColumn = span * ir.rate / columns;
        // Later channels are more transparent, so the first shows through where they overlap.
        g.setColour (colours[c % colours.size()].withAlpha (c == 0 ? 0.9f : 0.6f));
        for (int x = 0; x < columns; ++x)
        {
            const auto from = static_cast<size_t> (x * perColumn);
            // The extra sample is shared with the next column, so neighbouring strokes meet on
            // steep slopes. At 48 kHz and 960 columns there are 10 samples to a column: the first
            // covers 0 to 10, the second 10 to 20.
            const auto to = std::min (ch.size(), static_cast<size_t> ((x + 1) * perColumn) + 1);
            // The channel has ended before the 0.2 s are full.
            if (from >= to)
                break;
            float lo = ch[from], hi = ch[from];
            for (size_t i = from; i < to; ++i)
            {
                lo = std::min (lo, ch[i]);
                hi = std::max (hi, ch[i]);
            }
            const float half = area.getHeight() * 0.5f;
            // Pixel rows count downwards, so the highest sample gives the top of the stroke.
            const float top = area.getCentreY() - hi / peak * half;
            const float bottom = area.getCentreY() - lo / peak * half;
            // At least one pixel high, or a flat stretch would vanish.
            g.fillRect (area.getX() + static_cast<float> (x), top, 1.0f, std::max (1.0f, bottom - top));
        }
    }
}
} // namespace

juce::Image drawPlot (const ImpulseResponse& ir, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (kui::kBack);

    auto area = image.getBounds().toFloat().reduced (kMargin);
    // The middle dot is spelled as UTF-8 bytes, which the plain juce::String constructor does not
    // accept.
    caption (g, juce::String (juce::CharPointer_UTF8 ("Tarn 480  \xc2\xb7  ")) + ir.title, area.removeFromTop (36.0f), 28.0f, kui::kAmberHi,
             juce::Justification::centredLeft, true);
    caption (g, "Impulse response of the wet signal, " + juce::String (ir.rate / 1000.0, 1) + " kHz, "
                    + juce::String (ir.length, 1) + " s measured",
             area.removeFromTop (24.0f), 15.0f, kui::kLabel);
    area.removeFromTop (12.0f);

    // Of 800 pixels, 512 go to the decay panel, 14 to the gap and 274 to the waveform.
    const float decayHeight = area.getHeight() * 0.64f;
    drawDecay (g, area.removeFromTop (decayHeight), ir);
    area.removeFromTop (14.0f);
    drawWaveform (g, area, ir);
    return image;
}

// The image is encoded in memory first, so a failed encoding throws before anything is written to
// the file.
void writePlot (StagedFile& file, const ImpulseResponse& ir)
{
    juce::MemoryBlock bytes;
    {
        // The stream trims the block to the bytes really written when it is destroyed, so its
        // scope must close before bytes is used.
        juce::MemoryOutputStream stream (bytes, false);
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (drawPlot (ir), stream))
            throw Failure ("cannot write " + file.target().getFullPathName().toStdString() + ": the image could not be encoded");
    }
    file.write (bytes);
}
} // namespace render
