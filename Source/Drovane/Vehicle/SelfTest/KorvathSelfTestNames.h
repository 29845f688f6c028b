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

// The families that script the vehicle beside its own profiles.
inline bool IsAnyFamily(std::string_view Name)
{
    for (const std::string_view Family : {"Physics", "Suspension", "Brake", "Contact", "Rcs"})
    {
        if (IsFamily(Name, Family))
        {
            return true;
        }
    }
    return false;
}
} // namespace KorvathSelfTestNames
