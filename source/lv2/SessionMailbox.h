#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

// The window's session as the LV2 plug-in holds it for the host's save and for the window's next
// opening: one block of bytes shared by the audio thread and the host's other threads. The audio thread
// only ever tries the guard and comes back at its next block when another thread holds it; the others
// wait for it. Nothing here allocates.
template <uint32_t kCapacity>
class SessionMailbox
{
public:
    struct Block
    {
        std::array<char, kCapacity> bytes {};
        uint32_t size = 0;
        uint64_t version = 0;
    };

    // [audio thread] Copies the block in when the guard is free; false, with nothing changed, when not.
    bool tryPut (const void* data, uint32_t size) noexcept
    {
        if (size > kCapacity || guard.test_and_set (std::memory_order_acquire))
            return false;
        copyIn (data, size);
        guard.clear (std::memory_order_release);
        return true;
    }

    // [audio thread] Hands the block to `use` when the guard is free; false when not.
    template <typename Use>
    bool tryRead (Use&& use) noexcept
    {
        if (guard.test_and_set (std::memory_order_acquire))
            return false;
        use (shared);
        guard.clear (std::memory_order_release);
        return true;
    }

    // [any other thread]
    void put (const void* data, uint32_t size) noexcept
    {
        if (size > kCapacity)
            return;
        lock();
        copyIn (data, size);
        guard.clear (std::memory_order_release);
    }

    template <typename Use>
    void read (Use&& use)
    {
        lock();
        use (shared);
        guard.clear (std::memory_order_release);
    }

private:
    void lock() noexcept
    {
        while (guard.test_and_set (std::memory_order_acquire))
            std::this_thread::yield();
    }

    void copyIn (const void* data, uint32_t size) noexcept
    {
        std::memcpy (shared.bytes.data(), data, size);
        shared.size = size;
        ++shared.version;
    }

    std::atomic_flag guard = ATOMIC_FLAG_INIT;
    Block shared;
};
