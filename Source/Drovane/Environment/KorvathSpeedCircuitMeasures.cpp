/*
 * Turns course geometry, placed marking instances and wheel states into the plain numbers of the
 * speed-circuit report. The three measuring functions are independent, share no mutable state and
 * return a record whose defaults stand when there is nothing to measure. Route figures come from
 * walking consecutive centreline points, paint figures from carrying cell corners into the start
 * line's frame, and wheel counts from contact, load and normal. Course lengths are in metres,
 * while instance transforms are in centimetres and are converted on the way.
 */
#include "Drovane/Environment/KorvathSpeedCircuitMeasures.h"

#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Environment/KorvathColumnClearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace
{
// These kinds sort both the segment lengths and the wheel counts, so the two parts of the report
// agree on what each surface is.
constexpr std::int32_t AsphaltKind = 11;
constexpr std::int32_t DirtKind = 1;
constexpr std::int32_t SlipperyKind = 7;
// 180 over the single-precision value of pi: the report's degrees have always been converted with it.
constexpr double DegreesPerRadian = 57.29577791868204;
constexpr double GroundedLoad = 100.0;              // N
constexpr double LevelNormalZ = 0.9998477101325989; // cos 1 degree
constexpr double KerbInset = 0.23;                  // m, kerb width inside the road edge
constexpr double StartLineReach = 50.0;             // cm along the start direction
// Has to match the scale the dressing gives the start grid squares, since scale is what tells them
// from other markings.
const FVector CellScale(0.44, 0.44, 0.016);         // the checker cell: 44 cm square, 1.6 cm thick
constexpr double CellScaleTolerance = 1e-6;

double BankDegrees(const FKorvathCourseLayout& Layout, const FKorvathCenterlinePoint& Start, double Station)
{
    if (!(Start.Width > 0.0))
    {
        return 0.0;
    }
    const double Half = Start.Width * 0.5;
    const double Left = GetFeatureHeight(Layout, Start.Section, Station, Half, Start.SectionLength);
    const double Right = GetFeatureHeight(Layout, Start.Section, Station, -Half, Start.SectionLength);
    const double Degrees = std::atan(std::abs(Left - Right) / Start.Width) * DegreesPerRadian;
    // A height that is not finite yields no bank, which keeps NaN and infinity out of the running
    // maximum.
    return std::isfinite(Degrees) ? Degrees : 0.0;
}

bool IsCellScale(const FVector& Scale)
{
    return std::abs(Scale.X - CellScale.X) <= CellScaleTolerance &&
           std::abs(Scale.Y - CellScale.Y) <= CellScaleTolerance &&
           std::abs(Scale.Z - CellScale.Z) <= CellScaleTolerance;
}
} // namespace

FKorvathSpeedCircuitRoute MeasureSpeedCircuitRoute(const FKorvathCourseLayout& Layout,
                                                   const FKorvathCenterline& Centerline,
                                                   std::span<const FKorvathRouteLamp> Lamps)
{
    FKorvathSpeedCircuitRoute Route;
    // Writing I + 1 on the left avoids an unsigned wrap for an empty centreline; fewer than two
    // points leave the defaults in place.
    for (std::size_t I = 0; I + 1 < Centerline.size(); ++I)
    {
        const FKorvathCenterlinePoint& A = Centerline[I];
        const FKorvathCenterlinePoint& B = Centerline[I + 1];
        const double Length = std::hypot(B.X - A.X, B.Y - A.Y);
        Route.RouteLength += Length;
        // A segment of another kind adds to RouteLength alone, so the three surface lengths can
        // sum to less than the route.
        if (A.SurfaceKind == AsphaltKind)
        {
            Route.AsphaltLength += Length;
        }
        else if (A.SurfaceKind == DirtKind)
        {
            Route.DirtLength += Length;
        }
        else if (A.SurfaceKind == SlipperyKind)
        {
            Route.SlipperyLength += Length;
        }
        Route.MinimumLaneWidth = std::min(Route.MinimumLaneWidth, A.Width);
        Route.MaximumLaneWidth = std::max(Route.MaximumLaneWidth, A.Width);
        // Samples the segment at its start and three inner points. The end is left to the next
        // segment, which samples it as its own start.
        for (const double Fraction : {0.0, 0.25, 0.5, 0.75})
        {
            Route.MaximumBankDegrees =
                std::max(Route.MaximumBankDegrees, BankDegrees(Layout, A, A.SectionStation + Fraction * Length));
        }
        // Tests each lamp against each segment, since a tower may stand nearest to a stretch other
        // than the one it lights.
        for (const FKorvathRouteLamp& Lamp : Lamps)
        {
            Route.MinimumColumnLaneClearance =
                std::min(Route.MinimumColumnLaneClearance,
                         MeasureKorvathColumnClearance(A, B, Lamp, EKorvathLaneWidthRule::StartPoint));
        }
    }
    return Route;
}

