/*
 * Compares the fixtures placed in the environment with positions and sizes derived from the course
 * layout, and probes the collision scene around them. MeasureKorvathObstacleFixtures passes one
 * report through the passes in turn, each filling its own fields. Placed pieces are recognised by
 * their dimensions alone, so a size changed where they are built must be changed here too. The
 * barrier-foot pass also collects the guide markers, which the edge-guide pass then pairs by index
 * with the guides expected from the layout, so the order of both lists matters. Layout values are
 * in metres and scene values in centimetres, hence the many factors of 100.
 */
#include "Drovane/Environment/KorvathObstacleFixtureDiagnostics.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRockFieldStone.h"
#include "Drovane/Environment/KorvathColumnClearance.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
// These are matched against the Section value of centreline points, so they must change together
// with the layout's section numbering.
constexpr std::int32_t UnderpassSection = 6;
constexpr std::int32_t RockFieldSection = 12;
constexpr std::int32_t GlassDeckSection = 14;
constexpr double SizeTolerance = 0.1;       // cm
constexpr double PlacementTolerance = 0.02; // cm
constexpr double RotationTolerance = 1e-5;  // per quaternion component
constexpr double GuideSpacing = 3.0;        // m of route distance between guide positions
constexpr double GapEndClearance = 0.35;    // m kept free of guides at a jump gap's ends

// The limit itself counts as near, and a NaN on either side gives false, so an invalid value never
// matches.
bool Near(double A, double B, double Tolerance)
{
    return std::abs(A - B) <= Tolerance;
}

// A piece's size in cm: the unit cube's instances carry their size in metres as scale.
FVector GetPieceSize(const FTransform& Transform)
{
    // A mirrored instance has a negative scale, so the absolute value is taken before sizes are
    // compared: a scale of -1.48 gives 148 cm.
    const FVector& Scale = Transform.GetScale3D();
    return FVector(std::abs(Scale.X), std::abs(Scale.Y), std::abs(Scale.Z)) * 100.0;
}

// A quaternion and its negation describe the same rotation, so B is tried with both signs;
// comparing components once would reject equal rotations that were merely computed along different
// paths.
bool SameRotation(const FQuat& A, const FQuat& B)
{
    const auto Within = [](const FQuat& P, const FQuat& Q)
    {
        return Near(P.X, Q.X, RotationTolerance) && Near(P.Y, Q.Y, RotationTolerance) &&
               Near(P.Z, Q.Z, RotationTolerance) && Near(P.W, Q.W, RotationTolerance);
    };
    return Within(A, B) || Within(A, -B);
}

// The horizontal unit direction of a tangent, or zero when it has next to no horizontal length.
FVector GetHorizontalDirection(const FKorvathCourseVector& Tangent)
{
    const double LengthSquared = Tangent.X * Tangent.X + Tangent.Y * Tangent.Y;
    // The limit is on the squared length, so tangents with less than 0.0001 of horizontal length
    // return zero here instead of being divided by a tiny number.
    if (LengthSquared < 1e-8)
    {
        return FVector::ZeroVector;
    }
    const double Length = std::sqrt(LengthSquared);
    return FVector(Tangent.X / Length, Tangent.Y / Length, 0.0);
}

// Hits among horizontal traces 270 cm either way along Direction through the points Offsets (m) across it at Height
// (cm) around the plan point (X, Y) (m).
std::int32_t CountCrossTraceHits(FKorvathMeasurementProbe& Probe, double X, double Y, const FVector& Direction,
                                 const std::vector<double>& Offsets, double Height)
{
    // Direction turned a quarter turn in the plan. It keeps Direction's unit length, so an offset
    // of 1.1 moves the trace exactly 110 cm to one side.
    const FVector Across(-Direction.Y, Direction.X, 0.0);
    std::int32_t Hits = 0;
    for (const double Offset : Offsets)
    {
        const FVector Centre = FVector(X * 100.0, Y * 100.0, Height) + Across * (Offset * 100.0);
        // Each offset adds at most one hit, however many objects lie on its line, so the result
        // runs from 0 to the number of offsets.
        Hits += Probe.Trace(Centre - Direction * 270.0, Centre + Direction * 270.0) ? 1 : 0;
    }
    return Hits;
}

