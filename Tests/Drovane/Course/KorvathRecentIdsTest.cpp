#include "Drovane/Course/KorvathRecentIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Hashes whose top 12 bits, the slot, are the given number.
std::uint64_t InSlot(std::uint64_t Slot, std::uint64_t Low = 0)
{
    return Slot << 52 | Low;
}
} // namespace

// The memory may only ever answer with an id whose key matches; anything else is asked of the table behind it,
// whose answer is then remembered.
TEST(RecentIds, AnswersFromMemoryOnlyWhatMatches)
{
    struct FStep
    {
        const char* Name;
        std::uint64_t Hash;
        std::string Key;
        bool bAsked; // whether the table behind is asked
    };
    const FStep Steps[] = {
        {"first sight is asked", InSlot(5), "a", true},
        {"a repeat is remembered", InSlot(5, 1), "a", false},
        {"another slot is asked", InSlot(6), "b", true},
        {"a key sharing a slot is asked", InSlot(5, 2), "c", true},
        {"and replaces the slot's memory", InSlot(5, 3), "c", false},
        {"so the pushed-out key is asked again", InSlot(5, 4), "a", true},
        {"the other slot kept its key", InSlot(6, 5), "b", false},
    };
    FKorvathRecentIds Recent;
    std::vector<std::string> Keys; // the table behind: ids in order of first sight
    for (const FStep& Step : Steps)
    {
        bool bAsked = false;
        const std::int32_t Id = Recent.FindOrAsk(
            Step.Hash, [&](std::int32_t Existing) { return Keys[static_cast<std::size_t>(Existing)] == Step.Key; },
            [&]
            {
                bAsked = true;
                for (std::size_t I = 0; I < Keys.size(); ++I)
                {
                    if (Keys[I] == Step.Key)
                    {
                        return static_cast<std::int32_t>(I);
                    }
                }
                Keys.push_back(Step.Key);
                return static_cast<std::int32_t>(Keys.size() - 1);
            });
        EXPECT_EQ(bAsked, Step.bAsked) << Step.Name;
        ASSERT_GE(Id, 0) << Step.Name;
        EXPECT_EQ(Keys[static_cast<std::size_t>(Id)], Step.Key) << Step.Name;
    }
    EXPECT_EQ(Keys.size(), 3u);
}

// Neighbouring grid positions, as a course's corners are, spread over the slots as random hashes would.
TEST(RecentIds, QuickHashSpreadsNeighbouringPositions)
{
    std::vector<int> Used(4096, 0);
    for (int I = 0; I < 64; ++I)
    {
        for (int J = 0; J < 16; ++J)
        {
            ++Used[static_cast<std::size_t>(FKorvathRecentIds::QuickHash(100.0 + 0.075 * I, -40.0 + 0.1 * J, 1.25) >>
                                            52)];
        }
    }
    // 1024 keys thrown at random into 4096 slots fill about 906 of them.
    int Filled = 0;
    for (const int Count : Used)
    {
        Filled += Count > 0 ? 1 : 0;
    }
    EXPECT_GE(Filled, 860);
}
