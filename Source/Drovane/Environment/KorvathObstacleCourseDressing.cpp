// The obstacle course's dressing: barrier blocks in the narrow passage, one sign per ground-level section placed
// clear of roads and lamps, road studs, chevrons, edge beams and piers along elevated road, and up to 32 scenery
// rocks beside the course. Nothing is placed on the jump gap or close to its ends.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathRockFieldStone.h"
#include "Drovane/Environment/KorvathApronFloor.h"
#include "Drovane/Environment/KorvathDressingMeshes.h"
#include "Drovane/Environment/KorvathRoadClearance.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Environment/KorvathSceneryRandom.h"
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double ElevatedHeight = 1.3; // m: a segment end above this is elevated road
constexpr std::int32_t RockFieldSection = 12;
constexpr std::int32_t CrossBridgeSection = 14;
constexpr std::int32_t MaximumSceneryRocks = 32;
// Half of the total for each side of the 5 m line, so one side cannot use up the whole supply.
constexpr std::int32_t MaximumRocksPerHalf = 16;

// A circle later pieces keep away from (m).
struct FObstacle
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double Radius = 0.0;
};

// Half the diagonal of the tower's footprint plus 12 percent: a tower of 3 by 4 m has a half
// diagonal of 2.5 m and keeps 2.8 m free.
double LampKeepOut(const FKorvathRouteLamp& Lamp)
{
    return 0.56 * std::hypot(Lamp.TowerLength, Lamp.TowerWidth);
}

// Whether a station lies where the stud and chevron rules need it to: not before the start, and clear of the ends
// that touch the jump gap.
bool IsClearOfGapEnds(double Q, double Length, bool bPreviousGap, bool bNextGap, double Clearance)
{
    // The limits are strict and apply only at an end that touches the gap: on a 10 m segment
    // before the gap, a clearance of 0.35 admits stations below 9.65.
    return Q >= 0.0 && (!bPreviousGap || Q > Clearance) && (!bNextGap || Q < Length - Clearance);
}
} // namespace

