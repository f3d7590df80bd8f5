// Rewrites the scale points of an LV2 plug-in description (dsp.ttl) from normalised positions to
// values in each parameter's own range.
//
// The framework writes a parameter's default, minimum and maximum in plain units but its scale points
// (the entries of a choice list) as normalised 0..1 positions. Hosts take scale points as plain values,
// so a 16-entry list with range 0..15 would offer only positions between 0 and 1. Each scale point is
// mapped with the minimum and maximum of the parameter block it belongs to.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
bool readNumberAfter (const std::string& line, const std::string& key, double& value)
{
    const auto at = line.find (key);
    if (at == std::string::npos)
        return false;
    std::istringstream in (line.substr (at + key.size()));
    return static_cast<bool> (in >> value);
}

std::string format (double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.9g", v);
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lv2-scale-points dsp.ttl\n";
        return 2;
    }

    std::ifstream in (argv[1]);
    if (! in)
    {
        std::cerr << "lv2-scale-points: cannot read " << argv[1] << "\n";
        return 1;
    }

    std::ostringstream out;
    std::string line;
    double minimum = 0.0, maximum = 1.0;
    int rewritten = 0;
    while (std::getline (in, line))
    {
        double v = 0.0;
        if (line.find ("a lv2:Parameter") != std::string::npos)
        {
            minimum = 0.0;
            maximum = 1.0;
        }
        else if (readNumberAfter (line, "lv2:minimum ", v))
            minimum = v;
        else if (readNumberAfter (line, "lv2:maximum ", v))
            maximum = v;
        else if (readNumberAfter (line, "rdf:value ", v))
        {
            const auto indent = line.substr (0, line.find ("rdf:value"));
            double plain = minimum + v * (maximum - minimum);
            // Choice lists have whole-number entries: drop the rounding noise of the normalised text.
            if (std::abs (plain - std::round (plain)) < 1e-3)
                plain = std::round (plain);
            line = indent + "rdf:value " + format (plain) + " ;";
            ++rewritten;
        }
        out << line << '\n';
    }
    in.close();

    std::ofstream file (argv[1], std::ios::trunc);
    file << out.str();
    if (! file)
    {
        std::cerr << "lv2-scale-points: cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cout << "lv2-scale-points: " << rewritten << " scale points in plain units\n";
    return 0;
}
