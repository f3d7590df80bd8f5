// The libFuzzer entry of one target, chosen by TARN_FUZZ_TARGET.
#include "Targets.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor needs the framework's message manager, on the thread that runs the inputs. It stays
    // up until the process ends: shut down from a static destructor it would free the framework's own
    // static lists a second time.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI;
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::TARN_FUZZ_TARGET (data, size);
    return 0;
}
