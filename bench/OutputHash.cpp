// Fingerprints of the sound: a 64-bit hash of every output sample's bits for each render of the output
// set (OutputCases.h). A change that must leave the output bit for bit the same leaves every line the
// same:
//
//   output_hash > before.txt   ...change...   output_hash | diff before.txt -
//
// A change may also move the output within rounding: the whole renders can be kept and compared.
//
//   output_hash --save DIR      writes each render, whole, as DIR/<case>.f32 (interleaved float32)
//   output_hash --compare DIR   prints each render's largest difference from the one kept in DIR
//   output_hash --reference DIR writes the windows that the reference-render test compares
#include "OutputCases.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
uint64_t hash (const std::vector<float>& samples)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (float v : samples)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

bool save (const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    return static_cast<bool> (out);
}

} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc >= 3 ? argv[1] : "";
    const std::string dir = argc >= 3 ? argv[2] : "";
    if (argc != 1 && ! (argc == 3 && (mode == "--save" || mode == "--compare" || mode == "--reference")))
    {
        std::fprintf (stderr, "usage: %s [--save DIR | --compare DIR | --reference DIR]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);   // denormals flushed, as the block renderer does
#endif
    double largest = 0.0;
    std::string largestAt;
    for (const auto& c : cases::outputCases())
    {
        const auto out = c.render();
        if (mode.empty())
        {
            std::printf ("%s: %016llx\n", c.label.c_str(), static_cast<unsigned long long> (hash (out)));
        }
        else if (mode == "--save" || mode == "--reference")
        {
            if (! save (dir + "/" + c.name + ".f32", mode == "--save" ? out : cases::windowed (out)))
            {
                std::fprintf (stderr, "could not write into %s\n", dir.c_str());
                return 1;
            }
        }
        else
        {
            const auto kept = cases::readRender (dir + "/" + c.name + ".f32");
            if (kept.size() != out.size())
            {
                std::fprintf (stderr, "%s: no render of the same length in %s\n", c.name.c_str(), dir.c_str());
                return 1;
            }
            double diff = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                const double d = std::fabs (static_cast<double> (out[i]) - kept[i]);
                diff = std::isnan (d) ? INFINITY : std::max (diff, d);
            }
            std::printf ("%-40s %.3g (%.1f dBFS)\n", c.name.c_str(), diff, diff > 0.0 ? 20.0 * std::log10 (diff) : -INFINITY);
            if (diff >= largest)
            {
                largest = diff;
                largestAt = c.name;
            }
        }
    }
    if (mode == "--compare")
        std::printf ("largest: %.3g (%.1f dBFS) in %s\n", largest, largest > 0.0 ? 20.0 * std::log10 (largest) : -INFINITY,
                     largestAt.c_str());
    return 0;
}
