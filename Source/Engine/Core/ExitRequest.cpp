/*
 * Keeps the process-wide exit request in one atomic word and its reason in a string behind a
 * mutex. The functions that change the request hold the mutex throughout, so the word and the
 * reason change as a pair. The polling functions read the word alone and take no lock, which keeps
 * them cheap enough for a check each frame.
 */
#include "Engine/Core/ExitRequest.h"

#include <atomic>
#include <mutex>

namespace
{
// One word, so that the state and its code always change together: bits 32-33 hold the state, bits 0-31 the code.
enum : std::uint64_t
{
    NoRequest = 0,
    Ordinary = 1,
    Forced = 2,
};

std::atomic<std::uint64_t> Request{0};
std::mutex ReasonMutex;
std::string Reason; // guarded by ReasonMutex

std::uint64_t StateOf(std::uint64_t Word)
{
    return Word >> 32;
}

std::uint64_t Pack(std::uint64_t State, std::int32_t Code)
{
    // The cast to unsigned keeps the sign of a negative code out of the state bits: an ordinary
    // request with code -1 packs to 0x1FFFFFFFF.
    return (State << 32) | static_cast<std::uint32_t>(Code);
}
} // namespace

bool FExitRequest::RequestExit(std::int32_t ExitCode, bool bForce, std::string_view InReason)
{
    // Held across the exchange so that the reason kept is the one of the request that took effect.
    const std::lock_guard<std::mutex> Lock(ReasonMutex);
    const std::uint64_t Wanted = Pack(bForce ? Forced : Ordinary, ExitCode);
    std::uint64_t Seen = Request.load(std::memory_order_acquire);
    for (;;)
    {
        const std::uint64_t State = StateOf(Seen);
        // After an ordinary request with code 0, an ordinary one with code 3 is refused, while a
        // forced one with code 3 still replaces it.
        const bool bTakesEffect = bForce ? State != Forced : State == NoRequest;
        if (!bTakesEffect)
        {
            return false;
        }
        // The weak exchange may fail without a competing change. It then reloads Seen, and the
        // loop applies the rule to the fresh value.
        if (Request.compare_exchange_weak(Seen, Wanted, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            Reason = InReason;
            return true;
        }
    }
}

bool FExitRequest::FailEndingRun(std::int32_t ExitCode, std::string_view InReason)
{
    const std::lock_guard<std::mutex> Lock(ReasonMutex);
    const std::uint64_t Wanted = Pack(Ordinary, ExitCode);
    std::uint64_t Seen = Request.load(std::memory_order_acquire);
    for (;;)
    {
        const std::uint64_t State = StateOf(Seen);
        // The cast keeps the low 32 bits, the code. A pending ordinary request gives way only
        // while that code is 0, so the first failure stands.
        const bool bSucceeding = State == NoRequest || (State == Ordinary && static_cast<std::uint32_t>(Seen) == 0);
        if (!bSucceeding || ExitCode == 0)
        {
            return false;
        }
        if (Request.compare_exchange_weak(Seen, Wanted, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            Reason = InReason;
            return true;
        }
    }
}

bool FExitRequest::IsExitRequested()
{
    return StateOf(Request.load(std::memory_order_acquire)) != NoRequest;
}

bool FExitRequest::IsForced()
{
    return StateOf(Request.load(std::memory_order_acquire)) == Forced;
}

std::int32_t FExitRequest::GetExitCode()
{
    // Undoes Pack: the narrowing drops the state bits, and 0xFFFFFFFF becomes -1 again.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Request.load(std::memory_order_acquire)));
}

std::string FExitRequest::GetReason()
{
    const std::lock_guard<std::mutex> Lock(ReasonMutex);
    return Reason;
}

void FExitRequest::Reset()
{
    const std::lock_guard<std::mutex> Lock(ReasonMutex);
    Request.store(0, std::memory_order_release);
    Reason.clear();
}
