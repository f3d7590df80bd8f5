#pragma once

// One rendering scenario, played through the CLAP build and through the processor driven the way the
// framework's VST3 wrapper drives it: settings before activation, then blocks of noise after an impulse
// with parameter changes at given samples. The VST3 wrapper applies a change at the start of the block
// it arrives in, so the reference is given the same blocks split where a change falls: the output must
// be the same, sample for sample.
#include "ClapHost.h"

#include <string>
#include <vector>

namespace claptest
{
struct Change
{
    int block;
    uint32_t offset;
    std::string id;   // the parameter's string id
    double plain;
};

struct Scenario
{
    double rate = 48000;
    uint32_t block = 512;
    int blocks = 12;
    std::vector<std::pair<std::string, double>> settings;
    std::vector<Change> changes;
};

// The stereo input: an impulse, then quiet noise from a fixed seed.
std::vector<float> scenarioInput (const Scenario& s, int channel);

// The CLAP id of a parameter's string id, as the framework's VST3 wrapper numbers parameters.
uint32_t vst3Id (const std::string& id);

struct Rendered
{
    std::vector<float> left, right;
    int latency = -1;
    long tail = -1;
    std::vector<uint8_t> state;
    std::vector<uint8_t> stateAfterRestore;   // the block saved again after restoring `state`
};

// Through the CLAP build, an instance made and destroyed here.
// `portConfig` chooses one of the plug-in's port configurations (0, its first, is stereo in and out).
Rendered renderClap (Library& library, const Scenario& s, const std::vector<uint8_t>& loadFirst = {},
                     uint32_t portConfig = 0);
} // namespace claptest
