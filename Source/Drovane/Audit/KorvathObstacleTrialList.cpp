#include "Drovane/Audit/KorvathObstacleTrialList.h"

#include "Drovane/Shared/KorvathTextMatch.h"

#include <cstdio>
#include <optional>

namespace
{
constexpr std::int32_t SectionCount = 16;
constexpr std::int32_t OpenGapSection = 9;  // the jump gap itself: no recovery point to start a stage trial from
constexpr std::int32_t GapTrialSection = 8; // the take-off section the gap trials start on

FKorvathObstacleTrial MakeStageTrial(std::string Name, std::int32_t Section)
{
    FKorvathObstacleTrial Trial;
    Trial.Name = std::move(Name);
    Trial.Sector = Section;
    // Provisional: the trial sets its own limits from the section and its start point when it begins.
    Trial.RequiredRouteProgressM = Section == 1 ? 19.0 : (Section == 6 ? 12.0 : (Section == 14 ? 15.0 : 3.0));
    return Trial;
}

FKorvathObstacleTrial MakeGapTrial(std::string Name, bool bRcs)
{
    FKorvathObstacleTrial Trial;
    Trial.Name = std::move(Name);
    Trial.Sector = GapTrialSection;
    Trial.bGap = true;
    Trial.bRcs = bRcs;
    return Trial;
}

// The whole-number part of a decimal text (an optional sign, digits, at most one point, at least one digit);
// nullopt for any other text. Values far outside the section range are clamped so that they cannot overflow.
std::optional<std::int32_t> ParseSectionNumber(std::string_view Text)
{
    std::size_t Index = 0;
    bool bNegative = false;
    if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-'))
    {
        bNegative = Text[Index] == '-';
        ++Index;
    }
    bool bPoint = false;
    bool bDigit = false;
    std::int64_t Whole = 0;
    for (; Index < Text.size(); ++Index)
    {
        const char C = Text[Index];
        if (C == '.' && !bPoint)
        {
            bPoint = true;
        }
        else if (C >= '0' && C <= '9')
        {
            bDigit = true;
            if (!bPoint && Whole < 1000)
            {
                Whole = Whole * 10 + (C - '0');
            }
        }
        else
        {
            return std::nullopt;
        }
    }
    if (!bDigit)
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(bNegative ? -Whole : Whole);
}
} // namespace

FKorvathObstacleTrialList BuildObstacleTrialList(std::string_view Mode)
{
    FKorvathObstacleTrialList List;
    if (KorvathText::EqualsIgnoreCase(Mode, "All"))
    {
        for (std::int32_t Section = 0; Section < SectionCount; ++Section)
        {
            if (Section != OpenGapSection)
            {
                char Name[16];
                std::snprintf(Name, sizeof(Name), "Stage%d", static_cast<int>(Section));
                List.Trials.push_back(MakeStageTrial(Name, Section));
            }
        }
        List.Trials.push_back(MakeGapTrial("GapNoRcs", false));
        List.Trials.push_back(MakeGapTrial("GapRcs", true));
        return List;
    }
    if (KorvathText::EqualsIgnoreCase(Mode, "GapNoRcs") || KorvathText::EqualsIgnoreCase(Mode, "GapRcs"))
    {
        List.Trials.push_back(MakeGapTrial(std::string(Mode), KorvathText::EqualsIgnoreCase(Mode, "GapRcs")));
        return List;
    }
    constexpr std::string_view StagePrefix = "Stage";
    if (KorvathText::StartsWithIgnoreCase(Mode, StagePrefix))
    {
        const std::optional<std::int32_t> Section = ParseSectionNumber(Mode.substr(StagePrefix.size()));
        if (Section.has_value() && *Section >= 0 && *Section < SectionCount && *Section != OpenGapSection)
        {
            List.Trials.push_back(MakeStageTrial(std::string(Mode), *Section));
        }
        else
        {
            List.FailedCheck = "Stage mode must name a recoverable sector 0..15 except the open gap 9";
        }
        return List;
    }
    if (!KorvathText::EqualsIgnoreCase(Mode, "Overview"))
    {
        List.FailedCheck = "Unknown obstacle audit mode";
    }
    return List;
}
