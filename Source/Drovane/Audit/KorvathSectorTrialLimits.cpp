/*
 * Works out the distance, speed and time limit for a trial of one course section. The section
 * number picks the rule: some sections have fixed figures, while others take their distance from
 * the centreline, less the part already behind the start point. In some of these the time limit
 * grows with the distance, as a multiple of the ideal driving time.
 */
#include "Drovane/Audit/KorvathSectorTrialLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
// The plan length of the section's first straight run: its segments from the first one up to the first whose
// direction turns away from it.
double FirstStraightLength(const FKorvathCenterline& Centerline, std::int32_t Sector)
{
    double Sum = 0.0;
    bool bStarted = false;
    double FirstX = 0.0;
    double FirstY = 0.0;
    for (std::size_t Index = 0; Index + 1 < Centerline.size(); ++Index)
    {
        if (Centerline[Index].Section != Sector)
        {
            if (bStarted)
            {
                break;
            }
            continue;
        }
        const double Length = GetSegmentPlanLength(Centerline, Index);
        // A zero-length segment gets the direction (0, 0) instead of a division by zero. Its dot
        // product is then 0, so it ends a run already begun.
        const double DirX = Length > 0.0 ? (Centerline[Index + 1].X - Centerline[Index].X) / Length : 0.0;
        const double DirY = Length > 0.0 ? (Centerline[Index + 1].Y - Centerline[Index].Y) / Length : 0.0;
        if (!bStarted)
        {
            bStarted = true;
            FirstX = DirX;
            FirstY = DirY;
        }
        else if (DirX * FirstX + DirY * FirstY < 0.999999999)
        {
            // The dot product of two unit vectors is the cosine of the turn, so about 0.0026
            // degrees is allowed. It is measured from the first segment, so slow curvature cannot
            // add up.
            break;
        }
        Sum += Length;
    }
    return Sum;
}
} // namespace

FKorvathSectorTrialLimits ComputeSectorTrialLimits(const FKorvathCenterline& Centerline, std::int32_t Sector,
                                                   double StartStationM)
{
    double LongestSection = 0.0;
    for (const FKorvathCenterlinePoint& Point : Centerline)
    {
        if (Point.Section == Sector)
        {
            LongestSection = std::max(LongestSection, Point.SectionLength);
        }
    }
    // The rest of the section from the start point, plus 1.5 m to leave it.
    const double Rest = 1.5 - StartStationM + LongestSection;
    const double Rest3 = std::max(Rest, 3.0);

    FKorvathSectorTrialLimits Limits;
    switch (Sector)
    {
    case 1:
        Limits = {19.0, 1.2, 30.0};
        break;
    case 2:
    case 7:
    case 11:
        Limits = {std::clamp(Rest, 8.0, 36.0), 1.6, 60.0};
        break;
    case 3:
    {
        const double Required = std::max(1.0 - StartStationM + FirstStraightLength(Centerline, Sector), 3.0);
        Limits = {Required, 1.2, std::max(Required / 1.2 * 4.0, 30.0)};
        break;
    }
    case 4:
    case 5:
    case 6:
        // 30/11 is 3/1.1, three times the ideal driving time: 33 m gives 90 + 30 = 120 s.
        Limits = {Rest3, 1.1, Rest3 * 30.0 / 11.0 + 30.0};
        break;
    case 12:
        Limits = {Rest3, 0.9, Rest3 * 10.0 / 3.0 + 45.0};
        break;
    case 13:
        Limits = {8.0, 2.0, 120.0};
        break;
    case 14:
        Limits = {15.0, 1.6, 30.0};
        break;
    case 15:
    {
        const double Required = std::clamp(Rest, 8.0, 36.0);
        Limits = {Required, 1.2, Required * 5.0 / 3.0 + 30.0};
        break;
    }
    default:
        break;
    }
    return Limits;
}
