/*
 * Checks the table that turns a unit tyre's penetration back into its depth, along with the rate
 * of depth per penetration. Entry values must invert to their own depths, while depths between
 * entries are compared with the direct plane integral that UnitPenetration evaluates. The
 * remaining tests cover strict growth near zero and saturation at both ends of the range.
 */
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"

#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Penetration of the unit tyre pressed Depth (radius units) into flat ground.
double UnitPenetration(double Depth)
{
    // The centre sits at 1 - Depth with radius 1, so the lowest point lies Depth below the plane z
    // = 0; Depth 0.075 puts the centre at 0.925 and the bottom at -0.075.
    const FKorvathWheelShape Unit = MakeWheelShape({0.0, 0.0, 1.0 - Depth}, {0.0, 1.0, 0.0}, 1.0, 2.0);
    FKorvathCourseVector Up{0.0, 0.0, 1.0};
    return IntegrateSectionAgainstPlane(Unit, Up, 0.0).Penetration;
}
} // namespace

TEST(KorvathTyreProfileTable, TableStartsAtZeroAndGrows)
{
    const FKorvathTyreProfileTable& Table = GetTyreProfileTable();
    EXPECT_EQ(Table.Penetration[0], 0.0);
    EXPECT_EQ(Table.DepthRate[0], 0.0);
    for (int Index = 1; Index < FKorvathTyreProfileTable::EntryCount; ++Index)
    {
        // Strict growth keeps the inverse single-valued; two equal neighbours would leave a
        // penetration without a unique depth.
        ASSERT_GT(Table.Penetration[Index], Table.Penetration[Index - 1]) << "entry " << Index;
    }
    EXPECT_EQ(&Table, &GetTyreProfileTable());
}

TEST(KorvathTyreProfileTable, EntryValuesInvertToTheirDepth)
{
    const FKorvathTyreProfileTable& Table = GetTyreProfileTable();
    for (int Index : {1, 2, 7, 100, 1024, 2048, 3000, 4095})
    {
        const FKorvathValueRate Got = InvertTyreProfile(Table, Table.Penetration[Index]);
        // Entries are spaced 1/2048 of a radius apart, so entry 1024 stands for depth 0.5.
        EXPECT_NEAR(Got.Value, Index / 2048.0, 1e-12) << "entry " << Index;
        EXPECT_NEAR(Got.Rate, 1.0 / Table.DepthRate[Index], 1e-9 / Table.DepthRate[Index]) << "entry " << Index;
    }
}

TEST(KorvathTyreProfileTable, LookupRecoversDepthsBetweenEntries)
{
    struct FCase
    {
        const char* Name;
        double Depth;
        double Tolerance; // relative; the cubic segments fit the profile least well near zero depth
    };
    // The shallow cases sit in the first segment, where the rate starts from 0 and Newton alone would stall.
    const FCase Cases[] = {{"a tenth of the first step", 0.1 / 2048.0, 2e-2},
                           {"half the first step", 0.5 / 2048.0, 2e-2},
                           {"second segment", 1.37 / 2048.0, 1e-3},
                           {"3 cm on a 0.4 m tyre", 0.075, 1e-6},
                           {"deep", 0.61, 1e-6},
                           {"past the rim", 1.3, 1e-6}};
    for (const FCase& Case : Cases)
    {
        const double X = UnitPenetration(Case.Depth);
        const FKorvathValueRate Got = TyreProfileTable(X);
        EXPECT_NEAR(Got.Value, Case.Depth, Case.Tolerance * Case.Depth) << Case.Name;
        // The step scales with the depth so that even the shallowest case keeps Depth - H
        // positive. Depth change over penetration change gives the inverse slope directly.
        const double H = 1e-4 * Case.Depth;
        const double Rate = 2.0 * H / (UnitPenetration(Case.Depth + H) - UnitPenetration(Case.Depth - H));
        EXPECT_NEAR(Got.Rate, Rate, 5.0 * Case.Tolerance * Rate) << Case.Name;
    }
}

TEST(KorvathTyreProfileTable, LookupIsMonotonicThroughTheFirstSegments)
{
    const FKorvathTyreProfileTable& Table = GetTyreProfileTable();
    double Previous = 0.0;
    // Growing X by a fifth each time spreads the samples evenly over the orders of magnitude;
    // stopping before entry 3 bounds the depth by 3/2048.
    for (double X = 1e-18; X < Table.Penetration[3]; X *= 1.2)
    {
        const FKorvathValueRate Got = TyreProfileTable(X);
        ASSERT_GT(Got.Value, Previous) << "x " << X;
        ASSERT_LT(Got.Value, 3.0 / 2048.0) << "x " << X;
        ASSERT_GT(Got.Rate, 0.0) << "x " << X;
        Previous = Got.Value;
    }
}

TEST(KorvathTyreProfileTable, OutOfRangeInputsSaturate)
{
    const FKorvathTyreProfileTable& Table = GetTyreProfileTable();
    struct FCase
    {
        const char* Name;
        double X;
        double Depth;
    };
    const FCase Cases[] = {{"zero", 0.0, 0.0},
                           {"negative", -1.0, 0.0},
                           {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0},
                           {"deepest entry", Table.Penetration[4096], 2.0},
                           {"beyond", 1e9, 2.0}};
    for (const FCase& Case : Cases)
    {
        // The rate is zero even exactly at entry 4096, where the result is already held at depth
        // 2.
        const FKorvathValueRate Got = InvertTyreProfile(Table, Case.X);
        EXPECT_EQ(Got.Value, Case.Depth) << Case.Name;
        EXPECT_EQ(Got.Rate, 0.0) << Case.Name;
    }
}