// Sorts the steel pieces into supports by size: over 250 cm in X with a 40 x 24 cm section is a T
// support, and over 250 cm in Y with 40 x 25 cm is a portal support. The heights differ by 1 cm
// against a tolerance of 0.1 cm, so no piece counts as both. Each comparison adds 0 or 1.
void MeasureSupports(const AKorvathEnvironment& Environment, FKorvathObstacleFixtureReport& Report)
{
    for (const UHierarchicalInstancedStaticMeshComponent* Steel :
         FindKorvathFixtures(Environment.Instances, "SteelFixtures"))
    {
        for (const FTransform& Instance : GetInstances(Steel, false))
        {
            const FVector Size = GetPieceSize(Instance);
            Report.BridgeTSupports +=
                Size.X > 250.0 && Near(Size.Y, 40.0, SizeTolerance) && Near(Size.Z, 24.0, SizeTolerance);
            Report.BridgePortalSupports +=
                Near(Size.X, 40.0, SizeTolerance) && Size.Y > 250.0 && Near(Size.Z, 25.0, SizeTolerance);
        }
    }
}

// Probes the underside outline of every barrier foot and returns the guide markers, in order.
std::vector<FTransform> MeasureBarrierFeet(const AKorvathEnvironment& Environment,
                                           FKorvathObstacleFixtureReport& Report)
{
    // The outline of a 148 x 50 cm foot with cut corners, in the unit cube's mesh space once scaled below.
    static constexpr std::array<std::array<double, 2>, 8> Outline = {{
        {-70.4, -24.0},
        {70.4, -24.0},
        {73.0, -21.4},
        {73.0, 21.4},
        {70.4, 24.0},
        {-70.4, 24.0},
        {-73.0, 21.4},
        {-73.0, -21.4},
    }};
    std::vector<FTransform> Guides;
    const UHierarchicalInstancedStaticMeshComponent* Stripes =
        FindLastKorvathFixture(Environment.Instances, "WarningStripes");
    // The instances read below are placed relative to the root, so the probe points need this
    // transform to reach the world space of the traces. Without a root the instance transforms are
    // used as they are.
    const FTransform RootTransform =
        Environment.Root != nullptr ? Environment.Root->GetComponentTransform() : FTransform::Identity;
    FKorvathMeasurementProbe Probe = Environment.MakeMeasurementProbe(EKorvathProbeGroup::BarrierFootGroundValidation);
    for (const FTransform& Instance : GetInstances(Stripes, false))
    {
        const FVector Size = GetPieceSize(Instance);
        if (Near(Size.X, 148.0, SizeTolerance) && Near(Size.Y, 50.0, SizeTolerance) &&
            Near(Size.Z, 12.0, SizeTolerance))
        {
            ++Report.StripedBarrierFeet;
            for (const std::array<double, 2>& Corner : Outline)
            {
                // Dividing by the foot's scale in advance lets the instance transform restore the
                // outline's centimetres: 73.0 x 0.67568 = 49.32, and times the scale of 1.48 that
                // is 73.0 again. In Y the scale is 0.5, hence the factor 2. Z = -50 is the cube's
                // bottom face.
                const FVector Local(Corner[0] * 0.6756756756756757, Corner[1] * 2.0, -50.0);
                const FVector Point = RootTransform.TransformPosition(Instance.TransformPosition(Local));
                ++Report.BarrierGroundProbeCount;
                // The trace starts above the foot's underside, so ground that reaches slightly
                // into the foot is still found. Ground more than 30 cm away counts as a miss.
                const std::optional<FHitResult> Hit =
                    Probe.Trace(Point + FVector(0.0, 0.0, 30.0), Point - FVector(0.0, 0.0, 30.0));
                // Positive when the foot floats and negative when it sinks in. Ground 0.3 cm below
                // the point raises the maximum to at least 0.3 and counts as a failure; ground 0.2
                // cm above it gives -0.2, which does neither.
                const double Clearance = Hit ? Point.Z - Hit->ImpactPoint.Z : 0.0;
                if (Hit)
                {
                    Report.BarrierMaximumGroundClearanceCm =
                        std::max(Report.BarrierMaximumGroundClearanceCm, Clearance);
                }
                // A miss has a clearance of 0 and leaves the maximum alone, so it has to be
                // counted as a failure separately.
                Report.BarrierGroundingFailures += !Hit || Clearance > 0.1;
            }
        }
        else if (Near(Size.X, 40.0, SizeTolerance) && Near(Size.Y, 18.0, SizeTolerance))
        {
            // Guide markers share the component with the barrier feet and are told apart by their
            // 40 x 18 cm plan size; their height is left open. Instance order is kept because
            // MeasureEdgeGuides pairs them by index.
            Guides.push_back(Instance);
        }
    }
    return Guides;
}