FKorvathStartPaintCells MeasureStartPaintCells(const FTransform& StartFrame, double HalfWidth,
                                               std::span<const FTransform> MarkingInstances)
{
    FKorvathStartPaintCells Paint;
    double SmallestOffset = 1e30;
    double LargestOffset = -1e30;
    double SmallestKerb = 1e30;
    double SmallestEdge = 1e30;
    for (const FTransform& Instance : MarkingInstances)
    {
        // Scale rejects kerb pieces and chevrons, and the reach along the start direction rejects
        // matching cells elsewhere. The grid's rows, 22 cm either side of the line, pass.
        if (!IsCellScale(Instance.GetScale3D()) ||
            std::abs(StartFrame.InverseTransformPosition(Instance.GetLocation()).X) > StartLineReach)
        {
            continue;
        }
        ++Paint.Cells;
        double CellKerb = 1e30;
        double CellEdge = 1e30;
        for (const std::array<double, 2> Corner :
             {std::array{50.0, 50.0}, std::array{50.0, -50.0}, std::array{-50.0, 50.0}, std::array{-50.0, -50.0}})
        {
            // The corners lie at 50 cm on the unscaled cube, so the instance transform shrinks
            // them to 22 cm from the cell centre and applies its rotation before the start frame
            // takes over.
            const FVector Local =
                StartFrame.InverseTransformPosition(Instance.TransformPosition(FVector(Corner[0], Corner[1], 0.0)));
            const double Offset = Local.Y / 100.0;
            // Offsets keep their sign so that the width spans both sides of the road: -3.96 to
            // 3.96 gives 7.92 m.
            SmallestOffset = std::min(SmallestOffset, Offset);
            LargestOffset = std::max(LargestOffset, Offset);
            // Clearances use the distance from the centre on either side. With a HalfWidth of 5
            // and a corner at 3.96, the kerb clearance is 0.81 m and the edge clearance 1.04 m.
            CellKerb = std::min(CellKerb, (HalfWidth - KerbInset) - std::abs(Offset));
            CellEdge = std::min(CellEdge, HalfWidth - std::abs(Offset));
        }
        SmallestKerb = std::min(SmallestKerb, CellKerb);
        SmallestEdge = std::min(SmallestEdge, CellEdge);
        if (CellEdge <= 0.0)
        {
            ++Paint.EdgeOverlaps;
        }
    }
    // Copied over just when a cell was found, so the 1e30 starting values do not reach the report.
    if (Paint.Cells > 0)
    {
        Paint.PaintWidth = LargestOffset - SmallestOffset;
        Paint.MinimumKerbClearance = SmallestKerb;
        Paint.MinimumRoadEdgeClearance = SmallestEdge;
    }
    return Paint;
}

FKorvathGroundedWheels CountGroundedWheels(const FKorvathVehicleState* State)
{
    FKorvathGroundedWheels Counts;
    if (State == nullptr)
    {
        return Counts;
    }
    for (const FKorvathWheelState& Wheel : State->Wheels)
    {
        // The load must exceed 100 N, so exactly 100 is not grounded; the negated form also drops
        // a NaN load.
        if (!Wheel.bInContact || !(Wheel.Load > GroundedLoad))
        {
            continue;
        }
        Counts.Asphalt += Wheel.SurfaceKind == AsphaltKind ? 1 : 0;
        Counts.Dirt += Wheel.SurfaceKind == DirtKind ? 1 : 0;
        Counts.Slippery += Wheel.SurfaceKind == SlipperyKind ? 1 : 0;
        // Relies on a normal of unit length, whose Z is the cosine of its tilt: 2 degrees gives
        // about 0.9994, below the limit, and counts as banked whatever the surface kind.
        Counts.Banked += Wheel.ContactNormal.Z < LevelNormalZ ? 1 : 0;
    }
    return Counts;
}
