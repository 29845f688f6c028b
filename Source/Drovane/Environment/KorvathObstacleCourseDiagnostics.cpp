/*
 * Measures the obstacle course twice, from the course model and from the scene's components, and
 * writes both results side by side so they can be compared. Faces, signs and dressing are first
 * counted into small census structs, and only then turned into JSON. The face census has to come
 * before the deck object, because it finds the segment on which the contact probes are sent. One
 * translucency verdict is worked out from the model's and the drawn face counts together, and both
 * deck objects use it.
 */
#include "Drovane/Environment/KorvathObstacleCourseDiagnostics.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathSurfaceKind.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Drovane/Environment/KorvathObstacleFixtureDiagnostics.h"
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr std::int32_t RedApproachSection = 13;
constexpr std::int32_t GlassDeckSection = 14;
constexpr std::int32_t ReturnCurvesSection = 15;
constexpr std::int32_t GlassKind = 12;
constexpr double ElevatedHeight = 1.3; // m: a segment end above it raises its section off the ground
constexpr const char* GlassMaterialPath = "/Game/Materials/M_XTrackGlass.M_XTrackGlass";
constexpr const char* RedApproachMaterialPath = "/Game/Materials/M_XStage_2.M_XStage_2";
constexpr const char* StartLabelText = "SALIDA / OBSTÁCULOS Y RCS";

// Section 15 alone is not enough: a point with another surface kind stays out of the curved deck's
// length and faces.
bool IsCurvedGlassPoint(const FKorvathCenterlinePoint& Point)
{
    return Point.Section == ReturnCurvesSection && Point.SurfaceKind == GlassKind;
}

// Faces of one deck by where they lie, with the ones of another surface kind.
struct FDeckFaces
{
    double LengthM = 0.0;
    std::int32_t Top = 0;
    std::int32_t Side = 0;
    std::int32_t Bottom = 0;
    // On the straight deck a centerline segment of another kind is counted here as well, not only
    // a triangle.
    std::int32_t WrongSurface = 0;

    std::int32_t Total() const { return Top + Side + Bottom; }
};

struct FDeckCensus
{
    FDeckFaces Deck;
    FDeckFaces Curved;
    // The huge start value lets the first segment's width replace it; without a deck segment it
    // stays as it is.
    double DeckWidthM = 1e30; // m, the narrowest end of a deck segment
    // Stays -1 when no deck segment is met, and the contact probes are then skipped.
    std::int32_t FirstDeckSegment = -1;
    std::int32_t ExpectedRedFaces = 0;
};

