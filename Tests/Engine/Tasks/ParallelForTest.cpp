#include "Engine/Tasks/ParallelFor.h"
#include "Engine/Tasks/PlatformCores.h"
#include "Engine/Tasks/TaskPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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
            Calls[static_cast<std::size_t>(Index)].store(0);
        }
    }
    void Record(std::int32_t Index)
    {
        Calls[static_cast<std::size_t>(Index)].fetch_add(1);
        Values[static_cast<std::size_t>(Index)] = Index * 3 + 1;
    }
    std::unique_ptr<std::atomic<std::int32_t>[]> Calls;
    std::vector<std::int32_t> Values;
};

void ExpectEachIndexOnce(const FIndexLog& Log, std::int32_t Num, const char* CaseName)
{
    for (std::int32_t Index = 0; Index < Num; ++Index)
    {
        ASSERT_EQ(Log.Calls[static_cast<std::size_t>(Index)].load(), 1) << CaseName << " index " << Index;
        ASSERT_EQ(Log.Values[static_cast<std::size_t>(Index)], Index * 3 + 1) << CaseName << " index " << Index;
    }
}
// The threads of this process, each read in a few microseconds: how many are running or waiting for a processor.
class FRunningThreadCounter
{
public:
    FRunningThreadCounter()
    {
        for (const std::filesystem::directory_entry& Task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            const int File = open((Task.path() / "stat").c_str(), O_RDONLY);
            if (File >= 0)
            {
                Files.push_back(File);
            }
        }
    }
    ~FRunningThreadCounter()
    {
        for (const int File : Files)
        {
            close(File);
        }
    }
    std::int32_t Count() const
    {
        std::int32_t Running = 0;
        for (const int File : Files)
        {
            char Buffer[512];
            const ssize_t Size = pread(File, Buffer, sizeof(Buffer) - 1, 0);
            const std::string_view Line(Buffer, Size > 0 ? static_cast<std::size_t>(Size) : 0);
            const std::size_t NameEnd = Line.rfind(')');
            Running += NameEnd != std::string_view::npos && NameEnd + 2 < Line.size() && Line[NameEnd + 2] == 'R';
        }
        return Running;
    }

private:
    std::vector<int> Files;
};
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
            ParallelFor("Concurrent", 4, 1, [&Log, Loop](std::int32_t Index) { Log.Record(Loop * 4 + Index); });
        }
    };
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
    FTaskPool::SetThreadingEnabled(true);
    EXPECT_EQ(FTaskPool::GetNumWorkerThreads(), FTaskPool::DefaultWorkerCount());
}

TEST(ParallelFor, WorkersThatAFourIndexLoopDoesNotNeedSleep)
{
    // Four-index loops of a few microseconds each, back to back on a large pool: between loops only the three
    // workers that helped poll for the next one and the rest sleep, so they never crowd the cores that the owner
    // runs on. Were every idle worker to poll, all thirteen threads would be running.
    FTaskPool Pool(12);
    double Results[4] = {};
    auto Body = [&Results](std::int32_t Index)
    {
        for (int Step = 0; Step < 2000; ++Step)
        {
            Results[Index] += std::sqrt(Index + Step + 1.0);
        }
    };
    using FBodyType = decltype(Body);
    const FRunningThreadCounter Threads;
    std::vector<std::int32_t> RunningCounts;
    for (int Sample = 0; Sample < 15; ++Sample)
    {
        for (int Repeat = 0; Repeat < 100; ++Repeat)
        {
            Pool.Run(
                4, 1, [](void* Context, std::int32_t Index) { (*static_cast<FBodyType*>(Context))(Index); }, &Body);
        }
        RunningCounts.push_back(Threads.Count());
    }
    std::sort(RunningCounts.begin(), RunningCounts.end());
    // The caller and three pollers, with room for workers that a busy machine has woken but not yet run.
    EXPECT_LE(RunningCounts[RunningCounts.size() / 2], 8);
    EXPECT_GT(Results[3], 0.0);
}

TEST(PlatformCores, HyperthreadsOfOneCoreCountOnce)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<std::int32_t, std::int32_t>> Ids;
        std::int32_t Expected;
    };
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
