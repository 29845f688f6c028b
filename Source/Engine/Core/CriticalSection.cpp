/*
 * Builds the re-entrant lock from a plain mutex, an owner id and a depth count. Lock and TryLock
 * first look for their own id in Owner and then only raise Depth; otherwise they take Mutex and
 * record themselves. Mutex is released when the outermost Unlock brings Depth back to 0.
 */
#include "Engine/Core/CriticalSection.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
} // namespace

void FCriticalSection::Lock()
{
    const std::thread::id Self = std::this_thread::get_id();
    // Relaxed order is enough: a thread stores and clears its own id itself, so a stale value left
    // by another thread cannot equal Self.
    if (Owner.load(std::memory_order_relaxed) == Self)
    {
        ++Depth;
        return;
    }
    bool bTaken = false;
    for (std::uint32_t Spin = 0; Spin < SpinCount && !bTaken; ++Spin)
    {
        bTaken = Mutex.try_lock();
        if (!bTaken)
        {
            SpinPause();
        }
    }
    if (!bTaken)
    {
        Mutex.lock();
    }
    Owner.store(Self, std::memory_order_relaxed);
    Depth = 1;
}

bool FCriticalSection::TryLock()
{
    const std::thread::id Self = std::this_thread::get_id();
    if (Owner.load(std::memory_order_relaxed) == Self)
    {
        ++Depth;
        return true;
    }
    if (!Mutex.try_lock())
    {
        return false;
    }
    Owner.store(Self, std::memory_order_relaxed);
    Depth = 1;
    return true;
}

void FCriticalSection::Unlock()
{
    if (--Depth == 0)
    {
        // Cleared while the mutex is still held; done after the unlock, it could wipe the id of
        // the next holder.
        Owner.store(std::thread::id(), std::memory_order_relaxed);
        Mutex.unlock();
    }
}

bool FCriticalSection::IsLockedByCurrentThread() const
{
    return Owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