// Takes lengths and widths from the centerline and face counts from the model's triangles. A
// triangle belongs to the deck of the point that starts its segment; its own surface kind only
// decides whether it counts as wrong.
FDeckCensus CountDeckFaces(const FKorvathCourseSurface& Model, const FKorvathCenterline& Points)
{
    FDeckCensus Census;
    // The last point starts no segment. Adding 1 to the index, rather than taking 1 from the
    // unsigned size, keeps an empty centerline from wrapping to a huge bound.
    for (std::size_t Index = 0; Index + 1 < Points.size(); ++Index)
    {
        const FKorvathCenterlinePoint& P = Points[Index];
        const FKorvathCenterlinePoint& Q = Points[Index + 1];
        // Length in plan, without the climb: ends 3 m and 4 m apart in X and Y add 5 m whatever
        // their heights.
        const double Length = std::hypot(Q.X - P.X, Q.Y - P.Y);
        if (P.Section == GlassDeckSection)
        {
            Census.Deck.LengthM += Length;
            Census.DeckWidthM = std::min({Census.DeckWidthM, P.Width, Q.Width});
            Census.Deck.WrongSurface += P.SurfaceKind != GlassKind;
            if (Census.FirstDeckSegment < 0)
            {
                Census.FirstDeckSegment = static_cast<std::int32_t>(Index);
            }
        }
        if (IsCurvedGlassPoint(P))
        {
            Census.Curved.LengthM += Length;
        }
    }
    // A triangle whose segment index is negative or past the centerline gets a null point and is
    // left out of the counts.
    const auto PointOf = [&Points](std::int32_t Segment) -> const FKorvathCenterlinePoint*
    { return Segment >= 0 && static_cast<std::size_t>(Segment) < Points.size() ? &Points[Segment] : nullptr; };
    // The member pointer lets one lambda raise the top, side or bottom counter of whichever deck
    // the point belongs to. Points of neither deck give a null deck and count nowhere.
    const auto Count = [&](const FKorvathCenterlinePoint& P, std::int32_t Kind, std::int32_t FDeckFaces::*Slot)
    {
        FDeckFaces* Faces = P.Section == GlassDeckSection ? &Census.Deck
                            : IsCurvedGlassPoint(P)       ? &Census.Curved
                                                          : nullptr;
        if (Faces != nullptr)
        {
            ++(Faces->*Slot);
            Faces->WrongSurface += Kind != GlassKind;
        }
    };
    for (const FKorvathCourseTriangle& Triangle : Model.TopTriangles)
    {
        if (const FKorvathCenterlinePoint* P = PointOf(Triangle.Segment))
        {
            Count(*P, Triangle.SurfaceKind, &FDeckFaces::Top);
            // The expected figure for the red approach comes from top triangles alone, and is
            // later written beside the faces drawn with the red material.
            Census.ExpectedRedFaces += IsStageTwoSurface(*P, Triangle.SurfaceKind);
        }
    }
    for (const FKorvathCourseSideTriangle& Triangle : Model.SideTriangles)
    {
        if (const FKorvathCenterlinePoint* P = PointOf(Triangle.Segment))
        {
            // For a unit normal, Z below -0.5 means it leans more than 120 degrees away from
            // straight up, so the face is an underside. A vertical wall has Z 0 and counts as a
            // side.
            Count(*P, Triangle.SurfaceKind, Triangle.FaceNormal.Z < -0.5 ? &FDeckFaces::Bottom : &FDeckFaces::Side);
        }
    }
    return Census;
}

// What the road components draw with the glass and the red approach materials.
struct FRenderedSurfaces
{
    const UMaterialInterface* GlassMaterial = nullptr; // the last section's that matched
    std::int32_t GlassSections = 0;
    std::int64_t GlassFaces = 0;
    // Starts true and can only fall, so it is also true when no glass was found; GlassSections has
    // to be checked along with it.
    bool bAllGlassTranslucent = true;
    std::string RedApproachMaterial;
    std::int64_t RedFaces = 0;
};

// Goes through the main road mesh and the terrain parts section by section, and sorts their
// triangles by the path of the material in the matching slot. Sections with other materials add
// nothing.
FRenderedSurfaces CountRenderedSurfaces(const AKorvathEnvironment& Environment)
{
    FRenderedSurfaces Rendered;
    std::vector<const UProceduralMeshComponent*> Components{Environment.Road};
    Components.insert(Components.end(), Environment.TerrainParts.begin(), Environment.TerrainParts.end());
    for (const UProceduralMeshComponent* Component : Components)
    {
        if (Component == nullptr)
        {
            continue;
        }
        for (std::int32_t Index = 0; Index < Component->GetNumSections(); ++Index)
        {
            const FProcMeshSection* Section = Component->GetProcMeshSection(Index);
            // The section's index doubles as the material slot, so the two numberings have to
            // agree for the faces to be credited to the right material.
            const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, Index);
            if (Section == nullptr || Material == nullptr)
            {
                continue;
            }
            const std::string Path = Material->GetPathName();
            // Three indices make one triangle, so 300 indices count as 100 faces.
            const std::int64_t Faces = static_cast<std::int64_t>(Section->Triangles.size() / 3);
            if (KorvathText::EqualsIgnoreCase(Path, GlassMaterialPath))
            {
                Rendered.GlassMaterial = Material;
                ++Rendered.GlassSections;
                Rendered.GlassFaces += Faces;
                Rendered.bAllGlassTranslucent =
                    Rendered.bAllGlassTranslucent && Material->GetBlendMode() == EBlendMode::Translucent;
            }
            else if (KorvathText::EqualsIgnoreCase(Path, RedApproachMaterialPath))
            {
                // Stays an empty string when no section uses this material.
                Rendered.RedApproachMaterial = Path;
                Rendered.RedFaces += Faces;
            }
        }
    }
    return Rendered;
}

