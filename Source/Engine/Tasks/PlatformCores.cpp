/*
 * Counts physical cores from the Linux topology files of the processors in the affinity mask, and
 * falls back to the logical count when no core id can be read. Both counts are taken on first use
 * and kept in static locals, so a later change of affinity is not noticed.
 */
#include "Engine/Tasks/PlatformCores.h"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>

namespace
{
// Out is left untouched on failure, so a caller's default survives.
bool ReadIntegerFile(const std::string& Path, std::int32_t& Out)
{
    std::ifstream File(Path);
    long long Value = 0;
    if (!(File >> Value))
    {
        return false;
    }
    Out = static_cast<std::int32_t>(Value);
    return true;
}

std::int32_t ReadPhysicalCores()
{
    cpu_set_t Allowed;
    CPU_ZERO(&Allowed);
    const bool bHaveAffinity = sched_getaffinity(0, sizeof(Allowed), &Allowed) == 0;

    std::vector<std::pair<std::int32_t, std::int32_t>> Pairs;
    for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu)
    {
        // Without a mask each index up to CPU_SETSIZE is tried, and those lacking a core_id file
        // drop out below.
        if (bHaveAffinity && !CPU_ISSET(Cpu, &Allowed))
        {
            continue;
        }
        const std::string Topology = "/sys/devices/system/cpu/cpu" + std::to_string(Cpu) + "/topology/";
        std::int32_t Package = 0;
        std::int32_t Core = 0;
        if (!ReadIntegerFile(Topology + "core_id", Core))
        {
            continue;
        }
        // An unreadable package id leaves 0, so the core still counts.
        ReadIntegerFile(Topology + "physical_package_id", Package);
        Pairs.emplace_back(Package, Core);
    }
    const std::int32_t Count = FPlatformCores::CountDistinctCores(Pairs);
    // Without a readable topology every logical processor counts as a core.
    return Count > 0 ? Count : FPlatformCores::NumberOfCoresIncludingHyperthreads();
}
} // namespace

std::int32_t FPlatformCores::NumberOfCores()
{
    static const std::int32_t Cores = ReadPhysicalCores();
    return Cores;
}

std::int32_t FPlatformCores::NumberOfCoresIncludingHyperthreads()
{
    static const std::int32_t Logical =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
    return Logical;
}

std::int32_t
FPlatformCores::CountDistinctCores(const std::vector<std::pair<std::int32_t, std::int32_t>>& PackageAndCoreIds)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> Sorted = PackageAndCoreIds;
    std::sort(Sorted.begin(), Sorted.end());
    // unique drops only adjacent repeats, hence the sort: (0,0), (0,1), (0,0), (0,1) gives 2.
    return static_cast<std::int32_t>(std::unique(Sorted.begin(), Sorted.end()) - Sorted.begin());
}
