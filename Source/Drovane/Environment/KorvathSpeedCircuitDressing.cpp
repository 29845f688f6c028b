// The speed circuit's dressing, that of a race track: kerbs of alternating material along both edges, road studs
// every 4 m, chevron arrows every 24 m, a chequered start grid and the section names painted on the road.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathApronFloor.h"
#include "Drovane/Environment/KorvathDressingMeshes.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <cmath>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double HeightLimit = 2.0; // m: the circuit is flat, so no sample looks above this
constexpr double EdgeInset = 0.12;  // m from the road edge towards the centre

FVector ToVector(const FKorvathCourseVector& V)
{
    return FVector(V.X, V.Y, V.Z);
}
} // namespace

// Creates the instanced components, then loads the course and lamps, walks the centreline once for
// kerbs, studs and chevrons, and finishes with the start grid and section names. Course
// coordinates are in metres and placed pieces in centimetres. The measurement reports look up
// several of these components by name and some pieces by scale, so changing either here alters
// what they count.
void AKorvathEnvironment::BuildSpeedCircuitDressing()
{
    UStaticMesh* Cube = UStaticMesh::Find(KorvathCubeMeshPath);
    // Shared setup for pieces that cast no shadow. The tower fixtures go round it, keeping their
    // shadow setting and being created as blocking.
    const auto Add = [&](const char* Name, const char* Material, bool bBlocking)
    {
        auto* Component = AddInstancedDressing(Name, Cube, Material, bBlocking, false);
        Component->SetCastShadow(false);
        return Component;
    };
    FloorTiles = Add("OpenApronTiles", KorvathFloorMaterial, false);
    AddApronTiles(FloorTiles);
    auto* Grid = Add("ApronGrid", KorvathGridMaterial, false);
    AddApronGrid(Grid, 7200.0, 150.0, 150.0);
    auto* TowerFixtures = AddInstancedDressing("FloodTowerFixtures", Cube, KorvathCharcoalMaterial, true, false);
    auto* Lenses = Add("NightLampTowerLenses", KorvathRouteLampMaterial, false);
    // Reserves one custom value per instance before the component is handed to BuildArenaTowers.
    Lenses->SetNumCustomDataFloats(1);

    const FKorvathCourseSurface& Model = EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Stored in the member before the towers are built; the lighting and speed-circuit reports
    // later read the same lamps.
    RouteLamps = GetRouteLamps(Model);
    BuildArenaTowers(TowerFixtures, Lenses);

    auto* Marks = Add("CompactMarkings", KorvathMarkMaterial, false);
    auto* Dark = Add("SpeedDarkMarkings", KorvathTrackSideMaterial, false);
    auto* Kerbs = Add("SpeedSafetyKerbs", KorvathSafetyMaterial, false);
    auto* Stripes = Add("WarningStripes", KorvathSafetyMaterial, false);
    auto* LampMeshes = Add("NightLampMeshes", KorvathRouteLampMaterial, false);

    // Lays a piece on the road: takes plan coordinates in metres, samples height and normal there,
    // and returns a location in centimetres with a rotation whose Z follows the normal and whose X
    // follows Along.
    const auto OnSurface = [&](double X, double Y, const FVector& Along, FVector& OutLocation, FQuat& OutRotation)
    {
        const FKorvathSurfaceSample Sample = SampleCourseSurface(Model, X, Y, HeightLimit);
        OutRotation = MakeRotationFromZX(ToVector(Sample.Normal), Along);
        OutLocation = FVector(X * 100.0, Y * 100.0, Sample.Height * 100.0);
    };

    // Guards the unsigned subtraction: an empty centreline would otherwise wrap round to a huge
    // count.
    const std::size_t SegmentCount = Points.size() < 2 ? 0 : Points.size() - 1;
    // Stud and chevron positions are distances along the whole route and carry over from segment
    // to segment, so the spacing does not restart at each joint. If the first segment is 10 m
    // long, it gets studs at 0, 4 and 8, and the next stud falls at 12, 2 m into the second
    // segment.
    double NextStud = 0.0;
    double NextChevron = 14.0;
    double SegmentStart = 0.0;
    for (std::size_t Index = 0; Index < SegmentCount; ++Index)
    {
        const std::int32_t K = static_cast<std::int32_t>(Index);
        const double A = std::hypot(Points[Index + 1].X - Points[Index].X, Points[Index + 1].Y - Points[Index].Y);
        const double SegmentEnd = SegmentStart + A;

        for (const int Side : {-1, 1})
        {
            const FKorvathTrackFrame S = SampleTrackFrame(Layout, K, 0.0, Side);
            const FKorvathTrackFrame E = SampleTrackFrame(Layout, K, A, Side);
            const FVector Delta(E.X - S.X, E.Y - S.Y, E.Z - S.Z);
            const double L = Delta.Size();
            // Written as a negation so that NaN is skipped along with zero; the inset below
            // divides by L.
            if (!(L > 0.0))
            {
                continue;
            }
            // Shifts the edge line sideways by 0.12 m. For Side 1 and a Delta of (10, 0, 0), the
            // shift is (0, -0.12, 0). With a piece width of 0.22 m the kerb covers 0.01 to 0.23 m
            // from the edge, which is the KerbInset used by the paint measurement.
            const FVector Start = FVector(S.X, S.Y, S.Z) + FVector(Delta.Y, -Delta.X, 0.0) * (EdgeInset * Side / L);
            const std::int32_t Pieces = GetKerbPieceCount(L);
            for (std::int32_t I = 0; I < Pieces; ++I)
            {
                const FVector From = Start + Delta * (static_cast<double>(I) / Pieces);
                const FVector To = Start + Delta * (static_cast<double>(I + 1) / Pieces);
                const FVector Middle = (From + To) * 0.5;
                FVector Location;
                FQuat Rotation;
                OnSurface(Middle.X, Middle.Y, To - From, Location, Rotation);
                // Measured along the centreline instead of the edge, so the material pattern on
                // both sides follows the same distances even where a bend makes one edge longer.
                // With SegmentStart 100, A 12 and 6 pieces, I = 2 gives 105.
                const double Station = SegmentStart + (I + 0.5) * A / Pieces;
                // A lift of 1.2 cm with a thickness of 1.6 cm leaves the underside 0.4 cm above
                // the surface. The extra 2 mm of length makes neighbouring pieces overlap slightly
                // instead of leaving a gap.
                AddPiece(IsMarkingKerbPiece(Station) ? Marks : Kerbs,
                         Location + Rotation.RotateVector(FVector(0.0, 0.0, 1.2)), Rotation,
                         FVector((To - From).Size() + 0.002, 0.22, 0.016));
            }
        }

        for (; NextStud < SegmentEnd; NextStud += 4.0)
        {
            if (NextStud < SegmentStart)
            {
                continue;
            }
            for (const int Side : {-1, 1})
            {
                const FKorvathTrackFrame P = SampleTrackFrame(Layout, K, NextStud - SegmentStart, Side);
                const double Horizontal = std::hypot(P.TangentX, P.TangentY);
                // Without a horizontal direction there is no sideways to inset along, and the
                // division below would fail.
                if (!(Horizontal > 0.0))
                {
                    continue;
                }
                const double X = P.X + EdgeInset * Side * P.TangentY / Horizontal;
                const double Y = P.Y - EdgeInset * Side * P.TangentX / Horizontal;
                FVector Location;
                FQuat Rotation;
                OnSurface(X, Y, FVector(P.TangentX, P.TangentY, P.TangentZ), Location, Rotation);
                // The lamp half of each stud goes into "NightLampMeshes", whose instances the
                // lighting report counts as guide lights.
                AddRoadStud(Stripes, LampMeshes, Location + Rotation.RotateVector(FVector(0.0, 0.0, 4.0)), Rotation);
            }
        }

        for (; NextChevron < SegmentEnd; NextChevron += 24.0)
        {
            if (NextChevron < SegmentStart)
            {
                continue;
            }
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, K, NextChevron - SegmentStart);
            const double Yaw = std::atan2(F.Tangent.Y, F.Tangent.X) * DegreesPerRadian;
            for (const int Side : {-1, 1})
            {
                // Each chevron is two bars, one per Side, set back 0.28 m and out 0.24 m, then
                // turned 35 degrees inwards. The front end of a 0.85 m bar lands about 0.07 m
                // ahead of the frame point and almost on the centreline, so the two meet in a tip
                // pointing along the route. Changing length, angle or offset alone opens the tip.
                const FVector Offset = FRotator(0.0, Yaw, 0.0).RotateVector(FVector(-0.28, 0.24 * Side, 0.0));
                const FVector Direction = FRotator(0.0, Yaw - 35.0 * Side, 0.0).RotateVector(FVector(1.0, 0.0, 0.0));
                FVector Location;
                FQuat Rotation;
                OnSurface(F.X + Offset.X, F.Y + Offset.Y, Direction, Location, Rotation);
                AddPiece(Marks, Location + Rotation.RotateVector(FVector(0.0, 0.0, 1.0)), Rotation,
                         FVector(0.85, 0.08, 0.01));
            }
        }
        SegmentStart = SegmentEnd;
    }

    const std::vector<FKorvathRecoveryPoint>& Recovery = GetCourseRecoveryPoints(Layout);
    const FKorvathRecoveryPoint& Start = Recovery.front();
    const FRotator StartYaw(0.0, Start.YawDegrees, 0.0);
    for (int I = 0; I < 2; ++I)
    {
        for (int J = 0; J < 18; ++J)
        {
            // Two rows of 18 squares, 44 cm each, centred on the start point: row centres lie at
            // -22 and 22 cm, column centres from -374 to 374 cm, which makes the grid 7.92 m wide.
            const FVector Square = ToEngine(Start.X, Start.Y, Start.Z) +
                                   StartYaw.RotateVector(FVector(44.0 * (I - 0.5), 44.0 * (J - 8.5), 1.2));
            // Odd sums take the mark material and even ones the dark, giving the chequer. The
            // scale has to equal CellScale in the measures, or the report finds no start cells.
            AddPiece((I + J) % 2 != 0 ? Marks : Dark, Square, StartYaw.Quaternion(), FVector(0.44, 0.44, 0.016));
        }
    }

    const std::int32_t Sections = GetTrackSectionCount(Model);
    // Bounded by both counts, so a section without a recovery point of its own gets no painted
    // name.
    for (std::int32_t I = 0; I < Sections && static_cast<std::size_t>(I) < Recovery.size(); ++I)
    {
        const FKorvathRecoveryPoint& Point = Recovery[static_cast<std::size_t>(I)];
        const char* Text = I == 0 ? "SALIDA / PRUEBAS DE VELOCIDAD" : GetCourseSectionName(Layout, I);
        // Moves the text 4 m ahead of the recovery point, except for index 5, where it goes 3 m
        // behind.
        const double Ahead = I == 5 ? -300.0 : 400.0;
        const FRotator Yaw(0.0, Point.YawDegrees, 0.0);
        // The 90 degree pitch lays the text flat on the road, raised 1.5 cm above the recovery
        // point.
        AddSignText(Text, ToEngine(Point.X, Point.Y, Point.Z) + Yaw.RotateVector(FVector(Ahead, 0.0, 1.5)),
                    FRotator(90.0, Point.YawDegrees + 90.0, 0.0), 18.0f, -1, true);
    }

    BuildSceneDetailDressing();
}
