// How many processor cores the machine has, physical and logical, for deciding whether parallel work pays off.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct FPlatformCores
{
    // Distinct physical cores of the processors this process may run on; at least 1. Read once and cached.
    static std::int32_t NumberOfCores();
    // Logical processors (hardware threads); at least 1.
    static std::int32_t NumberOfCoresIncludingHyperthreads();

    // The number of distinct (package id, core id) pairs: logical processors that share a pair are hyperthreads
    // of one core. Zero for an empty list.
    static std::int32_t CountDistinctCores(const std::vector<std::pair<std::int32_t, std::int32_t>>& PackageAndCoreIds);
};
