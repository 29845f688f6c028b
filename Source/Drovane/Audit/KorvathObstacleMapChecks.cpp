/*
 * Checks the built obstacle course against its definition and collects the measured figures in the
 * geometry object of the report. RunStaticMapChecks leads: it measures footprint, lane widths and
 * the jump gap on the model, then calls the helpers for the rendered track, lighting, scenery,
 * supports, crossings and sections, and finally writes an interim report. The gap has to be
 * measured first, because the support probes are placed along it. The probe helpers share one
 * pattern: an analytic height from the model is compared with a downward ray into the scene,
 * within 5 mm. Failed checks are recorded and the remaining ones still run.
 */
#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Audit/KorvathObstacleMapCriteria.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Physics/WorldCollision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double StandardLaneWidthM = 4.4;
constexpr double PrecisionLaneWidthM = 3.0;
constexpr std::int32_t PrecisionLaneFirstSection = 2; // sections 2 and 3 narrow to the precision lane
constexpr std::int32_t PrecisionLaneLastSection = 3;
constexpr std::int32_t LandingSection = 10;
constexpr double MaximumRoadExtentXM = 86.411;
constexpr double MaximumRoadExtentYM = 99.521;
constexpr double MissingSceneZM = -1000.0; // m, a probe's scene height without a hit

// Feeds the report's stageCount only; no check reads it. A kind outside the switch gives 0.
std::int32_t StageCountOf(EKorvathCourseKind Kind)
{
    switch (Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return 23;
    case EKorvathCourseKind::BasicTest:
        return 6;
    case EKorvathCourseKind::ObstacleCourse:
        return 16;
    }
    return 0;
}

// The number under Key, or nullopt when it is absent or not a number.
std::optional<double> ReadNumber(const FJsonObject& Object, std::string_view Key)
{
    double Value = 0.0;
    if (Object.TryGetNumberField(Key, Value))
    {
        return Value;
    }
    return std::nullopt;
}

// Horizontal length, climb ignored: points 3 m apart in X, 4 m in Y and 2 m in Z give 5 m.
double PlanLength(const FKorvathCenterlinePoint& A, const FKorvathCenterlinePoint& B)
{
    return std::hypot(B.X - A.X, B.Y - A.Y);
}

// One place where model and scene must both show ExpectedZ. TopZ has to lie above the wanted
// surface and below any road over it, or the probe finds the wrong level.
struct FSupportProbe
{
    double X = 0.0;         // m
    double Y = 0.0;         // m
    double TopZ = 0.0;      // m, where the analytic query and the ray start
    double ExpectedZ = 0.0; // m
    const char* Name = "";
};
} // namespace

