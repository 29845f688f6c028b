// A small fork-join for the course build on plain threads: independent pieces of work run at once and write to
// places fixed beforehand, so a build comes out the same whatever the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

// Threads a course build uses by default: the hardware's, at least 1.
inline std::int32_t GetCourseBuildThreadCount()
{
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs Work(Task) for every Task in [0, TaskCount) on up to ThreadCount threads (the calling one included), tasks
// handed out in order as threads come free; returns when all are done. A thread that cannot be started leaves its
// share to the others.
template <typename FWork> void RunCourseTasks(std::int32_t ThreadCount, std::size_t TaskCount, FWork&& Work)
{
    const std::size_t Threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(ThreadCount, 1)), TaskCount);
    if (Threads <= 1)
    {
        for (std::size_t Task = 0; Task < TaskCount; ++Task)
        {
            Work(Task);
        }
        return;
    }
    std::atomic<std::size_t> Next{0};
    const auto Drain = [&]
    {
        for (std::size_t Task = Next.fetch_add(1); Task < TaskCount; Task = Next.fetch_add(1))
        {
            Work(Task);
        }
    };
    std::vector<std::thread> Helpers;
    Helpers.reserve(Threads - 1);
    for (std::size_t I = 1; I < Threads; ++I)
    {
        try
        {
            Helpers.emplace_back(Drain);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    Drain();
    for (std::thread& Helper : Helpers)
    {
        Helper.join();
    }
}

// Runs Work(Begin, End) over [0, Count) cut into contiguous ranges of about Count / (4 ThreadCount) items.
template <typename FWork> void RunCourseRanges(std::int32_t ThreadCount, std::size_t Count, FWork&& Work)
{
    const std::size_t Pieces = std::max<std::size_t>(
        1, std::min<std::size_t>(Count / 256 + 1, 4 * static_cast<std::size_t>(std::max(ThreadCount, 1))));
    RunCourseTasks(ThreadCount, Pieces,
                   [&](std::size_t Piece) { Work(Count * Piece / Pieces, Count * (Piece + 1) / Pieces); });
}

// Runs two pieces of work at once (one after the other on a single thread) and returns when both are done.
template <typename FFirst, typename FSecond>
void RunCourseBoth(std::int32_t ThreadCount, FFirst&& First, FSecond&& Second)
{
    RunCourseTasks(std::min(ThreadCount, 2), 2,
                   [&](std::size_t Task)
                   {
                       if (Task == 0)
                       {
                           First();
                       }
                       else
                       {
                           Second();
                       }
                   });
}
