/*
 * Allocates and empties the line's buffer; prepare must run before any read or write.
 */
#include "Delay.h"

#include <algorithm>

namespace vr
{
void Delay::prepare (int32_t length)
{
    buf.assign (static_cast<size_t> (length), 0.0f);
    pos = 0;
    mask = length - 1;
}

void Delay::clear (bool full)
{
    std::fill (buf.begin(), buf.end(), 0.0f);
    if (full)
        pos = 0;
}
} // namespace vr