void UKorvathObstacleCourseAudit::RunStaticMapChecks()
{
    // The vehicle and its environment, the model and a new geometry object.
    AKorvathVehicle* Held = GetVehicle();
    AKorvathEnvironment* Environment = GetEnvironment();
    // This return comes before Geometry is created, so the run keeps one failed check and no
    // geometry, and the helpers below can count on an environment.
    if (Held == nullptr || Environment == nullptr)
    {
        Check(false, "Obstacle map has an environment");
        return;
    }
    const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    // Out refers to the object inside the member, so Geometry must not be reset or created anew
    // before this method ends.
    FJsonObject& Out = Geometry.emplace();

    // One vehicle, one environment.
    const UWorld* World = Held->GetWorld();
    Check(CountVehicles(World) == 1 && CountEnvironments(World) == 1,
          "Obstacle map contains exactly one playing vehicle and environment");

    // Course figures. The apron is the environment's floor body, not a constant.
    const std::vector<FKorvathRecoveryPoint>& Recoveries = GetCourseRecoveryPoints(Layout);
    const bool bApronFloor = HasApronFloor(*Environment);
    Out.SetIntegerField("stageCount", StageCountOf(Layout.Kind));
    Out.SetIntegerField("recoveryCount", static_cast<std::int64_t>(Recoveries.size()));
    Out.SetBoolField("infiniteApron", bApronFloor);
    Out.SetIntegerField("supportTriangles", static_cast<std::int64_t>(Model.TopTriangles.size()));

    // The definition the world resolves.
    Check(Environment->GetTrackId() == "obstacle-course" && Layout.Kind == EKorvathCourseKind::ObstacleCourse,
          "Obstacle world resolves its own 16-sector definition");
    Check(Recoveries.size() == 15, "Exactly 15 safe recoveries exclude the gap");
    Check(bApronFloor, "Obstacle course retains its infinite apron");

    // Road footprint over every drivable triangle.
    double MinX = std::numeric_limits<double>::infinity();
    double MinY = MinX;
    double MaxX = -MinX;
    double MaxY = -MinX;
    for (const FKorvathCourseTriangle& Triangle : Model.TopTriangles)
    {
        for (const FKorvathCourseVector* Vertex : {&Triangle.V0, &Triangle.V1, &Triangle.V2})
        {
            MinX = std::min(MinX, Vertex->X);
            MaxX = std::max(MaxX, Vertex->X);
            MinY = std::min(MinY, Vertex->Y);
            MaxY = std::max(MaxY, Vertex->Y);
        }
    }
    // Without triangles the limits are still infinite and their difference would be too; 0 keeps
    // the report finite and fails the check below.
    const double ExtentX = Model.TopTriangles.empty() ? 0.0 : MaxX - MinX;
    const double ExtentY = Model.TopTriangles.empty() ? 0.0 : MaxY - MinY;
    Out.SetNumberField("roadExtentXM", ExtentX);
    Out.SetNumberField("roadExtentYM", ExtentY);
    // Area of the axis-aligned rectangle around the road, not of the road surface. It is reported
    // only; the check limits each side on its own.
    Out.SetNumberField("roadEnvelopeM2", ExtentX * ExtentY);
    Check(ExtentX > 0.0 && ExtentX <= MaximumRoadExtentXM && ExtentY > 0.0 && ExtentY <= MaximumRoadExtentYM,
          "Narrowed road remains within the accepted compact footprint");

    // Lane widths: 4.4 m everywhere but the precision lane, which narrows to 3 m.
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const std::int32_t PointCount = static_cast<std::int32_t>(Points.size());
    double MinimumWidth = std::numeric_limits<double>::infinity();
    double MaximumWidth = -MinimumWidth;
    std::int32_t WidthFailures = 0;
    // A segment belongs to the section of its first point, and both its ends are tested. The last
    // segment of section 1 therefore requires 4.4 m at the first point of section 2 as well:
    // narrowing may begin only after that point. Likewise the lane must be back at 4.4 m at the
    // first point of section 4.
    for (std::int32_t Index = 0; Index + 1 < PointCount; ++Index)
    {
        const FKorvathCenterlinePoint& Point = Points[Index];
        MinimumWidth = std::min(MinimumWidth, Point.Width);
        MaximumWidth = std::max(MaximumWidth, Point.Width);
        const bool bPrecisionLane =
            Point.Section >= PrecisionLaneFirstSection && Point.Section <= PrecisionLaneLastSection;
        if (!bPrecisionLane && (std::abs(Point.Width - StandardLaneWidthM) > 1e-8 ||
                                std::abs(Points[Index + 1].Width - StandardLaneWidthM) > 1e-8))
        {
            ++WidthFailures;
        }
    }
    // With no segment the loop never ran and both widths are infinite; 0 keeps them finite, and
    // the 3 m minimum below then fails.
    if (PointCount < 2)
    {
        MinimumWidth = 0.0;
        MaximumWidth = 0.0;
    }
    Out.SetNumberField("standardLaneWidthM", StandardLaneWidthM);
    Out.SetNumberField("maximumLaneWidthM", MaximumWidth);
    Out.SetNumberField("minimumLaneWidthM", MinimumWidth);
    Out.SetIntegerField("ordinaryWidthFailures", WidthFailures);
    // The minimum must equal 3 m, not merely reach it, so a course whose precision lane was
    // widened to 4.4 m fails although no ordinary width is wrong.
    Check(WidthFailures == 0 && MaximumWidth <= 4.40000001 && std::abs(MinimumWidth - PrecisionLaneWidthM) < 1e-8,
          "Ordinary lanes use exhibition width and preserve the three-metre precision challenge");

    // The jump gap and its landing deck, on the definition.
    std::int32_t GapSegment = -1;
    // The first gap segment counts. When there is none, GapSegment stays -1 and Gap is left
    // untouched.
    for (std::int32_t Index = 0; Index + 1 < PointCount; ++Index)
    {
        if (IsJumpGapSegment(Layout, Index))
        {
            GapSegment = Index;
            break;
        }
    }
    if (GapSegment >= 0)
    {
        const FKorvathCenterlinePoint& First = Points[GapSegment];
        const FKorvathCenterlinePoint& Next = Points[GapSegment + 1];
        Gap.Start = {First.X, First.Y, First.Z};
        const FKorvathCourseVector Span{Next.X - First.X, Next.Y - First.Y, 0.0};
        const double SquaredLength = Dot(Span, Span);
        // A span of (6, 8) m gives a squared length of 100, a length of 10 m and the direction
        // (0.6, 0.8). A nearly zero span gets a zero direction instead of a division by its
        // length.
        Gap.LengthM = std::sqrt(SquaredLength);
        Gap.Direction = SquaredLength < 1e-8 ? FKorvathCourseVector{} : Span * (1.0 / Gap.LengthM);
        Gap.DeckZM = First.Z;
        Gap.LandingLengthM = 0.0;
        // Adds up the segments that start in the landing section directly after the gap. With
        // points 4 m apart in sections 10, 10 and 11 the result is 8 m, as the segment leading to
        // the first point of section 11 still counts.
        for (std::int32_t Index = GapSegment + 1; Index + 1 < PointCount && Points[Index].Section == LandingSection;
             ++Index)
        {
            Gap.LandingLengthM += PlanLength(Points[Index], Points[Index + 1]);
        }
    }
    Check(IsUsableJumpGap(GapSegment >= 0, Gap.LengthM, Gap.LandingLengthM),
          "Actual definition retains its ten-metre gap and a usable landing deck");
    Out.SetNumberField("gapLengthM", Gap.LengthM);
    Out.SetNumberField("gapHeightM", Gap.DeckZM);
    Out.SetNumberField("gapLandingLengthM", Gap.LandingLengthM);

    // The environment's measurement of the built track, its lighting and its scenery.
    CheckTrackMeasurement(Out);

    // Support at the gap and the first crossing.
    CheckSupportProbes(Model, Out);

    // Every crossing; its objects go last into the geometry.
    std::vector<FJsonValue> CrossingObjects = CheckCrossings(Model, Out);

    // The sections' own probes.
    CheckSectionProbes(Model, Out);

    // The crossings last, then the report with the new figures.
    Out.SetArrayField("crossings", std::move(CrossingObjects));
    // False because captures and trials are still to come; this report already carries the map
    // figures.
    WriteReport(false);
}

