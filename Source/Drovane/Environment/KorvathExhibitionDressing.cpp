// The exhibition circuit's dressing: signs, road studs, chevrons, edge beams, crest supports, bridge and
// approach piers, slalom cones and the gate along the loop, then the rock garden with its barrier blocks.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathApronFloor.h"
#include "Drovane/Environment/KorvathDressingMeshes.h"
#include "Drovane/Environment/KorvathFacetedRock.h"
#include "Drovane/Environment/KorvathOffsetTrackPoint.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Environment/KorvathSceneryRandom.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double BridgeHeight = 4.8;   // m: road at or above this height is bridge or its approach
constexpr double ElevatedHeight = 1.3; // m: a segment end above this carries edge beams

bool IsBridgeSection(std::int32_t Section)
{
    return Section >= 18 && Section <= 20;
}

// Horizontal length of segment K in metres, ignoring the climb, so stations along the loop are
// horizontal too. Point K + 1 must exist.
double SegmentLength(const FKorvathCenterline& Points, std::size_t K)
{
    return std::hypot(Points[K + 1].X - Points[K].X, Points[K + 1].Y - Points[K].Y);
}

// A pier place: a segment and a station along it (m).
struct FPierPlace
{
    std::int32_t Segment = -1;
    double Station = 0.0;
};

// The middle of the flat elevated run that leads onto the bridges, and the corner segment after them.
struct FApproachPiers
{
    std::optional<FPierPlace> Approach;
    // -1 means no corner; it never equals a segment index in the dressing loop.
    std::int32_t Corner = -1;
};

// Finds the bridge segments first, then walks back from them for the approach and forward for the
// corner. Each result stays unset when its part of the road does not exist.
FApproachPiers FindApproachPiers(const FKorvathCenterline& Points)
{
    FApproachPiers Out;
    const std::int32_t PointCount = static_cast<std::int32_t>(Points.size());
    std::int32_t First = -1;
    std::int32_t Last = -1;
    // Ends one short of the point count, because segment K runs to point K + 1. First and Last
    // enclose all bridge segments, even if others lie between them.
    for (std::int32_t K = 0; K < PointCount - 1; ++K)
    {
        if (IsBridgeSection(Points[static_cast<std::size_t>(K)].Section))
        {
            First = First < 0 ? K : First;
            Last = K;
        }
    }
    if (First < 0)
    {
        return Out;
    }
    std::int32_t J = First;
    while (J > 0)
    {
        const FKorvathCenterlinePoint& Before = Points[static_cast<std::size_t>(J) - 1];
        // The run goes back only through section 17, at bridge height and level to within 0.1 mm
        // from point to point. The first ramp point therefore ends it.
        if (Before.Section != 17 || Before.Z < BridgeHeight ||
            std::abs(Before.Z - Points[static_cast<std::size_t>(J)].Z) > 1e-4)
        {
            break;
        }
        --J;
    }
    if (J < First)
    {
        double RunLength = 0.0;
        for (std::int32_t K = J; K < First; ++K)
        {
            RunLength += SegmentLength(Points, static_cast<std::size_t>(K));
        }
        // Walks half the run's length forward from its start. For three segments of 4 m the half
        // is 6 m: the first uses up 4, leaving station 2 in the second, which is the middle.
        double Remainder = RunLength * 0.5;
        std::int32_t K = J;
        // The limit First - 1 keeps the place inside the run even if rounding leaves a small
        // remainder at its end.
        while (K < First - 1 && Remainder > SegmentLength(Points, static_cast<std::size_t>(K)))
        {
            Remainder -= SegmentLength(Points, static_cast<std::size_t>(K));
            ++K;
        }
        Out.Approach = FPierPlace{K, Remainder};
    }
    // Segment c + 1 must exist and leave a point after it, so its direction can be compared.
    for (std::int32_t C = Last + 1; C + 3 < PointCount; ++C)
    {
        const FKorvathCenterlinePoint& P0 = Points[static_cast<std::size_t>(C)];
        const FKorvathCenterlinePoint& P1 = Points[static_cast<std::size_t>(C) + 1];
        const FKorvathCenterlinePoint& P2 = Points[static_cast<std::size_t>(C) + 2];
        // The search ends where the road drops below bridge height, so a bend farther down the
        // loop is not taken for the corner.
        if (P0.Z < BridgeHeight || P1.Z < BridgeHeight)
        {
            break;
        }
        const double L0 = std::hypot(P1.X - P0.X, P1.Y - P0.Y);
        const double L1 = std::hypot(P2.X - P1.X, P2.Y - P1.Y);
        // The cosine of the angle between this segment and the next. A segment of no length has no
        // direction and counts as straight, which avoids dividing by zero.
        const double Dot =
            L0 > 0.0 && L1 > 0.0 ? ((P1.X - P0.X) * (P2.X - P1.X) + (P1.Y - P0.Y) * (P2.Y - P1.Y)) / (L0 * L1) : 1.0;
        // This cosine corresponds to a turn of about 0.26 degrees, so rounding on a straight does
        // not count as a corner. The segment kept is the one before the turn.
        if (Dot < 0.99999)
        {
            Out.Corner = C;
            break;
        }
    }
    return Out;
}

