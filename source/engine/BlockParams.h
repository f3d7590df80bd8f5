#pragma once

#include "Parameters.h"
#include "extras/Settings.h"
#include "machine/Params.h"

#include <array>
#include <optional>

// The host's transport as one block sees it.
struct Transport
{
    bool playing = false;
    std::optional<double> bpm;
};

// The Dual section's targets: the two machines' output gains and how much of the second machine's input
// comes from the first machine (1 in series, 0 in parallel).
struct DualTargets
{
    float first = 1.0f;
    float second = 0.0f;
    float series = 0.0f;
};

// The parameters' plain values as one block reads them, in host index order, and the power (the bypass
// parameter's opposite, or false for a host's own bypass). The renderer is handed one per block.
struct BlockParams
{
    std::array<float, params::kCount> values {};
    bool on = true;

    float plain (params::Index index) const { return values[static_cast<size_t> (index)]; }
    int choice (params::Index index) const;
    bool flag (params::Index index) const { return plain (index) >= 0.5f; }

    vr::Params firstMachine() const;
    // The second machine shares the first one's converters, mix and power.
    vr::Params secondMachine (const vr::Params& first) const;
    vx::Settings extras (const Transport& transport) const;
    DualTargets dual() const;
};