// Relies on RunStaticMapChecks having found the environment, as the pointer is not tested here.
// Absent figures fail their checks.
void UKorvathObstacleCourseAudit::CheckTrackMeasurement(FJsonObject& Out)
{
    AKorvathEnvironment* Environment = GetEnvironment();
    FJsonObject Measurement;
    Environment->BuildTrackDiagnostics(Measurement, nullptr);
    // The measurement leaves out its surface probes unless a switch asks for them; the audit always needs them.
    if (!Measurement.HasField("trackRenderedTriangles"))
    {
        Environment->AddTrackSurfaceDiagnostics(Measurement, Environment->EnsureTrackModel());
    }

    // The rendered and cooked track.
    for (const char* Key : {"trackRenderedTriangles", "trackCollisionProbeSamples", "trackCollisionProbeMisses",
                            "trackMaximumCollisionErrorCm"})
    {
        // -1 marks an absent figure in the report. The checks read the optionals below instead, so
        // a missing miss count cannot pass for 0 misses.
        Out.SetNumberField(Key, ReadNumber(Measurement, Key).value_or(-1.0));
    }
    const std::optional<double> Rendered = ReadNumber(Measurement, "trackRenderedTriangles");
    const std::optional<double> Samples = ReadNumber(Measurement, "trackCollisionProbeSamples");
    const std::optional<double> Misses = ReadNumber(Measurement, "trackCollisionProbeMisses");
    const std::optional<double> ErrorCm = ReadNumber(Measurement, "trackMaximumCollisionErrorCm");
    Check(Rendered && *Rendered > 0.0, "Actual rendered track mesh contains geometry");
    Check(Samples && *Samples > 0.0, "Native scene collision probes cover the generated track profiles");
    Check(Misses && *Misses == 0.0, "All generated-profile collision probes hit the cooked scene");
    // The lower bound keeps a negative figure from passing as a small error. The limit of 0.5 cm
    // equals the 5 mm used by the ray probes.
    Check(ErrorCm && *ErrorCm >= 0.0 && *ErrorCm <= 0.5,
          "Native track-profile collision agrees within half a centimetre");

    // Lighting.
    const double Columns = ReadNumber(Measurement, "arenaTowerCount").value_or(0.0);
    const double Fixtures = ReadNumber(Measurement, "sceneSpotlightCount").value_or(0.0);
    // Counts the lights lit at this moment, so the scene must already be at night when the map
    // checks run.
    const std::int32_t NightLights = Environment->CountLitRouteLights();
    Out.SetNumberField("columns", Columns);
    Out.SetNumberField("fixtures", Fixtures);
    Out.SetIntegerField("nightLights", NightLights);
    Check(Columns == 30.0 && Fixtures == 30.0, "Obstacle scene retains 30 column-mounted fixtures");
    Check(NightLights == 15, "Exactly 15 course floodlights illuminate at night");

    // Scenery.
    FJsonObject Scenery;
    const bool bScenery = Measurement.TryGetObjectField("obstacleCourse", Scenery);
    Check(bScenery, "Native lighting report supplies obstacle-course fixture and clearance observations");
    // One failed check stands for the whole missing object; going on would fail the scenery checks
    // one by one.
    if (!bScenery)
    {
        return;
    }
    Out.SetObjectField("obstacleCourse", Scenery);
    CheckScenery(Scenery);
}

