// The blocking parallel loop over an index range, run on the process's worker pool with the caller helping.
#pragma once

#include "Engine/Tasks/TaskPool.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace TasksPrivate
{
void RunParallelFor(std::int32_t Num, std::int32_t MinBatchSize, void (*Body)(void*, std::int32_t), void* Context,
                    EParallelForFlags Flags);
}

// Calls Body(Index) once for every Index in [0, Num) and returns when every call has finished. Calls may run on
// any worker thread and on the caller, in any order; with threading off, with ForceSingleThread, or for a single
// index they run on the caller in order. DebugName names the loop for diagnostics only.
template <typename FBody>
void ParallelFor(std::string_view DebugName, std::int32_t Num, std::int32_t MinBatchSize, FBody&& Body,
                 EParallelForFlags Flags = EParallelForFlags::None)
{
    using FBodyType = std::remove_reference_t<FBody>;
    TasksPrivate::RunParallelFor(
        Num, MinBatchSize, [](void* Context, std::int32_t Index) { (*static_cast<FBodyType*>(Context))(Index); },
        const_cast<void*>(static_cast<const void*>(&Body)), Flags);
}

template <typename FBody> void ParallelFor(std::int32_t Num, FBody&& Body)
{
    ParallelFor("ParallelFor", Num, 1, static_cast<FBody&&>(Body));
}