// The nine contact probes across the first deck segment: the course model's answer and the collision scene's.
void WriteDeckContactProbes(const AKorvathEnvironment& Environment, const FKorvathCourseSurface& Model,
                            std::int32_t FirstSegment, FJsonObject& Deck)
{
    // Remains -1 when there is no deck segment; otherwise the last of the nine samples sets it.
    double RollingResistance = -1.0;
    std::int32_t Probes = 0;
    std::int32_t Failures = 0;
    double MaximumErrorCm = 0.0;
    if (FirstSegment >= 0)
    {
        FKorvathMeasurementProbe Probe = Environment.MakeMeasurementProbe(EKorvathProbeGroup::TransparentGlassDeck);
        for (const double Station : {1.0, 6.0, 11.0})
        {
            const FKorvathCenterlineFrame Frame = GetSurfaceCenterlineFrame(Model, FirstSegment, Station);
            // The lower bound keeps a tangent without a horizontal part from dividing by zero; the
            // normal is then zero and the three offsets fall on one point.
            const double Length = std::max(std::hypot(Frame.Tangent.X, Frame.Tangent.Y), 1e-12);
            // The tangent turned by a quarter in plan: heading (1, 0) gives the normal (0, 1), so
            // offset 1 lies one metre towards positive Y.
            const double Nx = -Frame.Tangent.Y / Length;
            const double Ny = Frame.Tangent.X / Length;
            for (const double Offset : {-1.0, 0.0, 1.0})
            {
                const double X = Frame.X + Nx * Offset;
                const double Y = Frame.Y + Ny * Offset;
                const FKorvathSurfaceSample Sample = SampleCourseSurface(Model, X, Y, 6.2);
                RollingResistance = Sample.RollingResistance;
                ++Probes;
                // The model works in metres and the trace in centimetres. The ray covers 10 cm
                // above and below the frame's height, for example from 530 down to 510 for a deck
                // at 5.2 m, so a surface further off is a miss.
                const double Z = Frame.Z * 100.0;
                const std::optional<FHitResult> Hit =
                    Probe.Trace(FVector(X * 100.0, Y * 100.0, Z + 10.0), FVector(X * 100.0, Y * 100.0, Z - 10.0));
                if (Hit)
                {
                    // Only hits can raise the error. A miss shows in the failure count, so an
                    // error of 0 means little unless the failures are read with it.
                    MaximumErrorCm = std::max(MaximumErrorCm, std::abs(Hit->ImpactPoint.Z - Z));
                }
                // A probe adds one failure at most, whether the model's sample, the trace or both
                // fall short.
                Failures += !(IsKorvathGlassDeckSample(Sample) && Hit);
            }
        }
    }
    Deck.SetNumberField("rollingResistance", RollingResistance);
    Deck.SetNumberField("contactProbes", Probes);
    Deck.SetNumberField("contactProbeFailures", Failures);
    Deck.SetNumberField("maximumCollisionErrorCm", MaximumErrorCm);
}