void UKorvathObstacleCourseAudit::CheckScenery(const FJsonObject& Scenery)
{
    // A key that is absent reads as NaN, which fails every comparison below.
    const auto Read = [&Scenery](std::string_view Key)
    { return ReadNumber(Scenery, Key).value_or(std::numeric_limits<double>::quiet_NaN()); };
    // These five counts are kept because two checks or two terms compare them with each other; the
    // other figures are read where they are tested.
    const double ExternalRocks = Read("externalRockBodies");
    const double NumberedSigns = Read("numberedSectorSigns");
    const double NarrowBarriers = Read("narrowPassageBarrierCount");
    const double RoadsideBarriers = Read("roadsideBarriers");
    const double ClusteredRocks = Read("clusteredRockBodies");
    Check(Read("sourceStyleColumnBodies") == 30.0, "Native scene contains 30 source-style column bodies");
    Check(ExternalRocks > 0.0 && ExternalRocks <= 33.0,
          "Compact scene has no more external rock bodies than the exhibition reference");
    Check(NumberedSigns == 8.0, "Native scene retains only the eight ground-level numbered sector signs");
    Check(Read("gapFixturesInSpan") == 0.0, "Native gap span contains no fixtures");
    Check(Read("gapCollisionHits") == 0.0, "Native gap clearance probes hit no elevated obstruction");
    Check(Read("underpassObstructions") == 0.0, "Native lower crossing clearance probes find no obstruction");
    Check(NarrowBarriers == 4.0, "Native narrow passage retains four physical side barriers");
    Check(Read("elevatedSigns") == 0.0 && Read("expectedGroundSigns") == NumberedSigns,
          "Raised-road sector boards, stems and gap labels are absent");
    // The probe count must be above 0, otherwise a measurement that probed nothing would pass with
    // 0 failures. The beacon and support checks below guard themselves in the same way.
    Check(Read("barrierMaximumGroundClearanceCm") <= 0.1 && Read("barrierGroundingFailures") == 0.0 &&
              Read("barrierGroundProbeCount") > 0.0,
          "Every road-barrier base rests on actual scene support across its footprint");
    Check(Read("startLabels") == 0.0, "Obstacle start has no floating START / OBSTACLES AND RCS label");
    Check(Read("stripedBarrierFeet") == 4.0, "All four obstacle barriers reuse the exhibition's striped ground base");
    Check(Read("edgeGuideCount") > 0.0 && Read("edgeGuideAlignmentFailures") == 0.0,
          "Every roadside beacon follows its road edge and remains transversely level");
    Check(Read("edgeGuideLampFailures") == 0.0, "Every roadside lamp follows its correctly positioned beacon housing");
    Check(Read("bridgeTSupports") > 0.0 && Read("bridgePortalSupports") == 0.0,
          "Elevated obstacle roads use exhibition-style T supports throughout");
    // The cluster count has no upper limit; its comparison with 0 mainly demands that the figure
    // is present. Clustered rocks are bounded by the external rocks, which themselves may not
    // exceed 33.
    Check(Read("rockClusterCount") >= 0.0 && ClusteredRocks >= 0.0 && ClusteredRocks <= ExternalRocks,
          "Compact course reports its reduced rock scenery inventory");
    Check(RoadsideBarriers == 0.0 && RoadsideBarriers + NarrowBarriers == 4.0,
          "Compact course retains only four road barriers, matching the exhibition total");
    Check(Read("directionBoards") == 0.0, "Compact course contains no curve direction boards");
    Check(Read("guardrailInstances") == 0.0, "Compact course contains no guardrail instances");
    Check(Read("placedSceneryMinimumLaneClearanceM") >= 0.5,
          "Additional scenery retains the prescribed half-metre lane clearance");
}

