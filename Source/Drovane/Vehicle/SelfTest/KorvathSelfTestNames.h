// How a self-test's name selects what runs: a family by the beginning of the name, a scenario by the whole name,
// a variant by a word anywhere in it; every comparison ignores letter case.
#pragma once

#include "Drovane/Shared/KorvathTextMatch.h"

#include <string_view>

namespace KorvathSelfTestNames
{
inline bool IsFamily(std::string_view Name, std::string_view Family)
{
    return KorvathText::StartsWithIgnoreCase(Name, Family);
}

inline bool IsScenario(std::string_view Name, std::string_view Scenario)
{
    return KorvathText::EqualsIgnoreCase(Name, Scenario);
}

inline bool HasWord(std::string_view Name, std::string_view Word)
{
    return KorvathText::ContainsIgnoreCase(Name, Word);
}

// The physics family runs only the scenarios it knows: a near miss of one of them would run the bare placement and
// be judged by the every-test checks alone. The other families give any name under their prefix a general
// treatment by the words in it.
inline bool IsPhysicsScenario(std::string_view Name)
{
    for (const std::string_view Scenario : {"Physics", "PhysicsSmall", "PhysicsLarge", "PhysicsLeftShoulder",
                                            "PhysicsRightShoulder", "PhysicsPlatform", "PhysicsModes"})
    {
        if (IsScenario(Name, Scenario))
        {
            return true;
        }
    }
    return false;
}

// The families that script the vehicle beside its own profiles.
inline bool IsAnyFamily(std::string_view Name)
{
    if (IsFamily(Name, "Physics"))
    {
        return IsPhysicsScenario(Name);
    }
    for (const std::string_view Family : {"Suspension", "Brake", "Contact", "Rcs"})
    {
        if (IsFamily(Name, Family))
        {
            return true;
        }
    }
    return false;
}
} // namespace KorvathSelfTestNames