// Puts the model's census, the drawn sections and the contact probes into one object. The
// material's own values are written only if a glass section was found, so those keys can be
// absent.
FJsonObject BuildGlassDeck(const AKorvathEnvironment& Environment, const FKorvathCourseSurface& Model,
                           const FDeckCensus& Census, const FRenderedSurfaces& Rendered, bool bAllTranslucent)
{
    FJsonObject Deck;
    Deck.SetNumberField("stage", GlassDeckSection);
    Deck.SetNumberField("lengthM", Census.Deck.LengthM);
    Deck.SetNumberField("widthM", Census.DeckWidthM);
    // The deck's design height and thickness, as the report's readers expect them; the probes measure the deck.
    Deck.SetNumberField("heightM", 5.2);
    Deck.SetNumberField("thicknessM", 0.32);
    Deck.SetNumberField("surfaceId", GlassKind);
    Deck.SetNumberField("friction", GetSurfaceFriction(GlassKind));
    Deck.SetNumberField("topFaces", Census.Deck.Top);
    Deck.SetNumberField("sideFaces", Census.Deck.Side);
    Deck.SetNumberField("bottomFaces", Census.Deck.Bottom);
    Deck.SetNumberField("wrongSurfaceFaces", Census.Deck.WrongSurface);
    Deck.SetNumberField("renderedGlassFaces", static_cast<double>(Rendered.GlassFaces));
    Deck.SetNumberField("materialSections", Rendered.GlassSections);
    Deck.SetBoolField("allDeckFacesTranslucent", bAllTranslucent);
    Deck.SetStringField("material", Rendered.GlassMaterial != nullptr ? Rendered.GlassMaterial->GetPathName()
                                                                      : std::string("missing"));
    if (Rendered.GlassMaterial != nullptr)
    {
        for (const char* Name :
             {"GlassLightTransmission", "GlassTopCoverage", "GlassSurfaceCoverage", "GlassRoughness"})
        {
            // A parameter the material does not report gets no key, which keeps it distinct from
            // one that is set to 0.
            if (float Value = 0.0f; Rendered.GlassMaterial->GetScalarParameterValue(Name, Value))
            {
                Deck.SetNumberField(Name, Value);
            }
        }
        if (const UPhysicalMaterial* Physical = Rendered.GlassMaterial->GetPhysicalMaterial())
        {
            Deck.SetNumberField("materialPhysicalFriction", Physical->Friction);
        }
    }
    WriteDeckContactProbes(Environment, Model, Census.FirstDeckSegment, Deck);
    return Deck;
}

struct FSignCensus
{
    std::int32_t Elevated = 0;
    std::int32_t ExpectedGround = 0;
    std::int32_t Numbered = 0;
    std::int32_t StartLabels = 0;
};

// Works out again which sections are raised and holds the placed signs against that. The dressing
// code uses the same 1.3 m rule when it decides where signs go, so the two limits have to change
// together.
FSignCensus CountSigns(const AKorvathEnvironment& Environment, const FKorvathCourseSurface& Model,
                       const FKorvathCenterline& Points)
{
    std::set<std::int32_t> Elevated;
    for (std::size_t Index = 0; Index + 1 < Points.size(); ++Index)
    {
        // One high end is enough to raise the whole section of the starting point: ends at 1.0 m
        // and 1.4 m mark it as elevated.
        if (Points[Index].Z > ElevatedHeight || Points[Index + 1].Z > ElevatedHeight)
        {
            Elevated.insert(Points[Index].Section);
        }
    }
    FSignCensus Census;
    const std::int32_t SectionCount = GetTrackSectionCount(Model);
    for (std::int32_t Section = 0; Section < SectionCount; ++Section)
    {
        // Counts sections rather than signs, one expected for each section on the ground: 16
        // sections with 3 raised give 13.
        Census.ExpectedGround += !Elevated.contains(Section);
    }
    for (const FKorvathSectorSign& Sign : Environment.SectorSigns)
    {
        // A sign with a negative section belongs to no numbered section; it is counted as elevated
        // and left out of the numbered ones.
        Census.Elevated += Sign.Section < 0 || Elevated.contains(Sign.Section);
        Census.Numbered += Sign.Section >= 0;
        Census.StartLabels += KorvathText::EqualsIgnoreCase(Sign.SourceText, StartLabelText);
    }
    return Census;
}

struct FDressingCensus
{
    std::int32_t Columns = 0;
    std::int32_t Rocks = 0;
    std::int32_t RocksLowerHalf = 0;
    std::int32_t RocksUpperHalf = 0;
};

