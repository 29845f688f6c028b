#include "Drovane/Course/KorvathIdTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Ids are dense and follow first sight whatever the table's size: through many growths from a small start, with
// hashes that share their slot bits, share their tag or are wholly equal for different keys.
TEST(IdTable, HandsOutIdsInOrderOfFirstSightThroughGrowth)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t (*HashOf)(std::uint64_t Key);
    };
    const FCase Cases[] = {
        {"spread hashes", [](std::uint64_t Key) -> std::uint64_t { return Key * 0x9e3779b97f4a7c15ull; }},
        {"one slot, distinct tags", [](std::uint64_t Key) -> std::uint64_t { return Key << 32; }},
        {"distinct slots, one tag", [](std::uint64_t Key) -> std::uint64_t { return Key; }},
        {"one hash for every key", [](std::uint64_t) -> std::uint64_t { return std::uint64_t{42}; }},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathIdTable Table(1);
        std::vector<std::uint64_t> Keys; // by id
        std::mt19937_64 Random(5);
        // 300 distinct keys, each looked up several times in a random order after its first sight.
        std::vector<std::uint64_t> Stream;
        for (std::uint64_t Key = 0; Key < 300; ++Key)
        {
            Stream.push_back(Key);
            for (int Repeat = 0; Repeat < 2; ++Repeat)
            {
                Stream.push_back(Random() % (Key + 1));
            }
        }
        std::vector<std::int32_t> IdOfKey(300, -1);
        for (const std::uint64_t Key : Stream)
        {
            const std::int32_t Id = Table.FindOrAdd(
                Case.HashOf(Key),
                [&](std::int32_t Existing) { return Keys[static_cast<std::size_t>(Existing)] == Key; },
                [&] { Keys.push_back(Key); });
            if (IdOfKey[Key] < 0)
            {
                // First sight: the next id.
                ASSERT_EQ(Id, static_cast<std::int32_t>(Keys.size()) - 1) << Case.Name << ", key " << Key;
                IdOfKey[Key] = Id;
            }
            ASSERT_EQ(Id, IdOfKey[Key]) << Case.Name << ", key " << Key;
        }
        EXPECT_EQ(Keys.size(), 300u) << Case.Name;
    }
}
