// How the process's heap gives memory back to the system, so that the scratch memory of a large build does not
// stay resident after the build has let go of it.
#pragma once

#include <cstddef>

struct FPlatformMemory
{
    // Blocks of this many bytes and more get pages of their own, returned to the system when they are freed.
    static constexpr std::size_t LargeBlockBytes = std::size_t{1} << 20;

    // Fixes the large-block size at LargeBlockBytes. Left to itself the C library raises that size to the largest
    // block freed so far, after which the blocks of a second large build land in the heap and their pages stay
    // resident when freed. Costs a mapping per large block, which the frame loop does not allocate. Idempotent; any
    // thread.
    static void SetUpAllocator();

    // Returns the heap's free pages to the system: after a large piece of data was let go and before another is
    // built, so that the two never add up in the resident set. A pass over the heap; any thread.
    static void Trim();
};