// Finds columns and rocks by the prefix of their names, so renaming those pieces where they are
// built would empty these counts.
FDressingCensus CountDressing(const AKorvathEnvironment& Environment)
{
    FDressingCensus Census;
    Census.Columns = static_cast<std::int32_t>(FindKorvathDressing(Environment.Dressing, "ArenaTower_").size());
    for (const UActorComponent* Component : FindKorvathDressing(Environment.Dressing, "FacetedRock_"))
    {
        ++Census.Rocks;
        const UProceduralMeshComponent* Rock = Cast<UProceduralMeshComponent>(Component);
        const FProcMeshSection* Section = Rock != nullptr ? Rock->GetProcMeshSection(0) : nullptr;
        if (Section == nullptr)
        {
            // A rock without a readable first section is already in the total but joins neither
            // half, so the halves can add up to less than Rocks.
            continue;
        }
        // The box is local to the mesh, so its centre goes through the component's transform
        // before it is compared. The limit of 500 cm is the 5 m line at which the rock placement
        // splits its two halves.
        const FVector Centre = Rock->GetComponentTransform().TransformPosition(Section->SectionLocalBox.GetCenter());
        (Centre.Y < 500.0 ? Census.RocksLowerHalf : Census.RocksUpperHalf) += 1;
    }
    return Census;
}
} // namespace

bool IsKorvathGlassDeckSample(const FKorvathSurfaceSample& Sample)
{
    // The height is the same 5.2 that the report writes as heightM, and the two have to stay
    // equal. The tolerances absorb rounding in the sampled values.
    return Sample.SurfaceKind == GlassKind && std::abs(Sample.Height - 5.2) <= 1e-6 &&
           std::abs(Sample.Friction - GetSurfaceFriction(GlassKind)) <= 1e-6 &&
           std::abs(Sample.RollingResistance - 0.008) <= 1e-6;
}