// One expected guide: the road-edge point (m) and the side it lies on.
struct FExpectedGuide
{
    FKorvathTrackFrame Edge;
    // -1 or 1, the sign of the lateral offset from the centreline.
    std::int32_t Side = 0;
};

// Every 3 m of route distance, both edges, except on and next to a jump gap and where a rock-field stone covers
// the edge point: the dressing leaves a stud out there, so no guide is expected.
std::vector<FExpectedGuide> GetExpectedGuides(const FKorvathCourseLayout& Layout)
{
    std::vector<FExpectedGuide> Expected;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // The last point only closes the final segment. With no points this is -1 and with one it is
    // 0, so the loop does not run and the modulo below never divides by zero.
    const std::int32_t SegmentCount = static_cast<std::int32_t>(Points.size()) - 1;
    double RouteStart = 0.0;
    // Runs on across segments, so the 3 m grid follows the whole route and does not restart at
    // each point. With segments of 4 m and 5 m, the first takes 0 and 3, and the second takes 6,
    // at 2 m along it; 9 falls to the next segment.
    std::int64_t NextIndex = 0;
    for (std::int32_t Segment = 0; Segment < SegmentCount; ++Segment)
    {
        const FKorvathCenterlinePoint& P = Points[Segment];
        const FKorvathCenterlinePoint& Q = Points[Segment + 1];
        const double Length = std::hypot(Q.X - P.X, Q.Y - P.Y);
        const bool bGap = IsJumpGapSegment(Layout, Segment);
        // The indices wrap round the loop, so the first segment sees a gap at the end of the last
        // one and the other way round.
        const bool bPreviousGap = IsJumpGapSegment(Layout, (Segment + SegmentCount - 1) % SegmentCount);
        const bool bNextGap = IsJumpGapSegment(Layout, (Segment + 1) % SegmentCount);
        // The comparison is strict, so a position exactly on a shared point belongs to the
        // following segment and is not produced twice.
        for (; static_cast<double>(NextIndex) * GuideSpacing < RouteStart + Length; ++NextIndex)
        {
            const double Along = static_cast<double>(NextIndex) * GuideSpacing - RouteStart;
            if (Along < 0.0 || bGap || (bPreviousGap && Along <= GapEndClearance) ||
                (bNextGap && Along >= Length - GapEndClearance))
            {
                // Skipping still advances NextIndex, so positions beyond a gap stay on the same
                // grid. On a 10 m segment before a gap, positions from 9.65 m onward are dropped.
                continue;
            }
            for (const std::int32_t Side : {-1, 1})
            {
                const FKorvathTrackFrame Edge = SampleTrackFrame(Layout, Segment, Along, Side);
                // Stones are looked up by distance along the section, not along the segment, so
                // the segment's starting station is added.
                const double Station = Along + P.SectionStation;
                if (P.Section == RockFieldSection && IsInRockField(Station, P.SectionLength) &&
                    GetRockFieldStone(Station, Side * Edge.Width * 0.5, P.SectionLength).bValid)
                {
                    continue;
                }
                // For each position the -1 side comes before the 1 side. The placed markers are
                // compared in this same order, so swapping the sides would misalign the pairs.
                Expected.push_back({Edge, Side});
            }
        }
        RouteStart += Length;
    }
    return Expected;
}

