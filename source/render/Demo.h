#pragma once

#include "Audio.h"

namespace render
{
// A short stereo phrase made up on the spot: two bars of drums with a plucked melody over them, a last
// hit, and room after it for a tail. The same rate always gives the same samples.
Audio demoPhrase (double rate);
} // namespace render