// Takes all measurements first and writes afterwards. The environment is not const here because
// the track model is fetched through EnsureTrackModel.
void WriteKorvathObstacleCourseDiagnostics(AKorvathEnvironment& Environment, FJsonObject& Out)
{
    const FKorvathCourseSurface& Model = Environment.EnsureTrackModel();
    const FKorvathCenterline& Points = GetCourseCenterline(Environment.GetCourseLayout());
    const FDeckCensus Decks = CountDeckFaces(Model, Points);
    const FRenderedSurfaces Rendered = CountRenderedSurfaces(Environment);
    // Needs at least one glass section, translucent blending on each of them, and as many drawn
    // faces as the model has on both decks. With 40 and 20 model faces, 59 or 61 drawn ones make
    // it false.
    const bool bDeckTranslucent = Rendered.GlassSections > 0 && Rendered.bAllGlassTranslucent &&
                                  Rendered.GlassFaces == Decks.Deck.Total() + Decks.Curved.Total();
    const FSignCensus Signs = CountSigns(Environment, Model, Points);
    const FDressingCensus Dressing = CountDressing(Environment);
    FKorvathObstacleFixtureReport Fixtures = MeasureKorvathObstacleFixtures(Environment, Model);

    FJsonObject Course;
    Course.SetObjectField("glassDeck", BuildGlassDeck(Environment, Model, Decks, Rendered, bDeckTranslucent));
    FJsonObject Curved;
    Curved.SetNumberField("stage", ReturnCurvesSection);
    Curved.SetNumberField("lengthM", Decks.Curved.LengthM);
    Curved.SetNumberField("topFaces", Decks.Curved.Top);
    Curved.SetNumberField("sideFaces", Decks.Curved.Side);
    Curved.SetNumberField("bottomFaces", Decks.Curved.Bottom);
    Curved.SetNumberField("wrongSurfaceFaces", Decks.Curved.WrongSurface);
    // The shared verdict could hold with the straight deck alone, so the curved deck must also
    // have top, side and bottom faces of its own.
    Curved.SetBoolField("allDeckFacesTranslucent",
                        bDeckTranslucent && Decks.Curved.Top > 0 && Decks.Curved.Side > 0 && Decks.Curved.Bottom > 0);
    // Curved is moved from here, so its keys must all be set before this line.
    Course.SetObjectField("curvedGlassDeck", std::move(Curved));
    Course.SetNumberField("redElevatedTopFaces", static_cast<double>(Rendered.RedFaces));
    Course.SetNumberField("expectedRedElevatedTopFaces", Decks.ExpectedRedFaces);
    Course.SetStringField("redApproachMaterial", Rendered.RedApproachMaterial);
    Course.SetNumberField("elevatedSigns", Signs.Elevated);
    Course.SetNumberField("expectedGroundSigns", Signs.ExpectedGround);
    Course.SetNumberField("barrierMaximumGroundClearanceCm", Fixtures.BarrierMaximumGroundClearanceCm);
    Course.SetNumberField("barrierGroundProbeCount", Fixtures.BarrierGroundProbeCount);
    Course.SetNumberField("barrierGroundingFailures", Fixtures.BarrierGroundingFailures);
    Course.SetNumberField("startLabels", Signs.StartLabels);
    Course.SetNumberField("stripedBarrierFeet", Fixtures.StripedBarrierFeet);
    Course.SetNumberField("edgeGuideCount", Fixtures.EdgeGuideCount);
    Course.SetNumberField("edgeGuideAlignmentFailures", Fixtures.EdgeGuideAlignmentFailures);
    Course.SetNumberField("edgeGuideLampFailures", Fixtures.EdgeGuideLampFailures);
    Course.SetNumberField("bridgeTSupports", Fixtures.BridgeTSupports);
    Course.SetNumberField("bridgePortalSupports", Fixtures.BridgePortalSupports);
    // The apron is the floor that follows the vehicle: a property of the build, not a measurement.
    Course.SetBoolField("infiniteApron", true);
    Course.SetNumberField("sourceStyleColumnBodies", Dressing.Columns);
    Course.SetNumberField("externalRockBodies", Dressing.Rocks);
    Course.SetNumberField("numberedSectorSigns", Signs.Numbered);
    Course.SetNumberField("narrowPassageBarrierCount", Fixtures.NarrowPassageBarrierCount);
    Course.SetNumberField("rockClusterCount", Environment.ObstacleRockClusterCount);
    // The course builds no clustered rocks; the key stays for the report's readers.
    Course.SetNumberField("clusteredRockBodies", 0);
    Course.SetNumberField("rockBodiesLowerHalf", Dressing.RocksLowerHalf);
    Course.SetNumberField("rockBodiesUpperHalf", Dressing.RocksUpperHalf);
    Course.SetNumberField("roadsideBarriers", Fixtures.RoadsideBarriers);
    Course.SetNumberField("directionBoards", Environment.ObstacleDirectionBoardCount);
    Course.SetNumberField("guardrailInstances", Fixtures.GuardrailInstances);
    Course.SetNumberField("placedSceneryMinimumLaneClearanceM", Environment.ObstacleMinimumSceneryLaneClearance);
    Course.SetNumberField("minimumColumnLaneSetbackM", Fixtures.MinimumColumnLaneSetbackM);
    Course.SetNumberField("meanColumnLaneSetbackM", Fixtures.MeanColumnLaneSetbackM);
    Course.SetNumberField("crossingCount", Fixtures.CrossingCount);
    // The array is moved out of the fixture report, which is why that report is not const; the
    // reads after it take plain values.
    Course.SetArrayField("crossingClearance", std::move(Fixtures.CrossingClearance));
    Course.SetNumberField("gapFixturesInSpan", Fixtures.GapFixturesInSpan);
    Course.SetNumberField("gapCollisionProbes", Fixtures.GapCollisionProbes);
    Course.SetNumberField("gapCollisionHits", Fixtures.GapCollisionHits);
    Course.SetNumberField("underpassClearanceProbes", Fixtures.UnderpassClearanceProbes);
    Course.SetNumberField("underpassObstructions", Fixtures.UnderpassObstructions);
    // Comes last because the finished object is moved into the report, and keys set on Course
    // afterwards would not reach it.
    Out.SetObjectField("obstacleCourse", std::move(Course));
}