// Compares the expected guide, the placed guide and the lamp at each index. One marker missing
// early in the list shifts the later pairs, so a single gap can show up as many alignment
// failures.
void MeasureEdgeGuides(const AKorvathEnvironment& Environment, const FKorvathCourseLayout& Layout,
                       const std::vector<FTransform>& Guides, FKorvathObstacleFixtureReport& Report)
{
    const UHierarchicalInstancedStaticMeshComponent* LampComponent =
        FindLastKorvathFixture(Environment.Instances, "NightLampMeshes");
    const std::vector<FTransform> Lamps = GetInstances(LampComponent, false);
    const std::vector<FExpectedGuide> Expected = GetExpectedGuides(Layout);
    std::int32_t AlignmentFailures = 0;
    std::int32_t LampFailures = 0;
    for (std::size_t Index = 0; Index < Expected.size(); ++Index)
    {
        // Such an index adds one failure here and one through the size difference below: 10
        // expected and 8 placed guides give 4 from the two missing ones. Its lamp is not compared,
        // as there is no guide to measure from.
        if (Index >= Guides.size())
        {
            ++AlignmentFailures;
            continue;
        }
        const FKorvathTrackFrame& Edge = Expected[Index].Edge;
        const FQuat R = FVector(Edge.TangentX, Edge.TangentY, Edge.TangentZ).Rotation().Quaternion();
        // The reference point in cm: the road edge moved 3 cm along the rotated Y axis towards
        // Side and 4 cm along the rotated Z axis.
        const FVector P = FVector(Edge.X, Edge.Y, Edge.Z) * 100.0 +
                          R.RotateVector(FVector(0.0, Expected[Index].Side, 0.0)) * 3.0 +
                          R.RotateVector(FVector(0.0, 0.0, 1.0)) * 4.0;
        const FTransform& Guide = Guides[Index];
        const FVector Up = Guide.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0));
        // The cube mesh is 100 cm high, so half the piece's height is its Z scale times 50; a
        // scale of 0.2 puts the top 10 cm from the centre.
        const FVector Top = Guide.GetTranslation() + Up * (Guide.GetScale3D().Z * 50.0);
        const FVector Offset = Top - P;
        // Splits the offset into a part along the guide's up axis and the remainder beside it. The
        // remainder must stay within 0.02 cm, while the top may stand higher than the reference
        // point but not more than 0.02 cm lower.
        const double Along = Offset | Up;
        const double OffLine = (Offset - Up * Along).Size();
        if (!SameRotation(Guide.GetRotation(), R) || OffLine > PlacementTolerance || Along < -PlacementTolerance)
        {
            ++AlignmentFailures;
        }
        // The lamp is judged against the guide as placed, not as expected, so a lamp sitting
        // correctly on a misplaced guide does not add a lamp failure.
        const FVector LampPoint = Top + Up * 2.5;
        // The index test must come first, as it keeps the later terms from reading past the end of
        // Lamps.
        const bool bLampPlaced = Index < Lamps.size() &&
                                 SameRotation(Lamps[Index].GetRotation(), Guide.GetRotation()) &&
                                 Near(Lamps[Index].GetTranslation().X, LampPoint.X, PlacementTolerance) &&
                                 Near(Lamps[Index].GetTranslation().Y, LampPoint.Y, PlacementTolerance) &&
                                 Near(Lamps[Index].GetTranslation().Z, LampPoint.Z, PlacementTolerance);
        LampFailures += bLampPlaced ? 0 : 1;
    }
    // Made signed before the subtractions below; with unsigned sizes, fewer pieces than expected
    // would wrap to a huge difference.
    const std::int64_t ExpectedCount = static_cast<std::int64_t>(Expected.size());
    Report.EdgeGuideCount = static_cast<std::int32_t>(ExpectedCount);
    Report.EdgeGuideAlignmentFailures =
        AlignmentFailures +
        static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(Guides.size()) - ExpectedCount));
    Report.EdgeGuideLampFailures =
        LampFailures + static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(Lamps.size()) - ExpectedCount));
}

