#include "ParameterMap.h"

#include <algorithm>
#include <cstring>

clap_id ParameterMap::vst3Id (const juce::String& parameterId) noexcept
{
    return static_cast<clap_id> (parameterId.hashCode()) & 0x7fffffffu;
}

ParameterMap::ParameterMap (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree)
    : bypass (processor.getBypassParameter())
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || count == kMaxParameters)
            continue;
        const auto i = static_cast<size_t> (count++);
        parameters[i] = ranged;
        raws[i] = tree.getRawParameterValue (ranged->paramID);
        ids[i] = vst3Id (ranged->paramID);
        byId[i] = static_cast<int> (i);
    }
    std::sort (byId.begin(), byId.begin() + count, [this] (int a, int b) {
        return ids[static_cast<size_t> (a)] < ids[static_cast<size_t> (b)];
    });
    // Two parameters hashed to one id would make automation ambiguous in every format.
    for (int i = 1; i < count; ++i)
        jassert (ids[static_cast<size_t> (byId[static_cast<size_t> (i - 1)])] != ids[static_cast<size_t> (byId[static_cast<size_t> (i)])]);
}

juce::RangedAudioParameter* ParameterMap::at (int index) const noexcept
{
    return index >= 0 && index < count ? parameters[static_cast<size_t> (index)] : nullptr;
}

int ParameterMap::indexOf (clap_id id) const noexcept
{
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        const int index = byId[static_cast<size_t> (mid)];
        const auto found = ids[static_cast<size_t> (index)];
        if (found == id)
            return index;
        if (found < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

bool ParameterMap::info (int index, clap_param_info_t& out) const
{
    auto* p = at (index);
    if (p == nullptr)
        return false;

    std::memset (&out, 0, sizeof (out));
    out.id = idAt (index);
    out.flags = 0;
    if (p->isAutomatable())
        out.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (p->isDiscrete() || p->isBoolean() || dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
        out.flags |= CLAP_PARAM_IS_STEPPED;
    if (p == bypass)
        out.flags |= CLAP_PARAM_IS_BYPASS;
    out.cookie = nullptr;
    p->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (out.name, CLAP_NAME_SIZE);
    const auto& range = p->getNormalisableRange();
    out.min_value = range.start;
    out.max_value = range.end;
    out.default_value = p->convertFrom0to1 (p->getDefaultValue());
    return true;
}
