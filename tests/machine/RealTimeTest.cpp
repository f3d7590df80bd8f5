#include "MachineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

// Counts every allocation of this test program, so that a test can tell whether code allocates.
namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

using namespace vrtest;

// After prepare, everything the audio thread calls runs without allocating: ticks at a resampled
// rate, lever and program changes, a reset, the watchdog's own reset and every program in turn.
TEST (MachineRealTime, AudioThreadCallsDoNotAllocate)
{
    vr::Params p;
    const long beforePrepare = allocations.load();
    MachineFixture f (44100, p);
    ASSERT_GT (allocations.load(), beforePrepare); // prepare allocates: the counter sees it
    const auto in = sine (440, 44100, 0.5, 45000);
    float l, r;

    int ran = 0;  // one bit per program that has run
    const long before = allocations.load();
    for (size_t n = 0; n < in.size(); ++n)
    {
        if (n == 3000)
        {
            p.time = 3;
            p.predelay = 0;
            p.ldelay = 12;
            p.outputs = 0;
            p.mix = 0.2f;
            f.m.setParams (p);
        }
        if (n == 6000)
        {
            p.program = vr::kSpace;
            f.m.setParams (p);
        }
        if (n == 12000)
            f.m.reset();
        if (n == 15000)
            f.m.dc[0][0] = std::numeric_limits<double>::quiet_NaN();
        if (n >= 20000 && n % 5000 == 0)  // each switch has finished its fades before the next
        {
            p.program = static_cast<int32_t> (n / 5000 - 4) % 6;
            f.m.setParams (p);
        }
        f.m.tick (in[n], l, r);
        ran |= 1 << f.m.programNow;
    }
    EXPECT_EQ (allocations.load() - before, 0);
    EXPECT_EQ (ran, 0x3f);
}
