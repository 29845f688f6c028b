/*
 * Checks that the lock is recursive for its owner and exclusive against other threads. Ownership
 * is counted, so the lock becomes free only when the unlocks match the locks, whether these are
 * made directly, by TryLock or by a scope object. The second test runs many threads against one
 * counter, with and without spinning.
 */
#include "Engine/Core/CriticalSection.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// The owner's own TryLock would succeed by re-entry, so the probe needs a second thread. That
// thread also unlocks what it took, and the join makes bTaken readable here.
bool TryLockFromAnotherThread(FCriticalSection& Section)
{
    bool bTaken = false;
    std::thread Other(
        [&]
        {
            bTaken = Section.TryLock();
            if (bTaken)
            {
                Section.Unlock();
            }
        });
    Other.join();
    return bTaken;
}
} // namespace

TEST(CriticalSection, OwnerReentersAndReleasesAfterTheLastUnlock)
{
    FCriticalSection Section;
    EXPECT_FALSE(Section.IsLockedByCurrentThread());
    Section.Lock();
    {
        // The depth goes from 1 to 2 here, to 3 with TryLock, back to 2 with Unlock, and to 1 when
        // the scope ends.
        FScopeLock Again(Section);
        EXPECT_TRUE(Section.TryLock());
        Section.Unlock();
        EXPECT_TRUE(Section.IsLockedByCurrentThread());
    }
    EXPECT_TRUE(Section.IsLockedByCurrentThread());
    EXPECT_FALSE(TryLockFromAnotherThread(Section)) << "still held at depth one";
    Section.Unlock();
    EXPECT_FALSE(Section.IsLockedByCurrentThread());
    EXPECT_TRUE(TryLockFromAnotherThread(Section));
}

TEST(CriticalSection, ExcludesOtherThreadsUnderContention)
{
    for (const std::uint32_t SpinCount : {0u, 4000u})
    {
        FCriticalSection Section(SpinCount);
        long long Counter = 0; // deliberately not atomic: only the lock keeps the increments whole
        constexpr int Threads = 8;
        constexpr int Rounds = 20000;
        std::vector<std::thread> Workers;
        for (int Index = 0; Index < Threads; ++Index)
        {
            Workers.emplace_back(
                [&]
                {
                    for (int Round = 0; Round < Rounds; ++Round)
                    {
                        FScopeLock Outer(&Section);
                        // The read and the write are separate steps, so two threads inside at once
                        // would lose an increment and the total would fall short of 8 * 20000 =
                        // 160000.
                        const long long Before = Counter;
                        {
                            FScopeLock Inner(Section);
                            Counter = Before + 1;
                        }
                    }
                });
        }
        for (std::thread& Worker : Workers)
        {
            Worker.join();
        }
        EXPECT_EQ(Counter, static_cast<long long>(Threads) * Rounds) << "spin count " << SpinCount;
    }
}
