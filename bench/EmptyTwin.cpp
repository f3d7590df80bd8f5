// The empty twin: Tarn 480's parameter set, state and editor with a processor whose audio callback
// returns at once. Built as a VST3 and an LV2 of its own for the peer benchmark, beside the real
// plug-in: what a block costs it is what the host and the format's wrapper cost, so the real plug-in's
// own share of each block is the difference.
#include "PluginProcessor.h"

namespace
{
class EmptyTwin final : public KestrelProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyTwin();
}