// The order matters: the instanced components come first, then the lamps, then barriers and signs,
// which enter the obstacle list. The rocks come after them because they are tested against both
// the lamps and that list.
void AKorvathEnvironment::BuildObstacleCourseDressing()
{
    UStaticMesh* Cube = UStaticMesh::Find(KorvathCubeMeshPath);
    auto* Steel = AddInstancedDressing("SteelFixtures", Cube, KorvathSteelMaterial, true);
    auto* Marks = AddInstancedDressing("CompactMarkings", Cube, KorvathMarkMaterial, false);
    auto* Stripes = AddInstancedDressing("WarningStripes", Cube, KorvathSafetyMaterial, false);
    auto* TowerFixtures = AddInstancedDressing("FloodTowerFixtures", Cube, KorvathCharcoalMaterial, true);
    auto* Barriers = AddInstancedDressing("ExhibitionBarriers", Cube, KorvathOrangeMaterial, true);
    auto* LampMeshes = AddInstancedDressing("NightLampMeshes", Cube, KorvathRouteLampMaterial, false);
    LampMeshes->SetCastShadow(false);
    auto* Lenses = AddInstancedDressing("NightLampTowerLenses", Cube, KorvathRouteLampMaterial, false);
    Lenses->SetCastShadow(false);
    Lenses->SetNumCustomDataFloats(1);
    FloorTiles = AddInstancedDressing("OpenApronTiles", Cube, KorvathFloorMaterial, false);
    AddApronTiles(FloorTiles);
    auto* Grid = AddInstancedDressing("ApronGrid", Cube, KorvathGridMaterial, false);
    AddApronGrid(Grid, 7200.0, 150.0, 160.0);

    const FKorvathCourseSurface& Model = EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Filled before any sign or rock is placed, since both keep their distance from these lamps.
    RouteLamps = GetRouteLamps(Model);
    BuildArenaTowers(TowerFixtures, Lenses);

    // Fewer than two points give no segments. Without the test, an empty centerline would give -1,
    // and the loops rely on a count that is never negative.
    const std::int32_t SegmentCount = Points.size() < 2 ? 0 : static_cast<std::int32_t>(Points.size()) - 1;
    const auto Point = [&](std::int32_t I) -> const FKorvathCenterlinePoint&
    { return Points[static_cast<std::size_t>(I)]; };
    std::set<std::int32_t> Elevated;
    for (std::int32_t K = 0; K < SegmentCount; ++K)
    {
        if (Point(K).Z > ElevatedHeight || Point(K + 1).Z > ElevatedHeight)
        {
            Elevated.insert(Point(K).Section);
        }
    }

    std::vector<FObstacle> Obstacles;
    for (std::int32_t K = 0; K < SegmentCount; ++K)
    {
        if (Point(K).Section != 3)
        {
            continue;
        }
        for (const double Station : {2.3, 7.7})
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, Station);
            const double Horizontal = std::hypot(F.Tangent.X, F.Tangent.Y);
            // A tangent without a horizontal part falls back to a heading along positive X instead
            // of dividing by zero.
            const double Tx = Horizontal > 0.0 ? F.Tangent.X / Horizontal : 1.0;
            const double Ty = Horizontal > 0.0 ? F.Tangent.Y / Horizontal : 0.0;
            const FQuat Rotation = FRotator(0.0, std::atan2(Ty, Tx) * DegreesPerRadian, 0.0).Quaternion();
            for (const int Side : {-1, 1})
            {
                // Steps 1.725 m sideways from the centerline: with heading (1, 0), side 1 lands at
                // Y + 1.725 and side -1 at Y - 1.725, which leaves 3.45 m between the two centres.
                const double X = F.X - 1.725 * Side * Ty;
                const double Y = F.Y + 1.725 * Side * Tx;
                AddPiece(Barriers, FVector(100.0 * X, 100.0 * Y, 27.0), Rotation, FVector(1.4, 0.45, 0.54));
                AddPiece(Stripes, FVector(100.0 * X, 100.0 * Y, 6.0), Rotation, FVector(1.48, 0.5, 0.12));
                // The radius covers the larger of the two pieces: half the diagonal of 1.48 by 0.5
                // m is about 0.781, rounded up to 0.79.
                Obstacles.push_back({X, Y, 0.0, 0.79});
            }
        }
        // Only the first segment of section 3 gets barriers; without the break, each further
        // segment of it would add four more blocks.
        break;
    }

    std::set<std::int32_t> Signed;
    // These stations count metres from the start of the loop and carry over from segment to
    // segment, so the spacing does not restart at each joint.
    double NextStud = 0.0;
    double NextChevron = 5.0;
    double NextPier = 8.0;
    double SegmentStart = 0.0;
    for (std::int32_t V = 0; V < SegmentCount; ++V)
    {
        const FKorvathCenterlinePoint& P = Point(V);
        const FKorvathCenterlinePoint& Next = Point(V + 1);
        const double A = std::hypot(Next.X - P.X, Next.Y - P.Y);
        const double SegmentEnd = SegmentStart + A;
        // A segment of zero length gets the normal (0, 1), which fits the yaw of 0 that atan2
        // gives for it.
        const double Nx = A > 0.0 ? -(Next.Y - P.Y) / A : 0.0;
        const double Ny = A > 0.0 ? (Next.X - P.X) / A : 1.0;
        const double Yaw = std::atan2(Next.Y - P.Y, Next.X - P.X) * DegreesPerRadian;
        const bool bGap = IsJumpGapSegment(Layout, V);
        // Adding the count less one before the remainder wraps the first segment to the last: with
        // 40 segments, segment 0 looks at 39.
        const bool bPreviousGap = IsJumpGapSegment(Layout, (V + SegmentCount - 1) % SegmentCount);
        const bool bNextGap = IsJumpGapSegment(Layout, (V + 1) % SegmentCount);

        // A section that found no free place is tried again on its next segment, until a board
        // stands and the section enters Signed.
        if (!bGap && !Elevated.contains(P.Section) && !Signed.contains(P.Section))
        {
            // The board goes 1.2 m into the segment, or to its middle when the segment is shorter
            // than 2.4 m.
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, V, std::min(A * 0.5, 1.2));
            const double K = F.Z;
            // Nearer places are tried first, and both sides at one distance before the next. On a
            // road 6 m wide the first try lies 5 m from the centerline.
            for (const double Distance : {2.0, 3.0, 4.0, 6.0})
            {
                for (const int Side : {1, -1})
                {
                    const double Out = (F.Width * 0.5 + Distance) * Side;
                    const double X = F.X + Out * Nx;
                    const double Y = F.Y + Out * Ny;
                    const bool bNearLamp =
                        std::any_of(RouteLamps.begin(), RouteLamps.end(),
                                    [&](const FKorvathRouteLamp& Lamp)
                                    { return std::hypot(Lamp.Base.X - X, Lamp.Base.Y - Y) < LampKeepOut(Lamp) + 1.6; });
                    // A road passing under the board's top (2.72 m above the frame) refuses the place; one at or
                    // above it does not.
                    if (bNearLamp || !IsClearOfLowerRoads(Layout, Points, X, Y, 1.4, K + 2.72 + 0.1))
                    {
                        continue;
                    }
                    AddSignBoard(Steel, X, Y, Yaw, 0.0, K + 2.33, K + 2.5, P.Section, true);
                    Obstacles.push_back({X, Y, K, 1.4});
                    Signed.insert(P.Section);
                    // Leaves only the loop over the sides; the check after it ends the loop over
                    // the distances.
                    break;
                }
                if (Signed.contains(P.Section))
                {
                    break;
                }
            }
        }

        // The running stations advance over the jump gap too, so the pattern after it keeps its spacing.
        for (; NextStud < SegmentEnd; NextStud += 3.0)
        {
            // Turns the loop station into one within this segment: for a segment from 10 to 14 m,
            // the stud at 12 sits at 2, and the one at 15 waits for the next segment.
            const double Q = NextStud - SegmentStart;
            if (bGap || !IsClearOfGapEnds(Q, A, bPreviousGap, bNextGap, 0.35))
            {
                continue;
            }
            for (const int Side : {-1, 1})
            {
                const FKorvathTrackFrame E = SampleTrackFrame(Layout, V, Q, Side);
                const double InSection = P.SectionStation + Q;
                // In the rock field only those studs are dropped whose place at the road's edge is
                // taken by a stone.
                if (P.Section == RockFieldSection && IsInRockField(InSection, P.SectionLength) &&
                    GetRockFieldStone(InSection, Side * E.Width * 0.5, P.SectionLength).bValid)
                {
                    continue;
                }
                FRotator Rotator = FVector(E.TangentX, E.TangentY, E.TangentZ).Rotation();
                // The stud follows the road's heading and slope but does not lean sideways.
                Rotator.Roll = 0.0;
                const FQuat R = Rotator.Quaternion();
                AddRoadStud(Stripes, LampMeshes,
                            ToEngine(E.X, E.Y, E.Z) + R.RotateVector(FVector(0.0, 3.0 * Side, 0.0)) +
                                R.RotateVector(FVector(0.0, 0.0, 4.0)),
                            R);
            }
        }

        for (; NextChevron < SegmentEnd; NextChevron += 12.0)
        {
            const double Q = NextChevron - SegmentStart;
            // Chevrons leave out the whole rock field, while studs leave out only the places of
            // stones.
            if (bGap || !IsClearOfGapEnds(Q, A, bPreviousGap, bNextGap, 0.8) ||
                (P.Section == RockFieldSection && IsInRockField(P.SectionStation + Q, P.SectionLength)))
            {
                continue;
            }
            AddChevron(Marks, Model, GetCenterlineFrame(Layout, V, Q));
        }

        // Judged for each segment, unlike the Elevated set, which marks whole sections. A low
        // segment of a raised section therefore gets no beam or pier.
        const bool bPierBearing = !bGap && (P.Z > ElevatedHeight || Next.Z > ElevatedHeight);
        if (bPierBearing && A > 0.0)
        {
            const double Usable = A - (bNextGap ? 0.35 : 0.0);
            // A beam needs more than 0.04 m of length after 0.35 m is taken off at each end that
            // touches the gap. A 0.7 m segment between two gaps has 0.35 usable, less than 0.39,
            // and gets none.
            if (Usable > (bPreviousGap ? 0.39 : 0.04))
            {
                // Beam ends are passed as fractions of the segment: on 7 m, the 0.35 m kept free
                // becomes 0.05.
                const double From = bPreviousGap ? 0.35 / A : 0.0;
                const double To = bNextGap ? (A - 0.35) / A : 1.0;
                for (const int Side : {-1, 1})
                {
                    AddEdgeBeam(Steel, Layout, Points, V, Side, From, To, EKorvathEdgeBeamStyle::ObstacleCourse);
                }
            }
        }

        for (; NextPier < SegmentEnd; NextPier += 10.0)
        {
            const double Q = NextPier - SegmentStart;
            // The station moves on where no pier is allowed, so the 10 m rhythm holds along the
            // loop. The cross bridge is left out because it gets its own two piers below.
            if (bPierBearing && P.Section != CrossBridgeSection && IsClearOfGapEnds(Q, A, bPreviousGap, bNextGap, 1.0))
            {
                PlaceObstaclePier(V, Q);
            }
        }

        // True only where the section begins, so its piers are not repeated on its later segments.
        if (P.Section == CrossBridgeSection && (V == 0 || Point(V - 1).Section != CrossBridgeSection))
        {
            PlaceObstaclePier(V, 2.0);
            // Counted from the section's first segment and possibly beyond that segment's end: a
            // 30 m section has its piers at 2 and 28 m.
            PlaceObstaclePier(V, std::max(P.SectionLength - 2.0, 2.0));
        }
        SegmentStart = SegmentEnd;
    }
    const double LoopLength = SegmentStart;

    const std::vector<FKorvathRecoveryPoint>& Recovery = GetCourseRecoveryPoints(Layout);
    // Runs the simple area tests before the searches through roads, recovery points, lamps and
    // obstacles. The clearance is written only once the area tests have passed, so it may be used
    // only when the result is true.
    const auto IsAcceptable = [&](double X, double Y, double Radius, double& OutClearance)
    {
        if (X - Radius < Layout.MinX + 1.0 || X + Radius > Layout.MaxX - 1.0 || Y - Radius < Layout.MinY + 1.0 ||
            Y + Radius > Layout.MaxY - 1.0)
        {
            return false;
        }
        // Keeps a fixed rectangle around Y 50 free, widened by the rock's radius: at X 0, a rock
        // of radius 1 m is refused from just above Y 44 to just below Y 56.
        if (X + Radius > -30.0 && X - Radius < 25.0 && std::abs(Y - 50.0) < Radius + 5.0)
        {
            return false;
        }
        OutClearance = GetLaneClearance(Points, X, Y, Radius);
        if (OutClearance < 1.0)
        {
            return false;
        }
        const auto Near = [&](double Px, double Py, double Reach) { return std::hypot(Px - X, Py - Y) < Reach; };
        return std::none_of(Recovery.begin(), Recovery.end(),
                            [&](const FKorvathRecoveryPoint& R) { return Near(R.X, R.Y, Radius + 3.0); }) &&
               std::none_of(RouteLamps.begin(), RouteLamps.end(),
                            [&](const FKorvathRouteLamp& Lamp)
                            { return Near(Lamp.Base.X, Lamp.Base.Y, Radius + 0.8 + LampKeepOut(Lamp)); }) &&
               std::none_of(Obstacles.begin(), Obstacles.end(),
                            [&](const FObstacle& O) { return Near(O.X, O.Y, Radius + 0.2 + O.Radius); });
    };
    const auto Accept = [&](double X, double Y, double Radius, double HeightFactor, double Clearance,
                            std::int32_t& Placed, std::int32_t& HalfCount)
    {
        ++Placed;
        BuildFacetedRock({X, Y, 0.0}, Radius, HeightFactor, Placed);
        // Zero stands for no rock yet. An accepted rock has at least 1 m of clearance, so a real
        // value cannot be mistaken for it.
        if (ObstacleMinimumSceneryLaneClearance == 0.0 || Clearance < ObstacleMinimumSceneryLaneClearance)
        {
            ObstacleMinimumSceneryLaneClearance = Clearance;
        }
        // Each rock becomes an obstacle at once, which keeps later ones, its own companion
        // included, from overlapping it.
        Obstacles.push_back({X, Y, 0.0, Radius});
        ++HalfCount;
    };

    // The seed is constant, so the layout depends on the number and order of the draws; adding or
    // moving one changes the rocks that follow.
    FKorvathSceneryRandom Random(20261028u);
    std::int32_t Placed = 0;
    std::int32_t North = 0; // rocks at y >= 5 m
    std::int32_t South = 0;
    // Up to six passes, each starting 2.1 m further on, fill in between the 11.5 m steps. The last
    // starts 10.5 m after the first, so no station is visited twice.
    for (int Pass = 0; Pass <= 5 && Placed < MaximumSceneryRocks; ++Pass)
    {
        for (double S = 3.0 + 2.1 * Pass; S < LoopLength && Placed < MaximumSceneryRocks; S += 11.5)
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, 0, S);
            if (F.SegmentIndex < 0 || IsJumpGapSegment(Layout, F.SegmentIndex))
            {
                continue;
            }
            const double Horizontal = std::hypot(F.Tangent.X, F.Tangent.Y);
            const double Tx = Horizontal > 0.0 ? F.Tangent.X / Horizontal : 1.0;
            const double Ty = Horizontal > 0.0 ? F.Tangent.Y / Horizontal : 0.0;
            const double Sigma = Random.Draw() >= 0.5 ? 1.0 : -1.0;
            // A signed distance from the centerline: on a road 6 m wide, a draw of 0 puts the
            // rock's centre 5.8 m away, on the side Sigma chose.
            const double R = (SceneryConstant(3.7f) * Random.Draw() + F.Width * 0.5 + 2.8) * Sigma;
            const double Cx = F.X - R * Ty;
            const double Cy = F.Y + R * Tx;
            std::int32_t& Half = Cy >= 5.0 ? North : South;
            if (Half >= MaximumRocksPerHalf)
            {
                // Skipping here also skips the two size draws, so a full half affects the numbers
                // that later candidates receive.
                continue;
            }
            const double Radius = SceneryConstant(0.7f) + SceneryConstant(0.65f) * Random.Draw();
            const double HeightFactor = 0.75 + SceneryConstant(1.15f) * Random.Draw();
            double Clearance = 0.0;
            if (!IsAcceptable(Cx, Cy, Radius, Clearance))
            {
                continue;
            }
            // Copied first because Accept raises both counters through references.
            const std::int32_t PlacedBefore = Placed;
            const std::int32_t HalfBefore = Half;
            Accept(Cx, Cy, Radius, HeightFactor, Clearance, Placed, Half);
            // Every fourth count, at 1, 5, 9 and so on, tries a small companion. The limits leave
            // room for it: at most 30 rocks before this one means at most 32 after both.
            if (Placed % 4 == 1 && PlacedBefore < MaximumSceneryRocks - 1 && HalfBefore < MaximumRocksPerHalf - 1)
            {
                // The companion sits 1.8 m ahead and 0.6 m further out, about 1.9 m away. With
                // 0.58 m of its own radius and 0.2 m of spacing, it is refused when the main
                // rock's radius exceeds about 1.11 m.
                const double Kx = Cx + 1.8 * Tx - 0.6 * Sigma * Ty;
                const double Ky = Cy + 1.8 * Ty + 0.6 * Sigma * Tx;
                if (IsAcceptable(Kx, Ky, 0.58, Clearance))
                {
                    Accept(Kx, Ky, 0.58, 0.7, Clearance, Placed, Half);
                }
            }
        }
    }

    // Needs at least one recovery point, since front() on an empty vector is undefined.
    AddStartBars(Marks, Recovery.front());
    BuildSceneDetailDressing();
}