// Needs Gap as measured by RunStaticMapChecks; with a length of 0 the gap probes are left out and
// only those of the first crossing remain.
void UKorvathObstacleCourseAudit::CheckSupportProbes(const FKorvathCourseSurface& Model, FJsonObject& Out)
{
    std::vector<FSupportProbe> Probes;
    if (Gap.LengthM > 0.0)
    {
        const auto AlongGap = [this](double D, double ExpectedZ, const char* Name)
        {
            const FKorvathCourseVector Point = Gap.Start + Gap.Direction * D;
            return FSupportProbe{Point.X, Point.Y, Gap.DeckZM + 2.0, ExpectedZ, Name};
        };
        // Distances count from the take-off edge. In a 10 m gap the probes at 0.3, 5 and 9.7 m
        // must find the ground at z 0, and those at -0.3 and 10.3 m the deck. Both decks are
        // expected at the same height, so a lower landing deck fails here.
        Probes.push_back(AlongGap(0.3, 0.0, "open-gap"));
        Probes.push_back(AlongGap(Gap.LengthM / 2.0, 0.0, "open-gap"));
        Probes.push_back(AlongGap(Gap.LengthM - 0.3, 0.0, "open-gap"));
        Probes.push_back(AlongGap(-0.3, Gap.DeckZM, "gap-deck"));
        Probes.push_back(AlongGap(Gap.LengthM + 0.3, Gap.DeckZM, "gap-deck"));
    }
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(*Model.Layout);
    if (!Crossings.empty())
    {
        const FKorvathCrossingFrame& First = Crossings.front();
        Probes.push_back({First.X, First.Y, First.UpperZ + 2.0, First.UpperZ, "upper-crossing"});
        // Starting 0.8 m above the lower road works while the upper deck's underside is higher
        // than that; CheckCrossings also caps its start for closer levels.
        Probes.push_back({First.X, First.Y, First.LowerZ + 0.8, First.LowerZ, "lower-crossing"});
    }
    std::vector<FJsonValue> ProbeObjects;
    for (const FSupportProbe& Probe : Probes)
    {
        const double Analytic = SampleCourseSurface(Model, Probe.X, Probe.Y, Probe.TopZ).Height;
        // The ray ends below z 0, so in the open gap it must hit the ground there. A miss is a
        // failure, not proof of an empty gap.
        const std::optional<double> Scene = TraceDown(Probe.X, Probe.Y, Probe.TopZ, -1.0, "ObstacleCourseGeometry");
        const double SceneZ = Scene.value_or(MissingSceneZM);
        Check(std::abs(Analytic - Probe.ExpectedZ) < 0.005,
              std::string("Analytic support matches intended ") + Probe.Name + " height");
        Check(Scene && std::abs(SceneZ - Analytic) < 0.005,
              std::string("Cooked collision matches tire support at ") + Probe.Name);
        FJsonObject Object;
        Object.SetStringField("name", Probe.Name);
        Object.SetNumberField("analyticM", Analytic);
        Object.SetNumberField("sceneM", SceneZ);
        // Tells a real height from the -1000 m that stands for a miss.
        Object.SetBoolField("hit", Scene.has_value());
        ProbeObjects.push_back(FJsonValue::MakeObject(std::move(Object)));
    }
    Out.SetArrayField("probes", std::move(ProbeObjects));
}

