/*
 * Runs index loops on pools of several sizes and checks that every index is handled exactly once,
 * that the serial modes stay on the calling thread, and that small loops do not rouse surplus
 * workers. Loop bodies write into a log with one slot per index, which is read back after the loop
 * call has returned. The log's values are plain integers, so this holds only if the call waits for
 * its helpers. The threading switch is shared by the whole process, so the test that turns it off
 * turns it on again at its end. The last test checks how processor cores are counted.
 */
#include "Engine/Tasks/ParallelFor.h"
#include "Engine/Tasks/PlatformCores.h"
#include "Engine/Tasks/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Counts the calls per index and writes one plain value per index, so a second call shows as a count of 2 and a
// missing happens-before edge shows under the thread sanitiser.
struct FIndexLog
{
    explicit FIndexLog(std::int32_t Num)
        : Calls(new std::atomic<std::int32_t>[static_cast<std::size_t>(Num)]), Values(static_cast<std::size_t>(Num), 0)
    {
        for (std::int32_t Index = 0; Index < Num; ++Index)
        {
            // Stored explicitly, so the start at zero does not hang on what the atomic's default
            // constructor leaves in a new array.
            Calls[static_cast<std::size_t>(Index)].store(0);
        }
    }
    void Record(std::int32_t Index)
    {
        Calls[static_cast<std::size_t>(Index)].fetch_add(1);
        // Never zero for an index in the log, so a skipped index keeps its initial 0 and fails the
        // comparison: index 0 gives 1, index 5 gives 16.
        Values[static_cast<std::size_t>(Index)] = Index * 3 + 1;
    }
    std::unique_ptr<std::atomic<std::int32_t>[]> Calls;
    std::vector<std::int32_t> Values;
};

// Call it only once the loop has returned, since Values is read without a lock. ASSERT_EQ leaves
// just this function at the first bad index; the calling test carries on.
void ExpectEachIndexOnce(const FIndexLog& Log, std::int32_t Num, const char* CaseName)
{
    for (std::int32_t Index = 0; Index < Num; ++Index)
    {
        ASSERT_EQ(Log.Calls[static_cast<std::size_t>(Index)].load(), 1) << CaseName << " index " << Index;
        ASSERT_EQ(Log.Values[static_cast<std::size_t>(Index)], Index * 3 + 1) << CaseName << " index " << Index;
    }
}
} // namespace

TEST(ParallelFor, RunsEveryIndexExactlyOnce)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Workers; // -1: the process's pool
        std::int32_t Num;
        std::int32_t MinBatch;
        std::int32_t Repeats;
        bool bIdleFirst; // let the workers fall asleep before each loop
    };
    // 1000 items do not divide by 7 (142 * 7 = 994, 6 left over), so a split into sevens has a
    // short tail that must be neither lost nor overrun.
    const FCase Cases[] = {
        {"four wheels, repeated back to back", 3, 4, 1, 2000, false},
        {"four wheels on the process pool", -1, 4, 1, 500, false},
        {"after the workers slept", 3, 4, 1, 5, true},
        {"many items in odd batches", 5, 1000, 7, 50, false},
        {"batch larger than the range", 3, 10, 64, 20, false},
        {"more workers than items", 8, 2, 1, 200, false},
        {"no workers", 0, 17, 1, 3, false},
        {"single index", 3, 1, 1, 10, false},
    };
    for (const FCase& Case : Cases)
    {
        std::unique_ptr<FTaskPool> OwnPool;
        if (Case.Workers >= 0)
        {
            OwnPool = std::make_unique<FTaskPool>(Case.Workers);
        }
        FTaskPool& Pool = OwnPool ? *OwnPool : FTaskPool::Get();
        for (std::int32_t Repeat = 0; Repeat < Case.Repeats; ++Repeat)
        {
            if (Case.bIdleFirst)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            FIndexLog Log(Case.Num);
            auto Body = [&Log](std::int32_t Index) { Log.Record(Index); };
            using FBodyType = decltype(Body);
            // A captureless lambda converts to a plain function pointer, so the real body travels
            // as the void pointer and is cast back. Body lives in this scope, so no worker may
            // still call it after Run returns.
            Pool.Run(
                Case.Num, Case.MinBatch,
                [](void* Context, std::int32_t Index) { (*static_cast<FBodyType*>(Context))(Index); }, &Body);
            ExpectEachIndexOnce(Log, Case.Num, Case.Name);
        }
    }
}