void MeasureBarriersAndGapFixtures(const AKorvathEnvironment& Environment, FKorvathObstacleFixtureReport& Report)
{
    std::int32_t Barriers = 0;
    for (const UHierarchicalInstancedStaticMeshComponent* Component :
         FindKorvathFixtures(Environment.Instances, "ExhibitionBarriers"))
    {
        const std::vector<FTransform> World = GetInstances(Component, true);
        Barriers += static_cast<std::int32_t>(World.size());
        // Only the first four instances of each component are tested for the 140 x 45 x 54 cm
        // size, so narrow-passage barriers count only when they lead the instance list.
        for (std::size_t Index = 0; Index < World.size() && Index < 4; ++Index)
        {
            const FVector Size = GetPieceSize(World[Index]);
            Report.NarrowPassageBarrierCount += Near(Size.X, 140.0, SizeTolerance) &&
                                                Near(Size.Y, 45.0, SizeTolerance) && Near(Size.Z, 54.0, SizeTolerance);
        }
    }
    // All other barriers count as roadside, including any of the first four with a different size:
    // 30 barriers with 4 matches leave 26.
    Report.RoadsideBarriers = Barriers - Report.NarrowPassageBarrierCount;
    for (const UHierarchicalInstancedStaticMeshComponent* Component :
         FindKorvathFixtures(Environment.Instances, "BridgeGuardrails"))
    {
        Report.GuardrailInstances += Component->GetInstanceCount();
    }
    for (const char* Name : {"SteelFixtures", "WarningStripes", "BridgeGuardrails", "NightLampMeshes"})
    {
        for (const UHierarchicalInstancedStaticMeshComponent* Component :
             FindKorvathFixtures(Environment.Instances, Name))
        {
            for (const FTransform& Instance : GetInstances(Component, true))
            {
                const FVector At = Instance.GetTranslation() / 100.0;
                // Tests the piece's origin, not its extent, against a box over the gap: X within 5
                // m of 0, Y between 46.5 and 53.5 m, and Z above 4.8 m.
                Report.GapFixturesInSpan += At.X > -5.0 && At.X < 5.0 && std::abs(At.Y - 50.0) < 3.5 && At.Z > 4.8;
            }
        }
    }
}

