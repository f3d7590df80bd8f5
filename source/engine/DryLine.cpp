#include "DryLine.h"

#include "GuardedMove.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

void DryLine::prepare (int samples)
{
    length = samples;
    const auto size = static_cast<size_t> (length) + 1;
    ring.assign (size, 0.0f);
    spare.assign (size, 0.0f);
    scratch.assign (size, 0.0f);
    clear();
}

void DryLine::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    pos = 0;
    laidFromStart = true;
    heldPeak = 0.0f;
}

float DryLine::process (const float* in, float* out, int n, float& inputPeak) noexcept
{
    const int size = length + 1;
    // Sample i reads the place after the one it writes: the line's oldest samples, in order, in at
    // most two runs.
    const int fromLine = std::min (n, length);
    const int readAt = pos + 1 == size ? 0 : pos + 1;
    const int firstRead = std::min (fromLine, size - readAt);

    if (n >= size && out != nullptr)
    {
        // The block's last inputs make the whole new line, laid out from its start: the next sample
        // writes at 0 and reads at 1, where the newest `length` go. The block's first inputs move on
        // by the line's length; then the old line's oldest samples fill the block's start. Each is
        // read before it is written.
        const float newest = moveClearingNonFinite (in + n - length, spare.data() + 1, length);
        spare[0] = clearedIfNonFinite (in[n - size]);
        inputPeak = std::max ({ inputPeak, newest, std::abs (spare[0]) });
        float peak = moveClearingNonFinite (in, out + length, n - length);
        if (laidFromStart)
        {
            // Guarded when they came in, with their peak kept then.
            std::copy_n (ring.data() + 1, length, out);
            peak = std::max (peak, heldPeak);
        }
        else
        {
            peak = std::max (peak, moveClearingNonFinite (ring.data() + readAt, out, firstRead));
            peak = std::max (peak, moveClearingNonFinite (ring.data(), out + firstRead, fromLine - firstRead));
        }
        std::swap (ring, spare);
        pos = 0;
        laidFromStart = true;
        heldPeak = newest;
        return peak;
    }

    // A block no longer than the line (or the line alone): the outputs are the line's oldest samples,
    // copied out before the block's inputs take their places.
    if (out != nullptr)
    {
        std::copy_n (ring.data() + readAt, firstRead, scratch.data());
        std::copy_n (ring.data(), fromLine - firstRead, scratch.data() + firstRead);
    }
    const int firstKept = std::max (0, n - size);
    const int kept = n - firstKept;
    const auto writeAt = static_cast<int> ((static_cast<int64_t> (pos) + firstKept) % size);
    const int firstWrite = std::min (kept, size - writeAt);
    inputPeak = std::max (inputPeak, moveClearingNonFinite (in + firstKept, ring.data() + writeAt, firstWrite));
    inputPeak = std::max (inputPeak, moveClearingNonFinite (in + firstKept + firstWrite, ring.data(), kept - firstWrite));
    pos = static_cast<int> ((static_cast<int64_t> (pos) + n) % size);
    laidFromStart = false;
    return out == nullptr ? 0.0f : moveClearingNonFinite (scratch.data(), out, fromLine);
}

void DryLine::delay (float* x, int n) noexcept
{
    // An empty block moves nothing (and may come without any samples to point at).
    if (n <= 0)
        return;
    const int size = length + 1;
    const int fromLine = std::min (n, length);
    const int readAt = pos + 1 == size ? 0 : pos + 1;
    const int firstRead = std::min (fromLine, size - readAt);
    const auto bytes = [] (int count) { return static_cast<size_t> (count) * sizeof (float); };

    if (n >= size)
    {
        // As in process: the block's last inputs make the new line, laid out from its start; the
        // first ones move on by the line's length, and the old line's oldest fill the block's start.
        // The new line's peak is not known, so it counts as not laid out for process.
        std::memcpy (spare.data() + 1, x + n - length, bytes (length));
        spare[0] = x[n - size];
        std::memmove (x + length, x, bytes (n - length));
        std::memcpy (x, ring.data() + readAt, bytes (firstRead));
        std::memcpy (x + firstRead, ring.data(), bytes (fromLine - firstRead));
        std::swap (ring, spare);
        pos = 0;
        laidFromStart = false;
        return;
    }

    std::memcpy (scratch.data(), ring.data() + readAt, bytes (firstRead));
    std::memcpy (scratch.data() + firstRead, ring.data(), bytes (fromLine - firstRead));
    const int firstWrite = std::min (n, size - pos);
    std::memcpy (ring.data() + pos, x, bytes (firstWrite));
    std::memcpy (ring.data(), x + firstWrite, bytes (n - firstWrite));
    pos = static_cast<int> ((static_cast<int64_t> (pos) + n) % size);
    laidFromStart = false;
    std::memcpy (x, scratch.data(), bytes (fromLine));
}