// The horizontal unit direction of a frame's tangent.
void HorizontalTangent(const FKorvathCenterlineFrame& Frame, double& Tx, double& Ty)
{
    const double Horizontal = std::hypot(Frame.Tangent.X, Frame.Tangent.Y);
    // A tangent with no horizontal part falls back to the X axis, so the result always has length
    // 1.
    Tx = Horizontal > 0.0 ? Frame.Tangent.X / Horizontal : 1.0;
    Ty = Horizontal > 0.0 ? Frame.Tangent.Y / Horizontal : 0.0;
}
} // namespace

// Creates the instanced batches, then the lamps and towers, then walks the loop once, segment by
// segment, and fills the rock garden last. The rock garden needs the lamps, because it keeps clear
// of their towers.
void AKorvathEnvironment::BuildExhibitionDressing()
{
    UStaticMesh* Cube = UStaticMesh::Find(KorvathCubeMeshPath);
    UStaticMesh* Cylinder = UStaticMesh::Find(KorvathCylinderMeshPath);
    auto* Steel = AddInstancedDressing("SteelFixtures", Cube, KorvathSteelMaterial, true);
    auto* Marks = AddInstancedDressing("CompactMarkings", Cube, KorvathMarkMaterial, false);
    auto* Stripes = AddInstancedDressing("WarningStripes", Cube, KorvathSafetyMaterial, false);
    auto* Guardrails = AddInstancedDressing("BridgeGuardrails", Cube, KorvathSafetyMaterial, true);
    auto* TowerFixtures = AddInstancedDressing("FloodTowerFixtures", Cube, KorvathCharcoalMaterial, true);
    auto* Barriers = AddInstancedDressing("ExhibitionBarriers", Cube, KorvathOrangeMaterial, true);
    auto* Grid = AddInstancedDressing("ApronGrid", Cube, KorvathGridMaterial, false);
    auto* LampMeshes = AddInstancedDressing("NightLampMeshes", Cube, KorvathRouteLampMaterial, false);
    LampMeshes->SetCastShadow(false);
    auto* Lenses = AddInstancedDressing("NightLampTowerLenses", Cube, KorvathRouteLampMaterial, false);
    Lenses->SetCastShadow(false);
    // Must be set before BuildArenaTowers, which writes each lamp's glow value into this float.
    Lenses->SetNumCustomDataFloats(1);
    auto* Cones = AddInstancedDressing("SlalomCones", Cylinder, KorvathSafetyMaterial, true);
    FloorTiles = AddInstancedDressing("OpenApronTiles", Cube, KorvathFloorMaterial, false);
    AddApronTiles(FloorTiles);
    AddApronGrid(Grid, 6000.0, 120.0, 120.0);

    const FKorvathCourseSurface& Model = EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Filled before the towers are built, since BuildArenaTowers reads this member and takes no
    // lamp list as a parameter.
    RouteLamps = GetRouteLamps(Model);
    BuildArenaTowers(TowerFixtures, Lenses);

    const FApproachPiers Approach = FindApproachPiers(Points);
    // The size is unsigned, so subtracting 1 from an empty list would wrap around to a huge count.
    const std::size_t SegmentCount = Points.size() < 2 ? 0 : Points.size() - 1;
    // The counters hold stations along the whole loop in metres and carry over from segment to
    // segment, so spacing does not restart at a joint. With studs every 3 m and segments of 4 m,
    // the first segment gets 0 and 3 and the second gets 6, which is 2 m into it.
    double NextStud = 0.0;
    double NextChevron = 5.0;
    double NextBridgePier = 10.0;
    double SegmentStart = 0.0;
    std::set<std::int32_t> Signed;
    for (std::size_t Index = 0; Index < SegmentCount; ++Index)
    {
        const std::int32_t K = static_cast<std::int32_t>(Index);
        const FKorvathCenterlinePoint& P = Points[Index];
        const FKorvathCenterlinePoint& Next = Points[Index + 1];
        const double A = SegmentLength(Points, Index);
        const double SegmentEnd = SegmentStart + A;
        // A segment of no length gets the direction of the X axis instead of a division by zero.
        const double Dx = A > 0.0 ? (Next.X - P.X) / A : 1.0;
        const double Dy = A > 0.0 ? (Next.Y - P.Y) / A : 0.0;
        const double Yaw = std::atan2(Next.Y - P.Y, Next.X - P.X) * DegreesPerRadian;

        // The insertion succeeds only the first time a section is met, so each section gets one
        // sign, at its first segment. Sections 17 to 20 get none here.
        if (!(P.Section >= 17 && P.Section <= 20) && Signed.insert(P.Section).second)
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, 1.2);
            // Moves 4 m along the perpendicular (-Dy, Dx): for a road heading along +X the sign
            // stands 4 m towards +Y.
            const double X = F.X - 4.0 * Dy;
            const double Y = F.Y + 4.0 * Dx;
            // Sinks the foot 1 cm into the sampled surface, so that no gap shows below it.
            const double Bottom = SampleCourseSurface(Model, X, Y, 1.88).Height - 0.01;
            AddSignBoard(Steel, X, Y, Yaw, Bottom, 2.03, 2.20, P.Section, false);
        }

        // The end of the segment is excluded, so a stud that falls exactly on a joint is placed
        // once, by the next segment.
        for (; NextStud < SegmentEnd; NextStud += 3.0)
        {
            if (NextStud < SegmentStart)
            {
                continue;
            }
            const double Q = NextStud - SegmentStart;
            const double InSection = P.SectionStation + Q;
            // In section 7 the studs mark a lane of 3 m instead of the road's edges, except in the
            // first and last 7 m. In a section 30 m long that is from 7 to 23 m.
            const bool bPrecisionLane = P.Section == 7 && InSection > 7.0 && InSection < P.SectionLength - 7.0;
            const double Edge = bPrecisionLane ? 3.0 : P.Width;
            for (const int Side : {-1, 1})
            {
                const double Lateral = Side * Edge * 0.5;
                const FKorvathCourseVector E = GetOffsetTrackPoint(Layout, Points, K, Q, Lateral);
                // The direction is taken between two points 5 cm before and after on the edge line
                // itself, so that studs follow the edge, not the centreline, where the two differ
                // in a bend.
                const FKorvathCourseVector Direction = GetOffsetTrackPoint(Layout, Points, K, Q + 0.05, Lateral) -
                                                       GetOffsetTrackPoint(Layout, Points, K, Q - 0.05, Lateral);
                // The surface is sampled 8 cm inside the edge, because a sample right on it could
                // miss the road.
                const FKorvathCourseVector Inner =
                    GetOffsetTrackPoint(Layout, Points, K, Q, Side * (Edge * 0.5 - 0.08));
                const FKorvathCourseVector Normal = SampleCourseSurface(Model, Inner.X, Inner.Y, Inner.Z + 0.02).Normal;
                // X follows the edge and Z the surface normal, so the studs lie flat on slopes and
                // banked road.
                const FQuat R = MakeRotationFromXZ(FVector(Direction.X, Direction.Y, Direction.Z),
                                                   FVector(Normal.X, Normal.Y, Normal.Z));
                AddRoadStud(Stripes, LampMeshes,
                            ToEngine(E) + R.RotateVector(FVector(0.0, 3.0 * Side, 0.0)) +
                                R.RotateVector(FVector(0.0, 0.0, 4.0)),
                            R);
            }
        }

        for (; NextChevron < SegmentEnd; NextChevron += 12.0)
        {
            // Section 7 gets no chevrons, but the counter runs on through it, so the 12 m spacing
            // continues unchanged behind it.
            if (NextChevron >= SegmentStart && P.Section != 7)
            {
                AddChevron(Marks, Model, GetCenterlineFrame(Layout, K, NextChevron - SegmentStart));
            }
        }

        // One high end is enough, so a ramp segment that crosses the limit carries beams over its
        // whole length.
        if (P.Z > ElevatedHeight || Next.Z > ElevatedHeight)
        {
            for (const int Side : {-1, 1})
            {
                AddEdgeBeam(Steel, Layout, Points, K, Side, 0.0, 1.0, EKorvathEdgeBeamStyle::Exhibition);
            }
        }

        // A section station of 0 marks the section's first segment, so the two crest supports are
        // built once, however many segments the section has. The cones and the gate below use the
        // same test.
        if (P.Section == 15 && P.SectionStation == 0.0)
        {
            for (const double Station : {0.3, P.SectionLength - 0.3})
            {
                const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, Station);
                const double Bottom = -0.01;
                // The support ends 32 cm below the centreline and starts 1 cm below height 0. For
                // a road at 1.5 m the top is at 1.18 m, so the piece is 1.19 m high with its
                // centre at 58.5 cm.
                const double Top = F.Z - 0.32;
                const double FrameYaw = std::atan2(F.Tangent.Y, F.Tangent.X) * DegreesPerRadian;
                AddPiece(Steel, FVector(F.X * 100.0, F.Y * 100.0, 50.0 * (Bottom + Top)),
                         FRotator(0.0, FrameYaw, 0.0).Quaternion(), FVector(0.6, F.Width - 0.04, Top - Bottom));
            }
        }

        // The placing call comes last because it has an effect: it is tried only when a pier is
        // due. If it places none, the counter stays and the next bridge segment tries again.
        if (P.Z > BridgeHeight && IsBridgeSection(P.Section) && NextBridgePier < SegmentEnd &&
            PlaceExhibitionPier(K, A * 0.5, false, false))
        {
            // Counted from the segment's end: after a pier in a segment ending at 200 m, the next
            // comes in one that ends beyond 208 m.
            NextBridgePier = SegmentEnd + 8.0;
        }

        // A segment that is both the approach run's middle and the corner after the bridges gets the approach pier.
        if (Approach.Approach && Approach.Approach->Segment == K)
        {
            PlaceExhibitionPier(K, Approach.Approach->Station, true, true);
        }
        else if (Approach.Corner == K)
        {
            // The pier stands 25 cm before the turn, but never before the segment's middle: 9.75 m
            // into a segment of 10 m, and 0.2 m into one of 0.4 m.
            PlaceExhibitionPier(K, std::max(A * 0.5, A - 0.25), true, false);
        }

        if (P.Section == 8 && P.SectionStation == 0.0)
        {
            for (int I = 0; I < 4; ++I)
            {
                // The four cones stand at 4, 8.5, 13 and 17.5 m, by turns 1.25 m to either side of
                // the centreline.
                const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, 4.0 + 4.5 * I);
                double Tx = 1.0;
                double Ty = 0.0;
                HorizontalTangent(F, Tx, Ty);
                const double O = I % 2 == 0 ? -1.25 : 1.25;
                // The centre is 40 cm above the road and the height 0.8 m, so each cone stands on
                // the surface.
                AddPiece(Cones, FVector(100.0 * (F.X - O * Ty), 100.0 * (F.Y + O * Tx), 100.0 * F.Z + 40.0),
                         FQuat::Identity, FVector(0.55, 0.55, 0.8));
            }
        }

        if (P.Section == 13 && P.SectionStation == 0.0)
        {
            // The gate stands at 60 percent of the section's length. Its posts are 2.8 m high and
            // 1.3 m to either side of the centreline.
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, 0.6 * P.SectionLength);
            double Tx = 1.0;
            double Ty = 0.0;
            HorizontalTangent(F, Tx, Ty);
            const FQuat GateRotation =
                FRotator(0.0, std::atan2(F.Tangent.Y, F.Tangent.X) * DegreesPerRadian, 0.0).Quaternion();
            for (const int Side : {-1, 1})
            {
                AddPiece(Steel,
                         FVector(100.0 * (F.X - 1.3 * Side * Ty), 100.0 * (F.Y + 1.3 * Side * Tx), 100.0 * F.Z + 140.0),
                         GateRotation, FVector(0.25, 0.25, 2.8));
            }
            // The bar spans 2.85 m, which is the 2.6 m between the post centres plus one post's
            // thickness, so it ends flush with them. It reaches from 275 to 295 cm and overlaps
            // the post tops by 5 cm.
            AddPiece(Guardrails, FVector(100.0 * F.X, 100.0 * F.Y, 100.0 * F.Z + 285.0), GateRotation,
                     FVector(0.25, 2.85, 0.2));
        }
        SegmentStart = SegmentEnd;
    }

    // The fixed seed gives the same rock garden at each build. A rejected place uses two draws and
    // an accepted one four, so changing a distance rule below also changes all rocks after the
    // first place it affects.
    FKorvathSceneryRandom Random(24014u);
    std::int32_t Count = 0;
    const FQuat BarrierRotation = FRotator(0.0, 20.0, 0.0).Quaternion();
    for (int Row = 0; Row <= 6; ++Row)
    {
        for (int Column = 0; Column <= 7; ++Column)
        {
            // Drawn in separate statements to fix their order; within one expression the order
            // would be up to the compiler.
            const double U1 = Random.Draw();
            const double U2 = Random.Draw();
            // The grid is 8.2 m by 9.84 m, shifted by the draws. For column 4 and U1 = 0.5 this
            // gives 32.8 + 1.5 - 30.5 = 3.8 m.
            const double X = 8.2 * Column + 3.0 * U1 - 30.5;
            const double Y0 = 0.82 * (12 * Row - 37) + SceneryConstant(1.6f) * U2;
            const double Y = Y0 - 0.8;
            const FKorvathCenterlineFrame Near = ProjectOntoCenterline(Layout, X, Y, 1.1);
            // Keeps the rock's centre at least 1.3 m off the road's edge: on a 6 m wide road, 4.3
            // m from the centreline.
            if (Near.LateralDistance < Near.Width * 0.5 + 1.3)
            {
                continue;
            }
            const bool bNearLamp = std::any_of(RouteLamps.begin(), RouteLamps.end(),
                                               [&](const FKorvathRouteLamp& Lamp)
                                               {
                                                   // The plinth is 1.12 times the tower's size, so 0.56
                                                   // times the diagonal reaches its corner; 1.6 m is
                                                   // added for the rock. A tower of 3 by 4 m keeps 0.56
                                                   // * 5 + 1.6 = 4.4 m free.
                                                   const double Keep =
                                                       0.56 * std::hypot(Lamp.TowerLength, Lamp.TowerWidth) + 1.6;
                                                   return Length(Lamp.Base - FKorvathCourseVector{X, Y, 0.0}) < Keep;
                                               });
            if (bNearLamp)
            {
                continue;
            }
            const double Radius = SceneryConstant(0.7f) + SceneryConstant(0.65f) * Random.Draw();
            const double HeightFactor = 0.75 + SceneryConstant(1.15f) * Random.Draw();
            FKorvathCourseVector Centre{X, Y, 0.0};
            // Only the centre is moved, after the grid place has passed both distance tests. If
            // the course has no section 14, the rock stays at its grid place.
            if (Row == 4 && Column == 4)
            {
                // This rock lies on the road 1.5 m before the end of the split-grip section.
                for (std::size_t I = 0; I < SegmentCount; ++I)
                {
                    if (Points[I].Section == 14)
                    {
                        // The lower limit of 0 covers a section shorter than 1.5 m, where the
                        // station would be negative.
                        const FKorvathCenterlineFrame F = GetCenterlineFrame(
                            Layout, static_cast<std::int32_t>(I), std::max(Points[I].SectionLength - 1.5, 0.0));
                        const double H = SampleCourseSurface(Model, F.X, F.Y, F.Z + 0.01).Height;
                        // Raises the rock by the depth of its lowest vertex, so that it rests on
                        // the road instead of sinking in: a vertex at -0.3 lifts the centre by 0.3
                        // m. A lowest vertex above 0 changes nothing.
                        Centre = {F.X, F.Y, H - std::min(0.0, GetRockLowestVertexHeight(HeightFactor))};
                        break;
                    }
                }
            }
            // Counts the rocks really built, starting at 1, so rejected places leave no gap in the
            // numbers and do not disturb the rhythm of three below.
            ++Count;
            BuildFacetedRock(Centre, Radius, HeightFactor, Count);
            if (Count % 3 == 0)
            {
                // The barrier block stands 2 m from the rock's grid place in Y, so it needs its
                // own test against the road. It uses X and Y0, not Centre, and therefore does not
                // follow the rock that was moved onto the road.
                const double Y1 = Y0 + 1.2;
                const FKorvathCenterlineFrame Beside = ProjectOntoCenterline(Layout, X, Y1, 1.1);
                if (Beside.LateralDistance > Beside.Width * 0.5 + 0.9)
                {
                    // The block is 54 cm high and centred at 27 cm, so it stands on height 0. The
                    // stripe piece is 12 cm high and slightly longer and wider, so it shows as a
                    // band around the foot.
                    AddPiece(Barriers, FVector(100.0 * X, 100.0 * Y1, 27.0), BarrierRotation, FVector(1.4, 0.45, 0.54));
                    AddPiece(Stripes, FVector(100.0 * X, 100.0 * Y1, 6.0), BarrierRotation, FVector(1.48, 0.5, 0.12));
                }
            }
        }
    }

    // The start bars are placed by the course's first recovery point, so the layout must have at
    // least one.
    AddStartBars(Marks, GetCourseRecoveryPoints(Layout).front());
    BuildSceneDetailDressing();
}
