/*
 * Checks the arithmetic behind the speed circuit report on small hand-made inputs, without
 * building a world. Three independent functions are covered: one walks a centreline and the lamps
 * beside it, one picks the start line cells out of a list of instances, and one sorts the wheels
 * of a vehicle state by surface. Centreline and lamps are in metres, while instance transforms are
 * in centimetres and their results in metres.
 */
#include "Drovane/Environment/KorvathSpeedCircuitMeasures.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Engine/Core/Rotator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
FKorvathCenterlinePoint Point(double X, double Y, double Width, std::int32_t Kind)
{
    return MakeCenterlinePoint(X, Y, 0.0, Width, 0, Kind);
}

// Sets only the base and the tower's plan size, which are what the column clearance is measured
// from.
FKorvathRouteLamp LampAt(double X, double Y, double Length, double Width)
{
    FKorvathRouteLamp Lamp;
    Lamp.Base = {X, Y, 0.0};
    Lamp.TowerLength = Length;
    Lamp.TowerWidth = Width;
    return Lamp;
}

// A 44 cm checker cell at (X, Y) cm, turned by Yaw degrees, with the given scale factor on its plan size.
FTransform Cell(double X, double Y, double Yaw = 0.0, double PlanScale = 0.44)
{
    return FTransform(FRotator(0.0, Yaw, 0.0), FVector(X, Y, 1.0), FVector(PlanScale, PlanScale, 0.016));
}
} // namespace

TEST(KorvathSpeedCircuitMeasures, RouteSumsLengthsBySurfaceAndTracksLaneWidths)
{
    // Each point gives its surface kind and width to the segment that starts there. The legs are
    // 50 m of kind 11 (asphalt), 10 m of kind 1 (dirt), 3 m of kind 7 (slippery) and a last one of
    // about 60.9 m of kind 4, which counts in the total alone.
    const FKorvathCenterline Line{Point(0, 0, 8.0, 11), Point(30, 40, 9.0, 1), Point(30, 50, 7.0, 7),
                                  Point(30, 53, 6.0, 4), Point(0, 0, 99.0, 11)};
    const FKorvathSpeedCircuitRoute Route = MeasureSpeedCircuitRoute(GetBasicTestLayout(), Line, {});
    EXPECT_DOUBLE_EQ(Route.AsphaltLength, 50.0);
    EXPECT_DOUBLE_EQ(Route.DirtLength, 10.0);
    EXPECT_DOUBLE_EQ(Route.SlipperyLength, 3.0);
    EXPECT_DOUBLE_EQ(Route.RouteLength, 50.0 + 10.0 + 3.0 + std::hypot(30.0, 53.0));
    // The closing point only ends the last segment: its width is not a lane's.
    EXPECT_DOUBLE_EQ(Route.MinimumLaneWidth, 6.0);
    EXPECT_DOUBLE_EQ(Route.MaximumLaneWidth, 9.0);
    EXPECT_DOUBLE_EQ(Route.MinimumColumnLaneClearance, 1e30) << "no lamps";
}

// A single point makes no segment, so even the lamp passed here is never measured and the
// clearance stays at 1e30.
TEST(KorvathSpeedCircuitMeasures, RouteOfFewerThanTwoPointsKeepsItsStartValues)
{
    for (const FKorvathCenterline& Line : {FKorvathCenterline{}, FKorvathCenterline{Point(1, 2, 8.0, 11)}})
    {
        const FKorvathSpeedCircuitRoute Route =
            MeasureSpeedCircuitRoute(GetBasicTestLayout(), Line, std::vector{LampAt(0, 0, 1, 1)});
        EXPECT_EQ(Route.RouteLength, 0.0);
        EXPECT_EQ(Route.AsphaltLength + Route.DirtLength + Route.SlipperyLength, 0.0);
        EXPECT_EQ(Route.MinimumLaneWidth, 1e30);
        EXPECT_EQ(Route.MaximumLaneWidth, 0.0);
        EXPECT_EQ(Route.MaximumBankDegrees, 0.0);
        EXPECT_EQ(Route.MinimumColumnLaneClearance, 1e30);
    }
}

