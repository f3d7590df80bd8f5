/*
 * Derives a numeric id for each parameter from its string id and finds the parameter's index again
 * from that id. The constructor fills one table by index and a second with the indices in order of
 * id, and indexOf halves its way through the second.
 */
#include "ParameterMap.h"

#include <algorithm>
#include <cstring>

clap_id ParameterMap::vst3Id (const juce::String& parameterId) noexcept
{
    // hashCode returns a signed int, so it is made unsigned before the mask: a hash of -1 becomes
    // 0xffffffff and then 0x7fffffff.
    return static_cast<clap_id> (parameterId.hashCode()) & 0x7fffffffu;
}

ParameterMap::ParameterMap (const HostParameters& hostParameters) : parameters (hostParameters), count (hostParameters.size())
{
    for (int i = 0; i < count; ++i)
    {
        ids[static_cast<size_t> (i)] = vst3Id (parameters.at (i)->paramID);
        byId[static_cast<size_t> (i)] = i;
    }
    // Only the first count entries are sorted: the unused rest hold 0, which would pass for index
    // 0.
    std::sort (byId.begin(), byId.begin() + count, [this] (int a, int b) {
        return ids[static_cast<size_t> (a)] < ids[static_cast<size_t> (b)];
    });
    // Two parameters hashed to one id would make automation ambiguous in every format.
    for (int i = 1; i < count; ++i)
        jassert (ids[static_cast<size_t> (byId[static_cast<size_t> (i - 1)])] != ids[static_cast<size_t> (byId[static_cast<size_t> (i)])]);
}

int ParameterMap::indexOf (clap_id id) const noexcept
{
    // The search range excludes hi, so an empty map gives -1 at once.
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
    if (parameters.isStepped (index))
        out.flags |= CLAP_PARAM_IS_STEPPED;
    if (parameters.isBypass (index))
        out.flags |= CLAP_PARAM_IS_BYPASS;
    out.cookie = nullptr;
    p->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (out.name, CLAP_NAME_SIZE);
    const auto& range = p->getNormalisableRange();
    out.min_value = range.start;
    out.max_value = range.end;
    // The framework keeps the default normalised from 0 to 1; it is converted to the same plain
    // range as the minimum and maximum.
    out.default_value = p->convertFrom0to1 (p->getDefaultValue());
    return true;
}
