#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"

#include "RcsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double Sum(const FKorvathRcsVerticalFractions& Fractions)
{
    return Fractions[0] + Fractions[1] + Fractions[2] + Fractions[3];
}
} // namespace

TEST(KorvathRcsPitchAllocation, DefaultKitMatchesTheWorkedCases)
{
    // Figures in rad/s2 at a full tank: per-newton figures times one nozzle's full thrust.
    struct FCase
    {
        const char* Name;
        double Collective, Roll, Pitch, Authority;
        FKorvathRcsVerticalFractions Fractions;
        double Reference, Requested, Allocated;
        bool bLimited;
    };
    const FCase Cases[] = {
        {"half collective, half pitch",
         0.5,
         0.0,
         0.5,
         1.0,
         {0.26953, 0.26953, 0.73047, 0.73047},
         6.0145,
         6.0145,
         6.0145,
         false},
        {"full collective, half pitch",
         1.0,
         0.0,
         0.5,
         1.0,
         {0.38542, 0.38542, 1.0, 1.0},
         8.0193,
         8.0193,
         8.0193,
         false},
        {"full collective, full pitch, double authority",
         1.0,
         0.0,
         1.0,
         2.0,
         {0.0, 0.0, 1.0, 1.0},
         12.029,
         24.058,
         13.048,
         true},
    };
    const FRcsTestKit Kit;
    const double Thrust = Kit.Rcs.Settings.VerticalThrustN;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FKorvathRcsPitchAllocation Result =
            SolveRcsPitchCompensated(Case.Collective, Case.Roll, Case.Pitch, Case.Authority, Kit.Mass(), Kit.Layout());
        for (int Index = 0; Index < 4; ++Index)
        {
            EXPECT_NEAR(Result.Fractions[Index], Case.Fractions[Index], 5e-6) << "nozzle " << Index;
        }
        EXPECT_NEAR(Result.Reference * Thrust, Case.Reference, 5e-4);
        EXPECT_NEAR(Result.Requested * Thrust, Case.Requested, 5e-4);
        EXPECT_NEAR(Result.Allocated * Thrust, Case.Allocated, 5e-4);
        EXPECT_NEAR(Result.RollError * Thrust, 0.0, 1e-9);
        EXPECT_EQ(Result.bPitchLimited, Case.bLimited);
        EXPECT_EQ(Result.bSaturated, Case.bLimited);
        EXPECT_LE(Sum(Result.Fractions), 4.0 * Case.Collective + 1e-9);
    }
}