TEST(ParallelFor, NestedAndConcurrentLoopsEachFinishEveryIndex)
{
    // A loop started from inside a body, and loops started by two threads at once, find the pool's slot taken and
    // run on their caller; none of them may lose or repeat an index.
    constexpr std::int32_t Outer = 4;
    constexpr std::int32_t Inner = 16;
    FIndexLog NestedLog(Outer * Inner);
    ParallelFor("Nested", Outer, 1,
                [&NestedLog](std::int32_t OuterIndex)
                {
                    // The pair is flattened into one of 64 slots: outer 2 and inner 5 give 37.
                    // Capturing OuterIndex by reference requires the inner loop to end before the
                    // outer body does.
                    ParallelFor("Inner", Inner, 1,
                                [&](std::int32_t InnerIndex) { NestedLog.Record(OuterIndex * Inner + InnerIndex); });
                });
    ExpectEachIndexOnce(NestedLog, Outer * Inner, "nested");

    constexpr std::int32_t Loops = 300;
    FIndexLog LogA(Loops * 4);
    FIndexLog LogB(Loops * 4);
    auto Driver = [](FIndexLog& Log)
    {
        for (std::int32_t Loop = 0; Loop < Loops; ++Loop)
        {
            // Each loop owns four neighbouring slots, loop 10 taking 40 to 43, so an index that
            // strays into another loop shows as a wrong count.
            ParallelFor("Concurrent", 4, 1, [&Log, Loop](std::int32_t Index) { Log.Record(Loop * 4 + Index); });
        }
    };
    // std::ref is required: a thread copies its arguments, and the log holds a unique_ptr, which
    // cannot be copied.
    std::thread Other(Driver, std::ref(LogB));
    Driver(LogA);
    Other.join();
    ExpectEachIndexOnce(LogA, Loops * 4, "concurrent caller A");
    ExpectEachIndexOnce(LogB, Loops * 4, "concurrent caller B");
}

TEST(ParallelFor, SingleThreadSwitchRunsOnTheCallerInOrder)
{
    struct FCase
    {
        const char* Name;
        bool bThreading;
        EParallelForFlags Flags;
    };
    const FCase Cases[] = {
        {"threading off", false, EParallelForFlags::None},
        {"forced single thread", true, EParallelForFlags::ForceSingleThread},
    };
    for (const FCase& Case : Cases)
    {
        FTaskPool::SetThreadingEnabled(Case.bThreading);
        // Neither container is locked. They rely on the body staying on one thread, where
        // push_back also preserves the order of the calls.
        std::vector<std::int32_t> Order;
        std::set<std::thread::id> Threads;
        ParallelFor(
            "Serial", 6, 1,
            [&](std::int32_t Index)
            {
                Order.push_back(Index);
                Threads.insert(std::this_thread::get_id());
            },
            Case.Flags);
        EXPECT_EQ(Order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5})) << Case.Name;
        EXPECT_EQ(Threads, std::set<std::thread::id>{std::this_thread::get_id()}) << Case.Name;
        if (!Case.bThreading)
        {
            EXPECT_EQ(FTaskPool::GetNumWorkerThreads(), 0) << Case.Name;
        }
    }
    // Reached even after a mismatch, because the loop above uses EXPECT and not ASSERT; otherwise
    // threading would stay off for later tests in this process.
    FTaskPool::SetThreadingEnabled(true);
    EXPECT_EQ(FTaskPool::GetNumWorkerThreads(), FTaskPool::DefaultWorkerCount());
}

