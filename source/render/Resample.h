#pragma once

#include "Audio.h"

namespace render
{
// The same signal at another rate, through the machine's own windowed-sinc converter (band-limited to
// the lower of the two Nyquist frequencies). Sample n of the result lies at time n / rate of the source,
// so the two start together; the length is the source's duration at the new rate, rounded up.
Audio resample (const Audio& source, double rate);
} // namespace render