// Converts metres to centimetres for the trace and back. A missing vehicle gives the same empty
// result as a ray without a hit, so callers must treat an empty result as a failure.
std::optional<double> UKorvathObstacleCourseAudit::TraceDown(double X, double Y, double FromZ, double ToZ,
                                                             const char* Tag) const
{
    AKorvathVehicle* Held = GetVehicle();
    if (Held == nullptr)
    {
        return std::nullopt;
    }
    FHitResult Hit;
    const FCollisionQueryParams Params(Tag, true, Held);
    if (!LineTraceSingleByChannel(Held->GetWorld(), Hit, FVector(X * 100.0, Y * 100.0, FromZ * 100.0),
                                  FVector(X * 100.0, Y * 100.0, ToZ * 100.0), ECollisionChannel::Visibility, Params) ||
        !Hit.bBlockingHit)
    {
        return std::nullopt;
    }
    return Hit.ImpactPoint.Z * 0.01;
}

FKorvathCourseVector UKorvathObstacleCourseAudit::OffsetCenterlinePoint(const FKorvathCourseSurface& Model,
                                                                        std::int32_t Segment, double S, double O)
{
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, Segment, S);
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // The frame may name no segment with a following point; the result is then the frame's own
    // position and O is ignored.
    if (Frame.SegmentIndex < 0 || Frame.SegmentIndex + 1 >= static_cast<std::int32_t>(Points.size()))
    {
        return {Frame.X, Frame.Y, Frame.Z};
    }
    const FKorvathCenterlinePoint& First = Points[Frame.SegmentIndex];
    const FKorvathCenterlinePoint& Next = Points[Frame.SegmentIndex + 1];
    // From here on the segment found by the frame is used, not the one passed in, and Along is the
    // distance within it.
    const double Along = Frame.SegmentFraction * PlanLength(First, Next);
    const FKorvathTrackFrame Left = SampleTrackFrame(Layout, Frame.SegmentIndex, Along, +1);
    const FKorvathTrackFrame Right = SampleTrackFrame(Layout, Frame.SegmentIndex, Along, -1);
    // The edges lie on the mitred normal, so O is the lateral coordinate the feature heights are written in.
    const double Scale = Frame.Width > 0.0 ? O / Frame.Width : 0.0;
    // Left minus Right spans the full road width, so O is scaled by the width: 1.1 m on a 4.4 m
    // lane moves the point a quarter of that span from the centre. The height is interpolated
    // between the two points alone: from 1.0 to 1.4 m at fraction 0.25 it is 1.1 m, with no bank
    // or bump in it.
    return {Frame.X + (Left.X - Right.X) * Scale, Frame.Y + (Left.Y - Right.Y) * Scale,
            First.Z + (Next.Z - First.Z) * Frame.SegmentFraction};
}