TEST(ParallelFor, ALoopWakesAndLetsHelpNoMoreWorkersThanItsRunsNeed)
{
    // A loop of R runs of indices has work for R - 1 workers besides its caller: however the system schedules the
    // threads, no loop may let more of them help or wake more sleepers, so that the workers a small loop does not
    // need stay asleep. Loops that run on the caller alone open nothing to the workers.
    struct FCase
    {
        const char* Name;
        std::int32_t Workers;
        std::int32_t Num;
        std::int32_t MinBatch;
        std::int32_t Repeats;
        bool bOpened;        // the loops are opened to the workers
        std::int32_t Needed; // the workers a loop may use
    };
    // Needed is the number of runs less one, capped by the workers: 40 indices in tens make 4 runs
    // and need 3, while 64 runs on 3 workers also need 3. A batch of 64 over 10 indices is a
    // single run, yet the loop still counts as opened, with 0 helpers.
    const FCase Cases[] = {
        {"four indices on twelve workers", 12, 4, 1, 1500, true, 3},
        {"two indices on twelve workers", 12, 2, 1, 500, true, 1},
        {"forty indices in runs of ten", 12, 40, 10, 500, true, 3},
        {"a batch larger than the range", 12, 10, 64, 100, true, 0},
        {"no workers", 0, 4, 1, 100, false, 0},
        {"more runs than workers", 3, 64, 1, 300, true, 3},
        {"a single index", 12, 1, 1, 100, false, 0},
    };
    for (const FCase& Case : Cases)
    {
        FTaskPool Pool(Case.Workers);
        // Sized for the largest Num, 64. Each index adds to its own element, and the square roots
        // keep a loop busy for a while so that helpers can arrive.
        double Results[64] = {};
        auto Body = [&Results](std::int32_t Index)
        {
            for (int Step = 0; Step < 500; ++Step)
            {
                Results[Index] += std::sqrt(Index + Step + 1.0);
            }
        };
        using FBodyType = decltype(Body);
        for (std::int32_t Repeat = 0; Repeat < Case.Repeats; ++Repeat)
        {
            Pool.Run(
                Case.Num, Case.MinBatch,
                [](void* Context, std::int32_t Index) { (*static_cast<FBodyType*>(Context))(Index); }, &Body);
        }
        // One extra loop that must leave no trace: Record.Loops is compared for equality, so
        // counting this one would give 1501 instead of 1500 in the first case.
        Pool.Run(
            4, 1, [](void* Context, std::int32_t Index) { (*static_cast<FBodyType*>(Context))(Index); }, &Body,
            EParallelForFlags::ForceSingleThread);
        const FTaskPoolRecord Record = Pool.GetRecord();
        const std::uint64_t Loops = Case.bOpened ? static_cast<std::uint64_t>(Case.Repeats) : 0;
        // Only ceilings can be asserted for helpers and wake requests, as scheduling may let fewer
        // workers in: 1500 loops needing 3 allow 4500 in total, and a case that is not opened
        // allows 0.
        const std::uint64_t Limit = Loops * static_cast<std::uint64_t>(Case.Needed);
        EXPECT_EQ(Record.Loops, Loops) << Case.Name;
        EXPECT_LE(Record.MostHelpers, Case.Needed) << Case.Name;
        EXPECT_LE(Record.MostWakeRequests, Case.Needed) << Case.Name;
        EXPECT_LE(Record.Helpers, Limit) << Case.Name;
        EXPECT_LE(Record.WakeRequests, Limit) << Case.Name;
        EXPECT_GT(Results[Case.Num - 1], 0.0) << Case.Name;
    }
}

TEST(PlatformCores, HyperthreadsOfOneCoreCountOnce)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<std::int32_t, std::int32_t>> Ids;
        std::int32_t Expected;
    };
    // Both halves of a pair count for identity, and repeats need not be neighbours: {0,0}, {0,1},
    // {0,0}, {0,1} hold 2 distinct pairs.
    const FCase Cases[] = {
        {"no topology", {}, 0},
        {"two threads per core", {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, 2},
        {"same core id on two packages", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 4},
        {"one thread per core", {{0, 3}, {0, 1}, {0, 2}}, 3},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FPlatformCores::CountDistinctCores(Case.Ids), Case.Expected) << Case.Name;
    }
    EXPECT_GE(FPlatformCores::NumberOfCores(), 1);
    EXPECT_LE(FPlatformCores::NumberOfCores(), FPlatformCores::NumberOfCoresIncludingHyperthreads());
}
