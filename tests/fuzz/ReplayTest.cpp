// Every seed and every input that once broke a fuzz target, run through the target again in the
// ordinary build: the fuzzers' findings stay fixed without the fuzzing toolchain.
#include "Targets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
using Target = void (*) (const std::uint8_t*, std::size_t);

struct Case
{
    const char* name;
    Target target;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Replay : public ::testing::TestWithParam<Case>
{
};

TEST_P (Replay, SeedsAndFindingsPassTheChecks)
{
    const auto root = juce::File (TARN_FUZZ_DIR);
    juce::Array<juce::File> inputs;
    for (const auto* folder : { "corpus", "findings" })
        inputs.addArray (root.getChildFile (folder).getChildFile (GetParam().name).findChildFiles (juce::File::findFiles, false));
    ASSERT_FALSE (inputs.isEmpty()) << "no seeds for " << GetParam().name;

    // The factory presets as the build writes them for hosts are seeds of the state block too: their bare
    // state blocks, and the VST3 preset files, which are no state block.
    if (juce::String (GetParam().name) == "state")
        for (const auto* folder : { "state", "vst3" })
        {
            const auto generated = juce::File (TARN_PRESETS_DIR).getChildFile (folder).findChildFiles (juce::File::findFiles, false);
            ASSERT_FALSE (generated.isEmpty()) << "no factory presets in " << TARN_PRESETS_DIR << "/" << folder;
            inputs.addArray (generated);
        }

    juce::String current;
    fuzz::setFailureHandler ([&current] (const std::string& what) { ADD_FAILURE() << current << ": " << what; });
    for (const auto& file : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        current = file.getFileName();
        GetParam().target (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, Replay,
                          ::testing::Values (Case { "state", fuzz::stateBlock }, Case { "tokens", fuzz::presetTokens },
                                             Case { "presetfile", fuzz::presetFile }, Case { "paramtext", fuzz::parameterText }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
