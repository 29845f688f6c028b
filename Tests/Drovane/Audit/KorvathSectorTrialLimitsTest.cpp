/*
 * Checks ComputeSectorTrialLimits, which turns a route, a sector and a start station into a
 * required distance, a target speed and a time limit. The table test uses the small route from
 * MakeRoute, whose short and long sectors push the distance onto its lower and upper bounds as
 * well as between them. The second test builds a longer straight, so that the time limit of sector
 * 3 rises above its floor.
 */
#include "Drovane/Audit/KorvathSectorTrialLimits.h"

#include <gtest/gtest.h>

namespace
{
// A hand-made route: sector 3 runs 8 m straight east and then turns north; the other sectors are single straight
// segments of the given lengths. The station fields are set as the station pass would.
FKorvathCenterline MakeRoute()
{
    struct FRun
    {
        std::int32_t Section;
        double Length; // m
    };
    FKorvathCenterline Points;
    double X = 0.0;
    // Length is that of the whole section, repeated on each of its points: sector 3 carries 13 m
    // (4 + 4 + 5) although its first straight is only 8 m.
    const auto Add = [&Points](double PointX, double PointY, std::int32_t Section, double Station, double Length)
    {
        FKorvathCenterlinePoint Point = MakeCenterlinePoint(PointX, PointY, 0.0, 8.0, Section, 0);
        Point.SectionStation = Station;
        Point.SectionLength = Length;
        Points.push_back(Point);
    };
    // Sector 3: 4 m + 4 m east, then 5 m north.
    Add(0.0, 0.0, 3, 0.0, 13.0);
    Add(4.0, 0.0, 3, 4.0, 13.0);
    Add(8.0, 0.0, 3, 8.0, 13.0);
    Add(8.0, 5.0, 2, 0.0, 40.0);
    X = 8.0;
    const double Y = 5.0;
    const FRun Runs[] = {{5, 10.0}, {12, 20.0}, {15, 5.0}, {7, 3.0}};
    double Previous = 40.0;
    for (const FRun& Run : Runs)
    {
        // A point's section names the run that starts there, so X moves on by the length of the
        // run before it: sector 2 covers 40 m from X = 8, which puts sector 5 at 48 and sector 12
        // at 58.
        X += Previous;
        Add(X, Y, Run.Section, 0.0, Run.Length);
        Previous = Run.Length;
    }
    X += Previous;
    Add(X, Y, 0, 0.0, 0.0);
    return Points;
}
} // namespace

TEST(SectorTrialLimits, FixedAndRestOfSectionSectors)
{
    const FKorvathCenterline Route = MakeRoute();
    struct FCase
    {
        const char* Name;
        std::int32_t Sector;
        double StartStation; // m into the section
        double Required;     // m
        double Target;       // m/s
        double Timeout;      // s
    };
    // The time limits written as sums are distance over target speed, times a factor, plus a fixed
    // allowance. Sector 5 from 2 m needs 1.5 - 2 + 10 = 9.5 m, and 9.5 / 1.1 * 3 + 30 equals the
    // 9.5 * 30 / 11 + 30 of its row.
    const FCase Cases[] = {
        {"sector 1 is fixed", 1, 0.0, 19.0, 1.2, 30.0},
        {"sector 13 is fixed", 13, 4.0, 8.0, 2.0, 120.0},
        {"sector 14 is fixed", 14, 2.0, 15.0, 1.6, 30.0},
        {"sector 0 takes the defaults", 0, 0.0, 3.0, 1.2, 30.0},
        {"the open gap takes the defaults", 9, 0.0, 3.0, 1.2, 30.0},
        // r = 1.5 - s0 + L, clamped to [8, 36]
        {"long sector 2 is capped at 36 m", 2, 0.0, 36.0, 1.6, 60.0},
        {"sector 2 near its end needs 8 m", 2, 39.0, 8.0, 1.6, 60.0},
        {"sector 2 midway", 2, 20.0, 21.5, 1.6, 60.0},
        {"short sector 7 needs 8 m", 7, 0.0, 8.0, 1.6, 60.0},
        // r3 = max(r, 3)
        {"sector 5 from 2 m", 5, 2.0, 9.5, 1.1, 9.5 * 30.0 / 11.0 + 30.0},
        {"sector 5 near its end needs 3 m", 5, 9.0, 3.0, 1.1, 3.0 * 30.0 / 11.0 + 30.0},
        {"sector 12 from 4 m", 12, 4.0, 17.5, 0.9, 17.5 * 10.0 / 3.0 + 45.0},
        {"short sector 15", 15, 0.0, 8.0, 1.2, 8.0 * 5.0 / 3.0 + 30.0},
        // the first straight of sector 3 is 8 m long: max(1 - s0 + 8, 3)
        {"sector 3 from its start", 3, 0.0, 9.0, 1.2, 30.0},
        {"sector 3 past its straight", 3, 7.5, 3.0, 1.2, 30.0},
        {"a sector missing from the route counts from no length", 6, 0.0, 3.0, 1.1, 3.0 * 30.0 / 11.0 + 30.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathSectorTrialLimits Limits = ComputeSectorTrialLimits(Route, Case.Sector, Case.StartStation);
        EXPECT_NEAR(Limits.RequiredRouteProgressM, Case.Required, 1e-9) << Case.Name;
        EXPECT_DOUBLE_EQ(Limits.TargetSpeedMps, Case.Target) << Case.Name;
        EXPECT_NEAR(Limits.TimeoutSeconds, Case.Timeout, 1e-9) << Case.Name;
    }
}

TEST(SectorTrialLimits, LongStraightOfSectorThreeTakesLongerThanThirtySeconds)
{
    FKorvathCenterline Route;
    // The fifth point belongs to sector 4 and only closes the 40 m straight.
    for (int Index = 0; Index <= 4; ++Index)
    {
        FKorvathCenterlinePoint Point = MakeCenterlinePoint(10.0 * Index, 0.0, 0.0, 8.0, Index < 4 ? 3 : 4, 0);
        Point.SectionLength = 40.0;
        Route.push_back(Point);
    }
    const FKorvathSectorTrialLimits Limits = ComputeSectorTrialLimits(Route, 3, 1.0);
    EXPECT_NEAR(Limits.RequiredRouteProgressM, 40.0, 1e-9);
    // About 133.3 s. By the same formula the 9 m case of the table comes to exactly 30 s and the 3
    // m case to 10 s, which is raised to 30 s.
    EXPECT_NEAR(Limits.TimeoutSeconds, 40.0 / 1.2 * 4.0, 1e-9);
}
