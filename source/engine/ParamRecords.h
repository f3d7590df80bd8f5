#pragma once

#include "BlockParams.h"

#include <array>
#include <optional>

// The records that a block's parameters give the two machines, the extras chain and the Dual section,
// worked out again only when a parameter, the power or the tempo changed since the block before.
class ParamRecords
{
public:
    // Forgets the block before: the next update works every record out afresh.
    void invalidate() noexcept { valid = false; }

    // Takes one block's parameters and tempo; returns whether the records changed.
    bool update (const BlockParams& params, const Transport& transport);

    const vr::Params& first() const noexcept { return firstMachine; }
    const vr::Params& second() const noexcept { return secondMachine; }
    const vx::Settings& extras() const noexcept { return extrasSettings; }
    const DualTargets& dual() const noexcept { return dualTargets; }

private:
    std::array<float, params::kCount> values {};
    bool on = false;
    std::optional<double> bpm;
    bool valid = false;

    vr::Params firstMachine, secondMachine;
    vx::Settings extrasSettings;
    DualTargets dualTargets;
};
