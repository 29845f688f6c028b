/*
 * Tunes glibc's malloc threshold and trims its heap on request.
 */
#include "Engine/Core/PlatformMemory.h"

#include <malloc.h>

void FPlatformMemory::SetUpAllocator()
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockBytes));
}

void FPlatformMemory::Trim()
{
    malloc_trim(0);
}
