/*
 * Checks the split that trades lift between the front and rear vertical nozzles to reach a
 * requested pitch acceleration while holding the roll. Worked figures fix the ordinary and the
 * limited results. The remaining tests compare with the direct split where no pitch can or should
 * be added, and cover an off-centre load and full roll. Mass and layout come from the test kit,
 * and the solver returns accelerations per newton of nozzle thrust.
 */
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
        // Requested is Reference times Authority, signed like the stick; Allocated is what the
        // nozzles can deliver. In the last case 2 x 12.029 = 24.058 is asked for and 13.048 is
        // reached.
        double Reference, Requested, Allocated;
        bool bLimited;
    };
    // At half collective the total stays at 4 x 0.5 = 2, since the rear gains what the front
    // loses. At full collective the rear is already at 1, so pitch can only come from closing the
    // front, and the total drops from 4 to about 2.77.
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
    // One nozzle's full thrust turns the per-newton results into the rad/s2 of the table.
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
        // An upper bound only: pitch may cost lift, but must not add any beyond the collective.
        EXPECT_LE(Sum(Result.Fractions), 4.0 * Case.Collective + 1e-9);
    }
}

// Equality is exact on purpose: without a pitch demand the result has to be the direct split
// itself, not a search result that agrees up to rounding.
TEST(KorvathRcsPitchAllocation, NoPitchGivesTheDirectSplitExactly)
{
    FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
    FRcsTestKit Kit(Settings);
    const FKorvathMassProperties Mass = Kit.Mass();
    const FKorvathRcsNozzleLayout Layout = Kit.Layout();
    struct FCase
    {
        double Collective, Roll, Pitch, Authority;
    };
    // The last two cases reach zero demand in other ways: a stick deflection of 5e-10, small
    // enough to count as centred, and an authority of 0 with the stick at 0.6.
    const FCase Cases[] = {{0.5, 0.0, 0.0, 1.0},
                           {0.8, 0.4, 0.0, 1.0},
                           {1.0, -1.0, 0.0, 2.0},
                           {0.3, 1.0, 5e-10, 1.0},
                           {0.7, -0.2, 0.6, 0.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "c " << Case.Collective << " r " << Case.Roll << " P " << Case.Pitch << " A "
                                        << Case.Authority);
        bool bSaturated = false;
        const FKorvathRcsVerticalFractions Direct =
            SolveRcsDirectSplit(Case.Collective, Case.Roll, 0.0, Mass, Layout, bSaturated);
        const FKorvathRcsPitchAllocation Result =
            SolveRcsPitchCompensated(Case.Collective, Case.Roll, Case.Pitch, Case.Authority, Mass, Layout);
        EXPECT_EQ(Result.Fractions, Direct);
        EXPECT_EQ(Result.Reference, 0.0);
        EXPECT_EQ(Result.Requested, 0.0);
        EXPECT_EQ(Result.Allocated, 0.0);
        EXPECT_EQ(Result.RollError, 0.0);
        EXPECT_FALSE(Result.bPitchLimited);
        EXPECT_EQ(Result.bSaturated, bSaturated);
    }
}

TEST(KorvathRcsPitchAllocation, OffCentreLoadKeepsTheRollAndGivesTheRequestedPitch)
{
    FRcsTestKit Kit;
    Kit.Model.Configuration.CargoMass = 250.0;
    Kit.Model.Configuration.CargoOffsetY = 0.35;
    const FKorvathMassProperties Mass = Kit.Mass();
    // Makes sure the cargo really shifts the centre of mass; otherwise the test would pass on a
    // symmetric body and prove nothing.
    ASSERT_GT(Mass.CenterOfMass.Y, 0.01);
    const FKorvathRcsNozzleLayout Layout = Kit.Layout();
    for (const double Pitch : {-0.4, 0.3})
    {
        SCOPED_TRACE(Pitch);
        const FKorvathRcsPitchAllocation Result = SolveRcsPitchCompensated(0.6, 0.2, Pitch, 1.0, Mass, Layout);
        EXPECT_FALSE(Result.bPitchLimited);
        EXPECT_GT(Result.Reference, 0.0);
        // The limits scale with Reference because per-newton accelerations are far below 1, and a
        // fixed 1e-9 would be loose by comparison.
        EXPECT_NEAR(Result.Allocated, Result.Requested, 1e-9 * Result.Reference);
        EXPECT_NEAR(Result.RollError, 0.0, 1e-9 * Result.Reference);
        EXPECT_EQ(Result.Requested > 0.0, Pitch > 0.0);
        // Positive pitch loads the rear pair.
        EXPECT_EQ(Result.Fractions[2] > Result.Fractions[0], Pitch > 0.0);
    }
}

// A zero inertia tensor has no inverse, so no angular acceleration can be worked out. The stick's
// pitch is then dropped and reported as limited, with a request of 0, while collective and roll
// still act.
TEST(KorvathRcsPitchAllocation, SingularInertiaFallsBackToTheRollOnlySplit)
{
    const FRcsTestKit Kit;
    FKorvathMassProperties Mass = Kit.Mass();
    Mass.InertiaTensor = FKorvathMassProperties::Zero();
    const FKorvathRcsNozzleLayout Layout = Kit.Layout();
    bool bSaturated = false;
    const FKorvathRcsVerticalFractions Direct = SolveRcsDirectSplit(0.5, 0.3, 0.0, Mass, Layout, bSaturated);
    const FKorvathRcsPitchAllocation Result = SolveRcsPitchCompensated(0.5, 0.3, 0.5, 1.0, Mass, Layout);
    EXPECT_EQ(Result.Fractions, Direct);
    EXPECT_TRUE(Result.bPitchLimited);
    EXPECT_EQ(Result.Requested, 0.0);
}

TEST(KorvathRcsPitchAllocation, FullRollKeepsTheClosedSideClosed)
{
    const FRcsTestKit Kit;
    for (const double Roll : {-1.0, 1.0})
    {
        SCOPED_TRACE(Roll);
        const FKorvathRcsPitchAllocation Result =
            SolveRcsPitchCompensated(0.5, Roll, 0.5, 1.0, Kit.Mass(), Kit.Layout());
        // Roll 1 gives Closed = 1, so nozzles 1 and 3 must be shut and 0 and 2 carry the lift;
        // roll -1 swaps the sides.
        const int Closed = Roll > 0.0 ? 1 : 0;
        // Exactly zero, not nearly: a trace left by the pitch search would open a valve on the
        // closed side.
        EXPECT_EQ(Result.Fractions[Closed], 0.0);
        EXPECT_EQ(Result.Fractions[Closed + 2], 0.0);
        EXPECT_GT(Result.Fractions[1 - Closed] + Result.Fractions[3 - Closed], 0.0);
    }
}