// S serves both as the distance from FirstPoint and as the station of the feature height in that
// point's section, so both must count from the same place. FirstPoint must be a valid index; it is
// not tested.
FKorvathSurfaceSample UKorvathObstacleCourseAudit::ProbeRoadSurface(const FKorvathCourseSurface& Model,
                                                                    std::int32_t FirstPoint, double S, double O)
{
    const FKorvathCenterlinePoint& First = GetCourseCenterline(*Model.Layout)[FirstPoint];
    const FKorvathCourseVector Point = OffsetCenterlinePoint(Model, FirstPoint, S, O);
    const double Analytic = Point.Z + GetFeatureHeight(*Model.Layout, First.Section, S, O, First.SectionLength);
    // The probes start just above the expected height so that a road higher up is not picked. With
    // 0.60 m expected, the ray runs from 0.85 to 0.30 m, and a surface below that range counts as
    // missing.
    const FKorvathSurfaceSample Sample = SampleCourseSurface(Model, Point.X, Point.Y, Analytic + 0.25);
    const std::optional<double> Scene =
        TraceDown(Point.X, Point.Y, Analytic + 0.25, Analytic - 0.3, "ObstacleSurfaceProbe");
    // Compares scene and model with each other, not with the expected height; the sample goes back
    // to the caller, which can judge its height and surface.
    Check(Scene && std::abs(*Scene - Sample.Height) < 0.005,
          "Physical tire support matches the native road collision mesh");
    return Sample;
}

// Works at fixed heights, from z 1.0 down to -0.2 m, so ExpectedHeight must lie between them.
// Unlike ProbeRoadSurface it holds both model and scene to the expected height, so two surfaces
// that agree with each other but lie at the wrong height fail.
void UKorvathObstacleCourseAudit::ProbeRockBlock(const FKorvathCourseSurface& Model, std::int32_t FirstPoint, double S,
                                                 double O, bool bLarge, double ExpectedHeight, std::int32_t& TopProbes,
                                                 std::int32_t& GapProbes)
{
    const FKorvathCourseVector Point = OffsetCenterlinePoint(Model, FirstPoint, S, O);
    const FKorvathSurfaceSample Sample = SampleCourseSurface(Model, Point.X, Point.Y, 1.0);
    const std::optional<double> Scene = TraceDown(Point.X, Point.Y, 1.0, -0.2, "SeparatedRockProbe");
    Check(Scene && std::abs(Sample.Height - ExpectedHeight) < 0.005 && std::abs(*Scene - ExpectedHeight) < 0.005,
          bLarge ? "Every large rock top is present in both tire geometry and the rendered collision mesh"
                 : "Every short rock gap exposes actual apron with no continuous hidden deck");
    // The counters belong to the caller and count probes made, not probes passed. The surface kind
    // is tested on block tops only, as a gap shows the ground instead of rock.
    if (bLarge)
    {
        Check(Sample.SurfaceKind == 3, "Large block tops use real rock contact material");
        ++TopProbes;
    }
    else
    {
        ++GapProbes;
    }
}