TEST(KorvathSpeedCircuitMeasures, LaneWithoutWidthHasNoBankInsteadOfNaN)
{
    // Every section of the speed circuit, banked or not, on a lane of zero width.
    FKorvathCenterline Line;
    for (std::int32_t Section = 0; Section < 6; ++Section)
    {
        FKorvathCenterlinePoint P = MakeCenterlinePoint(10.0 * Section, 0.0, 0.0, 0.0, Section, 11);
        // Puts each point 5 m into a 40 m section, so it is inside the section and not on its
        // boundary.
        P.SectionLength = 40.0;
        P.SectionStation = 5.0;
        Line.push_back(P);
    }
    // Closes the loop, which gives the sixth section a segment of its own.
    Line.push_back(Line.front());
    const FKorvathSpeedCircuitRoute Route = MeasureSpeedCircuitRoute(GetBasicTestLayout(), Line, {});
    // NaN compares unequal to everything, so this also fails if a zero width spoils the angle.
    EXPECT_EQ(Route.MaximumBankDegrees, 0.0);
    EXPECT_EQ(Route.MinimumLaneWidth, 0.0);
}

TEST(KorvathSpeedCircuitMeasures, ColumnClearanceMeasuresFromTheNearestPointOfEachSegment)
{
    // The last two points coincide, which adds a segment of no length that must not upset the
    // nearest point search.
    const FKorvathCenterline Line{Point(0, 0, 8.0, 11), Point(100, 0, 8.0, 11), Point(100, 0.0, 8.0, 11)};
    struct FCase
    {
        const char* Name;
        FKorvathRouteLamp Lamp;
        double Expected; // m
    };
    // The tower reaches 0.56 of its plan diagonal, here 0.56 * 5 = 2.8 m. The lamp at (50, 10)
    // thus keeps 10 - 4 - 2.8 = 3.2 m, and the one inside the lane gets -5.8 m, as the clearance
    // may go negative.
    const double Reach = 0.56 * std::hypot(3.0, 4.0);
    const FCase Cases[] = {
        {"beside the middle", LampAt(50, 10, 3, 4), 10.0 - 4.0 - Reach},
        {"beyond the start", LampAt(-6, 8, 3, 4), 10.0 - 4.0 - Reach},
        {"inside the lane", LampAt(20, 1, 3, 4), 1.0 - 4.0 - Reach},
        {"no footprint", LampAt(100, -7, 0, 0), 3.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathSpeedCircuitRoute Route =
            MeasureSpeedCircuitRoute(GetBasicTestLayout(), Line, std::vector{Case.Lamp});
        EXPECT_NEAR(Route.MinimumColumnLaneClearance, Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(KorvathSpeedCircuitMeasures, StartCellsAreTheCheckerCellsOnTheLine)
{
    // Start line at (1000, 2000) cm heading +y: the frame's x runs along world y, its y along world -x.
    const FTransform Start(FRotator(0.0, 90.0, 0.0), FVector(1000.0, 2000.0, 0.0));
    const double HalfWidth = 4.0; // m
    struct FCase
    {
        const char* Name;
        std::vector<FTransform> Instances;
        std::int32_t Cells;
        double Width; // m
        double Kerb;  // m
        double Edge;  // m
        std::int32_t Overlaps;
    };
    // In "two across" the centres lie 1 m and 2 m to opposite sides, so the paint spans 1.22 +
    // 2.22 = 3.44 m and the farther cell sets both clearances. A cell 3.90 m out ends at 4.12 m,
    // beyond the 4 m edge, and its negative clearance outlasts the inner cell. One ending at 3.99
    // m is in the 0.23 m kerb strip but is no overlap, since only the road edge counts for that.
    const FCase Cases[] = {
        {"none", {}, 0, 0.0, -1.0, -1.0, 0},
        {"one on the centre", {Cell(1000, 2000)}, 1, 0.44, 4.0 - 0.23 - 0.22, 4.0 - 0.22, 0},
        {"turned a quarter", {Cell(1000, 2010, 90.0)}, 1, 0.44, 4.0 - 0.23 - 0.22, 4.0 - 0.22, 0},
        {"chevron scale", {Cell(1000, 2000, 0.0, 0.45)}, 0, 0.0, -1.0, -1.0, 0},
        {"past the line", {Cell(1000, 2051)}, 0, 0.0, -1.0, -1.0, 0},
        {"two across", {Cell(1100, 2000), Cell(800, 2049)}, 2, 3.44, 4.0 - 0.23 - 2.22, 4.0 - 2.22, 0},
        {"over the edge then inside",
         {Cell(1000 + 390, 2000), Cell(1000, 2000)},
         2,
         4.34,
         4.0 - 0.23 - 4.12,
         4.0 - 4.12,
         1},
        {"in the kerb, short of the edge", {Cell(1000 - 377, 2000)}, 1, 0.44, 4.0 - 0.23 - 3.99, 0.01, 0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathStartPaintCells Paint = MeasureStartPaintCells(Start, HalfWidth, Case.Instances);
        EXPECT_EQ(Paint.Cells, Case.Cells) << Case.Name;
        EXPECT_NEAR(Paint.PaintWidth, Case.Width, 1e-9) << Case.Name;
        EXPECT_NEAR(Paint.MinimumKerbClearance, Case.Kerb, 1e-9) << Case.Name;
        EXPECT_NEAR(Paint.MinimumRoadEdgeClearance, Case.Edge, 1e-9) << Case.Name;
        EXPECT_EQ(Paint.EdgeOverlaps, Case.Overlaps) << Case.Name;
    }
}

TEST(KorvathSpeedCircuitMeasures, GroundedWheelsNeedContactAndMoreThanAHundredNewtons)
{
    FKorvathVehicleState State;
    const double TiltedZ = std::cos(1.5 * 3.14159265358979 / 180.0);
    // The third wheel stands on ground tilted by 1.5 degrees and is counted twice, under its
    // surface and as banked. The fourth has ample load but no contact, so load alone is not
    // enough.
    const struct
    {
        bool bContact;
        double Load;
        std::int32_t Kind;
        double NormalZ;
    } Wheels[4] = {{true, 100.0, 11, 1.0}, {true, 100.5, 11, 1.0}, {true, 3000.0, 1, TiltedZ}, {false, 3000.0, 7, 1.0}};
    for (int I = 0; I < 4; ++I)
    {
        State.Wheels[I].bInContact = Wheels[I].bContact;
        State.Wheels[I].Load = Wheels[I].Load;
        State.Wheels[I].SurfaceKind = Wheels[I].Kind;
        // The sideways part is derived from the upright part so that the normal keeps unit length.
        State.Wheels[I].ContactNormal = {0.0, std::sqrt(1.0 - Wheels[I].NormalZ * Wheels[I].NormalZ),
                                         Wheels[I].NormalZ};
    }
    const FKorvathGroundedWheels Counts = CountGroundedWheels(&State);
    EXPECT_EQ(Counts.Asphalt, 1) << "exactly 100 N is not grounded";
    EXPECT_EQ(Counts.Dirt, 1);
    EXPECT_EQ(Counts.Slippery, 0) << "a wheel in the air";
    EXPECT_EQ(Counts.Banked, 1);

    // A null state stands for no vehicle and must give zero counts.
    const FKorvathGroundedWheels None = CountGroundedWheels(nullptr);
    EXPECT_EQ(None.Asphalt + None.Dirt + None.Slippery + None.Banked, 0);
}
