// The engine's lock: re-entrant for its owner, spinning briefly before it sleeps, with a scope guard.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A recursive mutex: the thread that holds it may lock it again and must unlock it as often. A thread that finds
// it held by another tries again up to SpinCount times before it blocks, which suits locks held for microseconds.
class FCriticalSection
{
public:
    explicit FCriticalSection(std::uint32_t InSpinCount = 4000) : SpinCount(InSpinCount) {}
    FCriticalSection(const FCriticalSection&) = delete;
    FCriticalSection& operator=(const FCriticalSection&) = delete;

    void Lock();
    // True when the lock was taken (or re-entered) without waiting.
    [[nodiscard]] bool TryLock();
    // Only the owning thread may unlock.
    void Unlock();

    bool IsLockedByCurrentThread() const;

private:
    std::mutex Mutex;
    std::atomic<std::thread::id> Owner{}; // the holding thread; default id when free
    std::uint32_t Depth = 0;              // re-entry depth; touched only by the owner
    const std::uint32_t SpinCount;
};

// Holds the lock for the lifetime of the scope.
class FScopeLock
{
public:
    explicit FScopeLock(FCriticalSection& InSection) : Section(InSection) { Section.Lock(); }
    explicit FScopeLock(FCriticalSection* InSection) : Section(*InSection) { Section.Lock(); }
    ~FScopeLock() { Section.Unlock(); }
    FScopeLock(const FScopeLock&) = delete;
    FScopeLock& operator=(const FScopeLock&) = delete;

private:
    FCriticalSection& Section;
};
