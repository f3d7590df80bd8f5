/*
 * Reads a gain off the mix table, between its two nearest entries.
 */
#include "LeverTables.h"

#include <algorithm>

namespace vr
{
float mixCurve (float mix)
{
    const float m = mix < 0.0f ? 0.0f : (mix > 1.0f ? 10.0f : 10.0f * mix);
    // At m = 10 the cap keeps i + 1 inside the table.
    const int i = std::min (static_cast<int> (m), 9);
    const auto lo = kMixCurve[static_cast<size_t> (i)];
    const auto hi = kMixCurve[static_cast<size_t> (i + 1)];
    return lo + (hi - lo) * (m - static_cast<float> (i));
}
} // namespace vr
