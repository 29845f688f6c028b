// The speed-circuit block of the track measurement report: route and surface mix, the road's extent against the
// layout's rectangle, lanes and banking, lamp-tower clearance, the wheels on the ground and the start-line paint.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Drovane/Environment/KorvathSpeedCircuitMeasures.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
// Joins the transforms of both marking components, because the start grid alternates its squares
// between them; reading one would find half the cells. The result also holds kerb pieces and
// chevrons from "CompactMarkings", which MeasureStartPaintCells drops by their scale. Renaming
// either component in the dressing has to be repeated here.
std::vector<FTransform> GatherStartMarkings(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances)
{
    std::vector<FTransform> Markings;
    for (const char* Name : {"CompactMarkings", "SpeedDarkMarkings"})
    {
        for (const UHierarchicalInstancedStaticMeshComponent* Component : FindKorvathFixtures(Instances, Name))
        {
            const std::vector<FTransform> Own = GetInstances(Component, false);
            Markings.insert(Markings.end(), Own.begin(), Own.end());
        }
    }
    return Markings;
}
} // namespace

// Collects the figures first and writes the fields last, leaving the environment unchanged.
// Model.Layout is dereferenced at once and so must be set. Lamp clearance is measured against the
// RouteLamps member that the dressing fills.
FJsonObject AKorvathEnvironment::BuildSpeedCircuitDiagnostics(const FKorvathCourseSurface& Model) const
{
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
    const FKorvathSpeedCircuitRoute Route = MeasureSpeedCircuitRoute(Layout, Centerline, RouteLamps);

    // The bounds start inverted, so the first corner replaces both ends of each axis.
    double MinX = 1e30;
    double MaxX = -1e30;
    double MinY = 1e30;
    double MaxY = -1e30;
    // Takes the extent from the corners of the built surface instead of the centreline, so the
    // width of the road is included.
    for (const FKorvathCourseTriangle& Triangle : Model.TopTriangles)
    {
        for (const FKorvathCourseVector* Corner : {&Triangle.V0, &Triangle.V1, &Triangle.V2})
        {
            MinX = std::min(MinX, Corner->X);
            MaxX = std::max(MaxX, Corner->X);
            MinY = std::min(MinY, Corner->Y);
            MaxY = std::max(MaxY, Corner->Y);
        }
    }

    // Stays empty without a living player vehicle or a state source; CountGroundedWheels then
    // receives null and returns zero for each count.
    std::optional<FKorvathVehicleState> State;
    if (PlayerVehicle.IsValid() && VehicleStateSource)
    {
        State = VehicleStateSource();
    }
    const FKorvathGroundedWheels Wheels = CountGroundedWheels(State ? &*State : nullptr);

    const std::vector<FKorvathRecoveryPoint>& Recovery = GetCourseRecoveryPoints(Layout);
    // Without a recovery point there is no start line to find paint on: the block reports no cells.
    FKorvathStartPaintCells Paint;
    if (!Recovery.empty())
    {
        // The first recovery point marks the start line. The dressing lays the chequered grid
        // around this same point, which is why the cells can be found here.
        const FKorvathRecoveryPoint& StartPoint = Recovery.front();
        // The frame turns by yaw alone and sits in centimetres: its X axis runs along the start
        // direction and its Y axis across the road, as MeasureStartPaintCells expects.
        const FTransform StartFrame(FRotator(0.0, StartPoint.YawDegrees, 0.0),
                                    FVector(StartPoint.X, StartPoint.Y, StartPoint.Z) * 100.0);
        // Taken from the first centreline point, in metres. With an empty centreline the half
        // width is 0, so each cell found counts as an edge overlap.
        const double HalfWidth = Centerline.empty() ? 0.0 : Centerline.front().Width * 0.5;
        Paint = MeasureStartPaintCells(StartFrame, HalfWidth, GatherStartMarkings(Instances));
    }

    const double RectangleWidth = Layout.MaxX - Layout.MinX;
    const double RectangleHeight = Layout.MaxY - Layout.MinY;
    FJsonObject Speed;
    Speed.SetNumberField("routeLengthM", Route.RouteLength);
    Speed.SetNumberField("roadExtentXM", MaxX - MinX);
    Speed.SetNumberField("roadExtentYM", MaxY - MinY);
    Speed.SetNumberField("rectangleWidthM", RectangleWidth);
    Speed.SetNumberField("rectangleHeightM", RectangleHeight);
    Speed.SetNumberField("rectangleAreaM2", RectangleWidth * RectangleHeight);
    // The floor is unbounded by construction; the key keeps the report's shape and measures nothing.
    Speed.SetBoolField("infiniteApron", true);
    Speed.SetNumberField("asphaltLengthM", Route.AsphaltLength);
    Speed.SetNumberField("dirtLengthM", Route.DirtLength);
    Speed.SetNumberField("slipperyLengthM", Route.SlipperyLength);
    // Keeps its initial 1e30 when there is no lamp or no segment to measure, so a huge value means
    // "not measured" rather than a wide gap.
    Speed.SetNumberField("minColumnLaneClearanceM", Route.MinimumColumnLaneClearance);
    Speed.SetNumberField("stageCount", GetTrackSectionCount(Model));
    Speed.SetNumberField("recoveryCount", static_cast<double>(Recovery.size()));
    Speed.SetNumberField("minimumLaneWidthM", Route.MinimumLaneWidth);
    Speed.SetNumberField("maximumLaneWidthM", Route.MaximumLaneWidth);
    Speed.SetNumberField("maximumBankDegrees", Route.MaximumBankDegrees);
    // Overlaps the three surface counts below: a wheel on banked asphalt appears in both, so the
    // four numbers must not be added up.
    Speed.SetNumberField("bankedGroundedWheels", Wheels.Banked);
    Speed.SetNumberField("asphaltGroundedWheels", Wheels.Asphalt);
    Speed.SetNumberField("dirtGroundedWheels", Wheels.Dirt);
    Speed.SetNumberField("slipperyGroundedWheels", Wheels.Slippery);
    // At zero cells the paint width is 0 and both clearances are -1, so this count tells whether
    // the figures after it mean anything.
    Speed.SetNumberField("startFinishPaintCells", Paint.Cells);
    Speed.SetNumberField("startFinishPaintWidthM", Paint.PaintWidth);
    Speed.SetNumberField("startFinishPaintMinimumKerbClearanceM", Paint.MinimumKerbClearance);
    Speed.SetNumberField("startFinishPaintMinimumRoadEdgeClearanceM", Paint.MinimumRoadEdgeClearance);
    Speed.SetNumberField("startFinishPaintEdgeOverlaps", Paint.EdgeOverlaps);
    return Speed;
}
