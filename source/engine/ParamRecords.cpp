/*
 * Holds a copy of the inputs behind the current records; a block that differs from it replaces the
 * copy and rebuilds all four.
 */
#include "ParamRecords.h"

#include <cstring>

bool ParamRecords::update (const BlockParams& params, const Transport& transport)
{
    // Bytes are compared, so an unchanged NaN counts as equal.
    if (valid && on == params.on && bpm == transport.bpm
        && std::memcmp (values.data(), params.values.data(), sizeof (values)) == 0)
        return false;
    values = params.values;
    on = params.on;
    bpm = transport.bpm;
    firstMachine = params.firstMachine();
    secondMachine = params.secondMachine (firstMachine);
    extrasSettings = params.extras (transport);
    dualTargets = params.dual();
    valid = true;
    return true;
}
