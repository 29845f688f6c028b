/*
 * Holds one process-wide atomic thread id per role: marking stores the caller's id, and a query
 * compares the stored id with its own caller's, so no lock is needed.
 */
#include "Engine/Core/ThreadIdentity.h"

#include <atomic>
#include <thread>

namespace
{
// The default id names no thread, so an unmarked role matches nobody.
std::atomic<std::thread::id> GameThread{};
std::atomic<std::thread::id> PhysicsThread{};
} // namespace

void FThreadIdentity::MarkGameThread()
{
    GameThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void FThreadIdentity::MarkPhysicsThread()
{
    PhysicsThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void FThreadIdentity::ClearPhysicsThread()
{
    // Back to the id that matches nobody; a finished thread's id may be reused, and a new thread
    // must not inherit the role.
    PhysicsThread.store(std::thread::id(), std::memory_order_release);
}

bool FThreadIdentity::IsInGameThread()
{
    return GameThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool FThreadIdentity::IsInPhysicsThread()
{
    return PhysicsThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}