void MeasureGapAndCrossings(const AKorvathEnvironment& Environment, const FKorvathCourseLayout& Layout,
                            FKorvathObstacleFixtureReport& Report)
{
    FKorvathMeasurementProbe Probe = Environment.MakeMeasurementProbe(EKorvathProbeGroup::ObstacleSafetyValidation);
    // Vertical traces along the middle of the gap at Y = 50 m, from 6.25 m down to 5.4 m; a hit
    // means something solid spans it. The number of positions must match GapCollisionProbes in the
    // report.
    for (const double X : {-4.0, 0.0, 4.0})
    {
        Report.GapCollisionHits +=
            Probe.Trace(FVector(X * 100.0, 5000.0, 625.0), FVector(X * 100.0, 5000.0, 540.0)) ? 1 : 0;
    }
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Returns -1 for a segment outside the centreline, which equals neither section searched for
    // below.
    const auto SectionOf = [&Points](std::int32_t Segment)
    { return Segment >= 0 && static_cast<std::size_t>(Segment) < Points.size() ? Points[Segment].Section : -1; };
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(Layout);
    const auto Underpass = std::find_if(Crossings.begin(), Crossings.end(),
                                        [&](const FKorvathCrossingFrame& Crossing)
                                        {
                                            return SectionOf(Crossing.LowerSegment) == UnderpassSection &&
                                                   SectionOf(Crossing.UpperSegment) == GlassDeckSection;
                                        });
    // When no crossing joins these two sections the obstruction count stays 0. The three offsets
    // correspond to UnderpassClearanceProbes in the report.
    if (Underpass != Crossings.end())
    {
        Report.UnderpassObstructions =
            CountCrossTraceHits(Probe, Underpass->X, Underpass->Y, GetHorizontalDirection(Underpass->Tangent),
                                {-1.1, 0.0, 1.1}, Underpass->LowerZ * 100.0 + 150.0);
    }
    Report.CrossingCount = static_cast<std::int32_t>(Crossings.size());
    for (const FKorvathCrossingFrame& Crossing : Crossings)
    {
        // Looks for a surface within 40 cm above or below the modelled height, so the lower and
        // upper roads are found separately if they lie far enough apart.
        const auto Ground = [&](double Height)
        {
            return Probe.Trace(FVector(Crossing.X * 100.0, Crossing.Y * 100.0, Height * 100.0 + 40.0),
                               FVector(Crossing.X * 100.0, Crossing.Y * 100.0, Height * 100.0 - 40.0));
        };
        const std::optional<FHitResult> Lower = Ground(Crossing.LowerZ);
        const std::optional<FHitResult> Upper = Ground(Crossing.UpperZ);
        const FVector Direction = GetHorizontalDirection(Crossing.Tangent);
        std::int32_t Obstructions = 0;
        // Two heights with three offsets each make the 6 traces reported as clearanceProbeCount;
        // change them together.
        for (const double Rise : {1.5, 2.2})
        {
            Obstructions += CountCrossTraceHits(Probe, Crossing.X, Crossing.Y, Direction, {-1.1, 0.0, 1.1},
                                                (Crossing.LowerZ + Rise) * 100.0);
        }
        FJsonObject Entry;
        Entry.SetNumberField("lowerSegment", Crossing.LowerSegment);
        Entry.SetNumberField("upperSegment", Crossing.UpperSegment);
        Entry.SetNumberField("lowerHeightM", Crossing.LowerZ);
        Entry.SetNumberField("upperHeightM", Crossing.UpperZ);
        // A fixed 0.32 m comes off the height difference: roads at 6.0 m and 0.5 m give 5.18 m.
        Entry.SetNumberField("headroomM", Crossing.UpperZ - 0.32 - Crossing.LowerZ);
        Entry.SetBoolField("lowerGroundHit", Lower.has_value());
        Entry.SetBoolField("upperGroundHit", Upper.has_value());
        // -10000 marks a trace that found no surface; the matching hit flag is false in that case.
        Entry.SetNumberField("lowerSceneHeightM", Lower ? Lower->ImpactPoint.Z / 100.0 : -10000.0);
        Entry.SetNumberField("upperSceneHeightM", Upper ? Upper->ImpactPoint.Z / 100.0 : -10000.0);
        Entry.SetNumberField("clearanceProbeCount", 6);
        Entry.SetNumberField("clearanceObstructions", Obstructions);
        Report.CrossingClearance.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
}

// The plan distance from each lamp's foot to the nearest lane edge, less the tower's reach.
void MeasureColumnSetbacks(const AKorvathEnvironment& Environment, const FKorvathCourseLayout& Layout,
                           FKorvathObstacleFixtureReport& Report)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    double Sum = 0.0;
    for (const FKorvathRouteLamp& Lamp : Environment.RouteLamps)
    {
        double Setback = 1e30;
        for (std::size_t Index = 0; Index + 1 < Points.size(); ++Index)
        {
            const FKorvathCenterlinePoint& A = Points[Index];
            const FKorvathCenterlinePoint& B = Points[Index + 1];
            const double Dx = B.X - A.X;
            const double Dy = B.Y - A.Y;
            // Leaves out segments shorter than a millionth of a metre in the plan, which have no
            // usable direction.
            if (Dx * Dx + Dy * Dy < 1e-12)
            {
                continue;
            }
            Setback = std::min(Setback, MeasureKorvathColumnClearance(A, B, Lamp, EKorvathLaneWidthRule::Interpolated));
        }
        // Setback is now this lamp's smallest value over the segments. Lamps at 1.2 m and 2.0 m
        // give a minimum of 1.2 and a mean of 1.6.
        Report.MinimumColumnLaneSetbackM = std::min(Report.MinimumColumnLaneSetbackM, Setback);
        Sum += Setback;
    }
    Report.MeanColumnLaneSetbackM =
        Environment.RouteLamps.empty() ? 0.0 : Sum / static_cast<double>(Environment.RouteLamps.size());
}
} // namespace

FKorvathObstacleFixtureReport MeasureKorvathObstacleFixtures(const AKorvathEnvironment& Environment,
                                                             const FKorvathCourseSurface& Model)
{
    FKorvathObstacleFixtureReport Report;
    // The later passes dereference the layout, so without one the report keeps its defaults.
    if (Model.Layout == nullptr)
    {
        return Report;
    }
    MeasureSupports(Environment, Report);
    // Must run before MeasureEdgeGuides, which needs the markers gathered here.
    const std::vector<FTransform> Guides = MeasureBarrierFeet(Environment, Report);
    MeasureEdgeGuides(Environment, *Model.Layout, Guides, Report);
    MeasureBarriersAndGapFixtures(Environment, Report);
    MeasureGapAndCrossings(Environment, *Model.Layout, Report);
    MeasureColumnSetbacks(Environment, *Model.Layout, Report);
    return Report;
}
