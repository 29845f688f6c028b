// The answer of an insert-or-find on the open hash index.
#pragma once

#include <cstdint>

struct FKorvathKeyInsert
{
    std::int64_t Value = -1; // the key's value after the call; -1 when the index is full or not built
    bool bInserted = false;  // the key was new
};
