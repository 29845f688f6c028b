/*
 * Builds a track environment in a throwaway world, changes its parts and checks the JSON that
 * BuildTrackDiagnostics writes about it. Most tests follow one path: SpawnOn creates the world and
 * the environment, Measure collects a fresh report, and GetObject and GetNumber read fields from
 * it. Tests that alter the scene often measure before and after, since the built track already
 * contributes to the counts. Key lists are compared in order, so moving a field in the report
 * fails a test just as removing it does. World is the state the fixture holds between SpawnOn and
 * TearDown, and tearing it down ends the life of what a test added.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Drovane/Environment/KorvathObstacleCourseDiagnostics.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/PostProcessVolume.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The map path decides which blocks the report holds: on this map there is no obstacleCourse
// object, while on the next one the tests read most of their numbers from that object.
constexpr const char* ExhibitionMap = "/Game/Maps/VehicleExhibition";
constexpr const char* ObstacleMap = "/Game/Maps/ObstacleCourse";

// A world on one map with one environment spawned at the origin (its construction builds the track).
class KorvathTrackDiagnosticsWorld : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so it must cope with a test that stopped early or made no
    // world. The world is destroyed before garbage is collected, so that its objects are no longer
    // held by a living world when the collector runs. The command line is shared by the whole
    // process and is emptied for the next test.
    void TearDown() override
    {
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        CollectGarbage();
        FCommandLine::Set("");
    }

    // Call it once per test: a second call would overwrite World, and TearDown would then destroy
    // only the newer one. The returned environment belongs to that world and must not be used
    // after TearDown.
    AKorvathEnvironment* SpawnOn(const char* MapPath, bool bBeginPlay)
    {
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        // Construction is held back because it builds the track and TrackIdentifier has to be set
        // first. Without the delay the identifier would arrive after the track was built.
        Parameters.bDeferConstruction = true;
        auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
        Environment->TrackIdentifier = "exhibition";
        Environment->FinishSpawning(FTransform::Identity);
        // Tests that only need the built geometry pass false and measure a world in which play has
        // not begun.
        if (bBeginPlay)
        {
            World->BeginPlay();
        }
        return Environment;
    }

    UWorld* World = nullptr;
};

// Takes a new reading on each call and keeps nothing from the last one, so a test has to call it
// again after changing the scene. A report fetched earlier goes on showing the old numbers, which
// is what the before and after comparisons rely on.
FJsonObject Measure(AKorvathEnvironment& Environment)
{
    FJsonObject Out;
    Environment.BuildTrackDiagnostics(Out, nullptr);
    return Out;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. A missing key therefore records a failure and yields an empty object, so later
// reads from it fail as well; the first message names the real cause.
FJsonObject GetObject(const FJsonObject& Parent, const char* Key)
{
    FJsonObject Child;
    EXPECT_TRUE(Parent.TryGetObjectField(Key, Child)) << Key;
    return Child;
}

double GetNumber(const FJsonObject& Object, const char* Key)
{
    // A missing field leaves this number in place, and it equals none of the values the tests
    // expect. A difference of two missing fields would still come out as 0, which is why the
    // lookup itself is checked too.
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

// A procedural box from Min to Max (cm, component space) owned by the environment, blocking everything.
UProceduralMeshComponent* MakeBox(AKorvathEnvironment& Environment, const char* Name, const FVector& Min,
                                  const FVector& Max, bool bRegister)
{
    auto* Box = NewObject<UProceduralMeshComponent>(&Environment, Name);
    Box->SetupAttachment(Environment.Root);
    Box->SetCollisionProfileName("BlockAll");
    if (bRegister)
    {
        Box->RegisterComponent();
    }
    // Corners 0 to 3 run round the bottom and 4 to 7 round the top in the same order, so corner i
    // + 4 stands right above corner i. The triangle list depends on this numbering.
    const std::vector<FVector> Positions = {
        {Min.X, Min.Y, Min.Z}, {Max.X, Min.Y, Min.Z}, {Max.X, Max.Y, Min.Z}, {Min.X, Max.Y, Min.Z},
        {Min.X, Min.Y, Max.Z}, {Max.X, Min.Y, Max.Z}, {Max.X, Max.Y, Max.Z}, {Min.X, Max.Y, Max.Z},
    };
    // Two triangles a face, in the order bottom, top, Min.Y, Max.X, Max.Y, Min.X. The cross
    // product of the edges from a triangle's first corner to its second and third points out of
    // the box: for 0, 2, 1 it points down. Swapping two indices would flip that triangle.
    const std::vector<std::int32_t> Triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    Box->CreateMeshSection(0, Positions, Triangles, {}, {}, {}, {}, true);
    return Box;
}

// Returns null after recording the failure, so callers assert on the result before using it. Where
// several components match the name, the last in the list is the one a test changes.
UHierarchicalInstancedStaticMeshComponent* GetFixture(const AKorvathEnvironment& Environment, const char* Name)
{
    UHierarchicalInstancedStaticMeshComponent* Component = FindLastKorvathFixture(Environment.Instances, Name);
    EXPECT_NE(Component, nullptr) << Name;
    return Component;
}

// A piece of the dressing's unit cube: Size in cm, Location its centre in cm.
FTransform MakePiece(const FVector& Location, const FVector& Size)
{
    // The cube is 100 cm wide at scale 1, so a size of (148, 50, 12) becomes a scale of (1.48,
    // 0.5, 0.12). Location is the centre: to rest a piece on height 0, its Z must be half its
    // height.
    return FTransform(FQuat::Identity, Location, Size / 100.0);
}
} // namespace

TEST_F(KorvathTrackDiagnosticsWorld, FixtureLookupMatchesWholeNamesOrPrefixesIgnoringCaseAndKeepsTheLast)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap, false);
    const auto Make = [&](const char* Name)
    { return NewObject<UHierarchicalInstancedStaticMeshComponent>(Environment, Name); };
    UHierarchicalInstancedStaticMeshComponent* Exact = Make("ProbeLampMeshes");
    UHierarchicalInstancedStaticMeshComponent* Longer = Make("ProbeLampMeshesTowers");
    UHierarchicalInstancedStaticMeshComponent* Lower = Make("probelampmeshes_2");
    UHierarchicalInstancedStaticMeshComponent* Other = Make("SteelFixtures_A");
    for (const UHierarchicalInstancedStaticMeshComponent* Made : {Exact, Longer, Lower, Other})
    {
        ASSERT_NE(Made, nullptr);
    }
    // The null entry must be passed over without being read or returned. The list order matters
    // too, since both lookups are judged by it.
    const std::vector<UHierarchicalInstancedStaticMeshComponent*> Instances = {Exact, nullptr, Longer, Lower, Other};
    struct FCase
    {
        const char* Name;
        const char* Key;
        EKorvathNameMatch Match;
        std::vector<UHierarchicalInstancedStaticMeshComponent*> Expected;
    };
    // The prefix row shows the order rule: Exact, Longer and Lower all begin with the key once
    // case is ignored, so the list has these three and the single lookup gives Lower, the last of
    // them. The whole name row takes Exact alone, although two other names start with the same
    // letters.
    const FCase Cases[] = {
        {"whole name, other case", "PROBELAMPMESHES", EKorvathNameMatch::Whole, {Exact}},
        {"whole name is not contained", "ProbeLamp", EKorvathNameMatch::Whole, {}},
        {"prefix, in list order", "probeLampMeshes", EKorvathNameMatch::Prefix, {Exact, Longer, Lower}},
        {"prefix longer than every name", "SteelFixtures_AB", EKorvathNameMatch::Prefix, {}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FindKorvathFixtures(Instances, Case.Key, Case.Match), Case.Expected) << Case.Name;
        // The single lookup must agree with the list: its last entry, or null where nothing
        // matched.
        EXPECT_EQ(FindLastKorvathFixture(Instances, Case.Key, Case.Match),
                  Case.Expected.empty() ? nullptr : Case.Expected.back())
            << Case.Name;
    }

    // Both names contain the key, but only this one starts with it. The other has a letter in
    // front and must stay out, which shows that the dressing lookup tests the start of the name
    // and ignores case.
    UActorComponent* Rock = NewObject<UProceduralMeshComponent>(Environment, "facetedrock_probe");
    UActorComponent* Elsewhere = NewObject<UProceduralMeshComponent>(Environment, "XFacetedRock_probe");
    ASSERT_NE(Rock, nullptr);
    ASSERT_NE(Elsewhere, nullptr);
    const std::vector<UActorComponent*> Dressing = {Elsewhere, nullptr, Rock};
    EXPECT_EQ(FindKorvathDressing(Dressing, "FacetedRock_"), std::vector<UActorComponent*>{Rock});
}

TEST_F(KorvathTrackDiagnosticsWorld, ProbesCarryTheirGroupsTagAndIgnoreNothingWithoutAVehicle)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap, false);
    const std::pair<EKorvathProbeGroup, const char*> Cases[] = {
        {EKorvathProbeGroup::TransparentGlassDeck, "TransparentGlassDeck"},
        {EKorvathProbeGroup::BarrierFootGroundValidation, "BarrierFootGroundValidation"},
        {EKorvathProbeGroup::ObstacleSafetyValidation, "ObstacleSafetyValidation"},
        {EKorvathProbeGroup::GuideMountValidation, "GuideMountValidation"},
        {EKorvathProbeGroup::TrackSurfaceValidation, "TrackSurfaceValidation"},
        {EKorvathProbeGroup::ArenaFloodlightVisibility, "ArenaFloodlightVisibility"},
        {EKorvathProbeGroup::ArenaFloodlightCoverage, "ArenaFloodlightCoverage"},
    };
    for (const auto& [Group, Tag] : Cases)
    {
        EXPECT_EQ(GetKorvathProbeTag(Group), Tag);
        // Compares addresses, not text: two calls must hand back the same object. An accessor that
        // built a new tag for each call would pass the line above and fail here.
        EXPECT_EQ(&GetKorvathProbeTag(Group), &GetKorvathProbeTag(Group)) << Tag << ": built once";
    }
    // One probe makes both traces below, because its counters add up over its lifetime. The first
    // trace runs from 50 cm above the floor to 50 cm under it and hits; the second stops 100 cm
    // above it and misses. That leaves two traces and one hit, so a miss counts as a trace.
    FKorvathMeasurementProbe Probe = Environment->MakeMeasurementProbe(EKorvathProbeGroup::TrackSurfaceValidation);
    EXPECT_EQ(Probe.GetIgnoredVehicle(), nullptr);
    // The apron floor's top lies at 0, far from the road.
    const std::optional<FHitResult> Floor =
        Probe.Trace(FVector(200000.0, 200000.0, 50.0), FVector(200000.0, 200000.0, -50.0));
    ASSERT_TRUE(Floor.has_value());
    EXPECT_NEAR(Floor->ImpactPoint.Z, 0.0, 1e-3);
    EXPECT_FALSE(Probe.Trace(FVector(200000.0, 200000.0, 500.0), FVector(200000.0, 200000.0, 100.0)).has_value());
    EXPECT_EQ(Probe.GetTraceCount(), 2);
    EXPECT_EQ(Probe.GetHitCount(), 1);
}

TEST_F(KorvathTrackDiagnosticsWorld, ExhibitionWritesItsCommonBlocksFirstAndNoCourseObjects)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap, true);
    const FJsonObject Out = Measure(*Environment);
    const std::vector<std::string> Leading = {
        "trackId",
        "trackName",
        "trackRecoveryCount",
        "trackStageCount",
        "trackDressingComponents",
        "trackRoadComponents",
        "visualQuality",
        "apronTireFriction",
        "apronRigidFriction",
        "trackConcreteFriction",
        "practiceRocks",
    };
    const std::vector<std::string> Keys = Out.GetKeys();
    // Guards the iterator arithmetic below, which would run past the end if the report held fewer
    // keys than the list. Only the leading keys are compared, so blocks may follow them without
    // breaking this test.
    ASSERT_GE(Keys.size(), Leading.size());
    EXPECT_EQ(std::vector<std::string>(Keys.begin(), Keys.begin() + static_cast<std::ptrdiff_t>(Leading.size())),
              Leading);
    EXPECT_FALSE(Out.HasField("obstacleCourse"));
    EXPECT_FALSE(Out.HasField("speedCircuit"));
    EXPECT_EQ(GetNumber(Out, "trackStageCount"), 23.0);
    // The added 1 is the environment's Road component, which is held apart from TerrainParts.
    EXPECT_EQ(GetNumber(Out, "trackRoadComponents"), static_cast<double>(Environment->TerrainParts.size() + 1));
    EXPECT_EQ(GetNumber(Out, "trackDressingComponents"), static_cast<double>(Environment->Dressing.size()));
    EXPECT_EQ(GetNumber(Out, "apronTireFriction"), 1.05);
    EXPECT_EQ(GetNumber(Out, "trackConcreteFriction"), 0.85);
    EXPECT_EQ(GetObject(Out, "visualQuality").GetKeys(),
              (std::vector<std::string>{"reflectionLighting", "reflectionQuality", "maxReflectionBounces",
                                        "finalGatherQuality", "frontLayerGlassReflections"}));

    const FJsonObject Rocks = GetObject(Out, "practiceRocks");
    EXPECT_EQ(Rocks.GetKeys(), (std::vector<std::string>{"scaleComparedTo067", "count", "blockingCount", "stones"}));
    EXPECT_EQ(GetNumber(Rocks, "count"), 0.0);
    EXPECT_EQ(GetNumber(Rocks, "blockingCount"), 0.0);
    std::vector<FJsonValue> Stones;
    // With no rocks the array is still written, only empty, so a reader of the report can rely on
    // the key being there.
    ASSERT_TRUE(Rocks.TryGetArrayField("stones", Stones));
    EXPECT_TRUE(Stones.empty());
}

TEST_F(KorvathTrackDiagnosticsWorld, MissingPostFloorOrFloorMaterialLeaveTheirDefaults)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap, true);
    ASSERT_NE(Environment->Post.Get(), nullptr);
    ASSERT_NE(Environment->Floor, nullptr);
    // The reading with everything in place. It shows that the -1 values below come from the part
    // that was taken away and not from a friction that was missing all along.
    EXPECT_EQ(GetNumber(Measure(*Environment), "apronRigidFriction"), 1.05);

    // Material and floor are put back after their checks so that only one part is missing at a
    // time. With both gone, a -1 would not tell which of the two cases had been handled.
    UPhysicalMaterial* FloorMaterial = Environment->Floor->GetPhysMaterialOverride();
    Environment->Floor->SetPhysMaterialOverride(nullptr);
    EXPECT_EQ(GetNumber(Measure(*Environment), "apronRigidFriction"), -1.0) << "floor without a material";
    Environment->Floor->SetPhysMaterialOverride(FloorMaterial);

    UStaticMeshComponent* Floor = Environment->Floor;
    Environment->Floor = nullptr;
    EXPECT_EQ(GetNumber(Measure(*Environment), "apronRigidFriction"), -1.0) << "no floor";
    Environment->Floor = Floor;

    // Done last because the pointer is not restored. The whole visualQuality block then disappears
    // instead of holding defaults, and apronTireFriction moves up from index 7 to index 6.
    Environment->Post.Reset();
    const FJsonObject Out = Measure(*Environment);
    EXPECT_FALSE(Out.HasField("visualQuality"));
    EXPECT_EQ(Out.GetKeys()[6], "apronTireFriction");
}

TEST_F(KorvathTrackDiagnosticsWorld, PracticeRocksReportTheirBoundsAndBlockOnlyWithABodyInTheScene)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap, false);
    // The corners are chosen to give four different numbers in metres: centre X (100 + 300) / 2 =
    // 200 cm = 2, centre Y 300 cm = 3, top 50 cm = 0.5 and bottom -20 cm = -0.2. A mix-up of axes
    // or a missed unit conversion would show.
    UProceduralMeshComponent* Blocking =
        MakeBox(*Environment, "RockBlocking", FVector(100.0, 200.0, -20.0), FVector(300.0, 400.0, 50.0), true);
    UProceduralMeshComponent* Ignoring =
        MakeBox(*Environment, "RockIgnoring", FVector(0.0, 0.0, 0.0), FVector(10.0, 10.0, 10.0), true);
    // Set after the blocking profile, which it overrides for this one channel. The rock keeps its
    // body and still blocks elsewhere, yet must be reported as not blocking.
    Ignoring->SetCollisionResponseToChannel(ECollisionChannel::PhysicsBody, ECollisionResponse::Ignore);
    UProceduralMeshComponent* Bodiless =
        MakeBox(*Environment, "RockBodiless", FVector(0.0, 0.0, 0.0), FVector(10.0, 10.0, 10.0), false);
    ASSERT_FALSE(Bodiless->HasPhysicsState());
    // The null entry is skipped rather than written as an empty stone. The report thus has three
    // stones, and their indices line up with Names and Expected below.
    Environment->PracticeRocks = {Blocking, nullptr, Ignoring, Bodiless};

    const FJsonObject Rocks = GetObject(Measure(*Environment), "practiceRocks");
    EXPECT_EQ(GetNumber(Rocks, "count"), 3.0);
    EXPECT_EQ(GetNumber(Rocks, "blockingCount"), 1.0);
    std::vector<FJsonValue> Stones;
    ASSERT_TRUE(Rocks.TryGetArrayField("stones", Stones));
    ASSERT_EQ(Stones.size(), 3u);
    FJsonObject First;
    ASSERT_TRUE(Stones[0].TryGetObject(First));
    EXPECT_EQ(First.GetKeys(), (std::vector<std::string>{"xM", "yM", "topM", "bottomM", "blockingCollision"}));
    EXPECT_NEAR(GetNumber(First, "xM"), 2.0, 1e-9);
    EXPECT_NEAR(GetNumber(First, "yM"), 3.0, 1e-9);
    EXPECT_NEAR(GetNumber(First, "topM"), 0.5, 1e-9);
    EXPECT_NEAR(GetNumber(First, "bottomM"), -0.2, 1e-9);
    const char* Names[] = {"blocking", "ignoring the physics channel", "without a body"};
    const bool Expected[] = {true, false, false};
    for (std::size_t Index = 0; Index < Stones.size(); ++Index)
    {
        FJsonObject Stone;
        ASSERT_TRUE(Stones[Index].TryGetObject(Stone));
        // Starts as the opposite of the expected value, so a field that is missing or left
        // unwritten cannot pass by chance.
        bool bBlocking = !Expected[Index];
        EXPECT_TRUE(Stone.TryGetBoolField("blockingCollision", bBlocking));
        EXPECT_EQ(bBlocking, Expected[Index]) << Names[Index];
    }
}

TEST(KorvathObstacleCourseDiagnostics, GlassDeckSupportNeedsEveryPropertyOfTheGlass)
{
    // The one sample that counts as the glass deck. Each failing case below spoils a single
    // property of a copy, so a false result can be put down to that property.
    FKorvathSurfaceSample Glass;
    Glass.SurfaceKind = 12;
    Glass.Height = 5.2;
    Glass.Friction = 0.22;
    Glass.RollingResistance = 0.008;
    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathSurfaceSample&);
        bool bExpected;
    };
    // The differences sit on both sides of a tolerance of about a millionth: 0.9e-6 is still
    // accepted, while 2e-6 is refused. The kind has no tolerance, being a whole number.
    const FCase Cases[] = {
        {"the glass itself", [](FKorvathSurfaceSample&) {}, true},
        {"height within the tolerance", [](FKorvathSurfaceSample& S) { S.Height += 0.9e-6; }, true},
        {"another kind", [](FKorvathSurfaceSample& S) { S.SurfaceKind = 10; }, false},
        {"lower", [](FKorvathSurfaceSample& S) { S.Height -= 2e-6; }, false},
        {"grippier", [](FKorvathSurfaceSample& S) { S.Friction += 2e-6; }, false},
        {"rolling harder", [](FKorvathSurfaceSample& S) { S.RollingResistance += 2e-6; }, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathSurfaceSample Sample = Glass;
        Case.Change(Sample);
        EXPECT_EQ(IsKorvathGlassDeckSample(Sample), Case.bExpected) << Case.Name;
    }
}

TEST_F(KorvathTrackDiagnosticsWorld, ObstacleCourseObjectKeepsItsKeyOrder)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    const FJsonObject Out = Measure(*Environment);
    const FJsonObject Course = GetObject(Out, "obstacleCourse");
    // The comparison covers order and completeness at once: a key added to, dropped from or moved
    // within the report needs the same change here.
    EXPECT_EQ(Course.GetKeys(), (std::vector<std::string>{"glassDeck",
                                                          "curvedGlassDeck",
                                                          "redElevatedTopFaces",
                                                          "expectedRedElevatedTopFaces",
                                                          "redApproachMaterial",
                                                          "elevatedSigns",
                                                          "expectedGroundSigns",
                                                          "barrierMaximumGroundClearanceCm",
                                                          "barrierGroundProbeCount",
                                                          "barrierGroundingFailures",
                                                          "startLabels",
                                                          "stripedBarrierFeet",
                                                          "edgeGuideCount",
                                                          "edgeGuideAlignmentFailures",
                                                          "edgeGuideLampFailures",
                                                          "bridgeTSupports",
                                                          "bridgePortalSupports",
                                                          "infiniteApron",
                                                          "sourceStyleColumnBodies",
                                                          "externalRockBodies",
                                                          "numberedSectorSigns",
                                                          "narrowPassageBarrierCount",
                                                          "rockClusterCount",
                                                          "clusteredRockBodies",
                                                          "rockBodiesLowerHalf",
                                                          "rockBodiesUpperHalf",
                                                          "roadsideBarriers",
                                                          "directionBoards",
                                                          "guardrailInstances",
                                                          "placedSceneryMinimumLaneClearanceM",
                                                          "minimumColumnLaneSetbackM",
                                                          "meanColumnLaneSetbackM",
                                                          "crossingCount",
                                                          "crossingClearance",
                                                          "gapFixturesInSpan",
                                                          "gapCollisionProbes",
                                                          "gapCollisionHits",
                                                          "underpassClearanceProbes",
                                                          "underpassObstructions"}));
    EXPECT_EQ(GetObject(Course, "glassDeck").GetKeys(), (std::vector<std::string>{"stage",
                                                                                  "lengthM",
                                                                                  "widthM",
                                                                                  "heightM",
                                                                                  "thicknessM",
                                                                                  "surfaceId",
                                                                                  "friction",
                                                                                  "topFaces",
                                                                                  "sideFaces",
                                                                                  "bottomFaces",
                                                                                  "wrongSurfaceFaces",
                                                                                  "renderedGlassFaces",
                                                                                  "materialSections",
                                                                                  "allDeckFacesTranslucent",
                                                                                  "material",
                                                                                  "GlassLightTransmission",
                                                                                  "GlassTopCoverage",
                                                                                  "GlassSurfaceCoverage",
                                                                                  "GlassRoughness",
                                                                                  "materialPhysicalFriction",
                                                                                  "rollingResistance",
                                                                                  "contactProbes",
                                                                                  "contactProbeFailures",
                                                                                  "maximumCollisionErrorCm"}));
    EXPECT_EQ(GetObject(Course, "curvedGlassDeck").GetKeys(),
              (std::vector<std::string>{"stage", "lengthM", "topFaces", "sideFaces", "bottomFaces", "wrongSurfaceFaces",
                                        "allDeckFacesTranslucent"}));
    std::vector<FJsonValue> Crossings;
    ASSERT_TRUE(Course.TryGetArrayField("crossingClearance", Crossings));
    // Needed before index 0 is read. The keys of the first crossing alone are compared.
    ASSERT_FALSE(Crossings.empty());
    FJsonObject Crossing;
    ASSERT_TRUE(Crossings[0].TryGetObject(Crossing));
    EXPECT_EQ(Crossing.GetKeys(),
              (std::vector<std::string>{"lowerSegment", "upperSegment", "lowerHeightM", "upperHeightM", "headroomM",
                                        "lowerGroundHit", "upperGroundHit", "lowerSceneHeightM", "upperSceneHeightM",
                                        "clearanceProbeCount", "clearanceObstructions"}));
}

TEST_F(KorvathTrackDiagnosticsWorld, DeckProbesWidenTheErrorOnEveryHitAndFailWhereNothingIsHit)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    // The surface is spread over Road and the terrain parts, so all of them have to move together.
    // A part left behind could still be met by the deck probes and hide the lift.
    std::vector<UProceduralMeshComponent*> Road{Environment->Road};
    Road.insert(Road.end(), Environment->TerrainParts.begin(), Environment->TerrainParts.end());
    struct FCase
    {
        const char* Name;
        double LiftCm;
        bool bCollision;
        double Failures;
        double ErrorCm;
    };
    // A failure means that a probe hit nothing, not that the height was wrong. At 3 cm all nine
    // probes still hit, giving no failures and an error of 3. At 12 cm all nine miss, and because
    // only hits widen the error it stays at 0. An error of 0 therefore says little unless the
    // failures are read with it.
    const FCase Cases[] = {
        {"as built", 0.0, true, 0.0, 0.0},
        {"road lifted 3 cm", 3.0, true, 0.0, 3.0},
        {"road lifted out of the probes' reach", 12.0, true, 9.0, 0.0},
        {"road without collision", 0.0, false, 9.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        for (UProceduralMeshComponent* Component : Road)
        {
            // Height and collision are both set outright for each case, so nothing carries over:
            // the last row is back at height 0 after the lift of 12 cm.
            Component->SetRelativeLocation(FVector(0.0, 0.0, Case.LiftCm));
            Component->SetCollisionEnabled(Case.bCollision ? ECollisionEnabled::QueryAndPhysics
                                                           : ECollisionEnabled::NoCollision);
        }
        const FJsonObject Deck = GetObject(GetObject(Measure(*Environment), "obstacleCourse"), "glassDeck");
        EXPECT_EQ(GetNumber(Deck, "contactProbes"), 9.0) << Case.Name;
        EXPECT_EQ(GetNumber(Deck, "contactProbeFailures"), Case.Failures) << Case.Name;
        EXPECT_NEAR(GetNumber(Deck, "maximumCollisionErrorCm"), Case.ErrorCm, 1e-3) << Case.Name;
        EXPECT_EQ(GetNumber(Deck, "rollingResistance"), 0.008) << Case.Name;
    }
}

TEST_F(KorvathTrackDiagnosticsWorld, BarrierFeetCountMissedAndRaisedProbePoints)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    UHierarchicalInstancedStaticMeshComponent* Stripes = GetFixture(*Environment, "WarningStripes");
    ASSERT_NE(Stripes, nullptr);
    const FJsonObject Before = GetObject(Measure(*Environment), "obstacleCourse");
    ASSERT_EQ(GetNumber(Before, "stripedBarrierFeet"), 4.0);
    ASSERT_EQ(GetNumber(Before, "barrierGroundingFailures"), 0.0);
    // The report gives the largest clearance over all feet, so the built feet can hide a smaller
    // value of the added one. The expectation below takes the larger of the two for that reason.
    const double BuiltClearance = GetNumber(Before, "barrierMaximumGroundClearanceCm");
    struct FCase
    {
        const char* Name;
        double RaiseCm; // of the foot's underside above the apron floor, far from the road
        double Failures;
        double MaximumClearanceCm;
    };
    // A foot has 8 probe points, so one bad foot gives 8 failures. A gap of 0.05 cm is tolerated
    // but still enters the maximum; 0.5 cm fails and enters it. At 100 cm the probes find no
    // ground, so all 8 fail and the maximum keeps its built value.
    const FCase Cases[] = {
        {"resting within the tolerance", 0.05, 0.0, 0.05},
        {"raised half a centimetre", 0.5, 8.0, 0.5},
        {"over nothing the probes reach", 100.0, 8.0, BuiltClearance},
    };
    for (const FCase& Case : Cases)
    {
        // The foot is 12 cm high, so a centre at 6 + RaiseCm puts its underside RaiseCm above the
        // floor. With 0.5 the centre is at 6.5 and the underside at 0.5.
        const std::int32_t Foot =
            Stripes->AddInstance(MakePiece(FVector(50000.0, 50000.0, 6.0 + Case.RaiseCm), FVector(148.0, 50.0, 12.0)));
        const FJsonObject Course = GetObject(Measure(*Environment), "obstacleCourse");
        EXPECT_EQ(GetNumber(Course, "stripedBarrierFeet"), 5.0) << Case.Name;
        // Five feet at 8 points each, the four built ones and the one added here.
        EXPECT_EQ(GetNumber(Course, "barrierGroundProbeCount"), 40.0) << Case.Name;
        EXPECT_EQ(GetNumber(Course, "barrierGroundingFailures"), Case.Failures) << Case.Name;
        EXPECT_NEAR(GetNumber(Course, "barrierMaximumGroundClearanceCm"),
                    std::max(BuiltClearance, Case.MaximumClearanceCm), 1e-6)
            << Case.Name;
        EXPECT_EQ(GetNumber(Course, "edgeGuideAlignmentFailures"), 0.0) << Case.Name << ": a foot is no guide";
        // Takes the foot away again, since the next case expects five feet and would otherwise
        // find six.
        ASSERT_TRUE(Stripes->RemoveInstance(Foot));
    }
}

TEST_F(KorvathTrackDiagnosticsWorld, EdgeGuidesCountSurplusMarkersAndMissingLamps)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    UHierarchicalInstancedStaticMeshComponent* Stripes = GetFixture(*Environment, "WarningStripes");
    ASSERT_NE(Stripes, nullptr);
    const FJsonObject Before = GetObject(Measure(*Environment), "obstacleCourse");
    // The count comes from the built course and is not written down as a number, so the checks
    // below hold for whatever number of guides the course has, as long as there is one.
    const double Expected = GetNumber(Before, "edgeGuideCount");
    ASSERT_GT(Expected, 0.0);
    ASSERT_EQ(GetNumber(Before, "edgeGuideAlignmentFailures"), 0.0);
    ASSERT_EQ(GetNumber(Before, "edgeGuideLampFailures"), 0.0);

    // Two markers more than positions: the surplus is counted, the lamps still match their guides.
    const std::int32_t First = Stripes->AddInstance(MakePiece(FVector(50000.0, 0.0, 5.0), FVector(40.0, 18.0, 6.0)));
    Stripes->AddInstance(MakePiece(FVector(50100.0, 0.0, 5.0), FVector(40.0, 18.0, 6.0)));
    FJsonObject Course = GetObject(Measure(*Environment), "obstacleCourse");
    // The count stays as it was although two markers were added, so it follows the guide positions
    // on the course and not the instances found.
    EXPECT_EQ(GetNumber(Course, "edgeGuideCount"), Expected);
    EXPECT_EQ(GetNumber(Course, "edgeGuideAlignmentFailures"), 2.0);
    EXPECT_EQ(GetNumber(Course, "edgeGuideLampFailures"), 0.0);
    // The higher index goes first. Removing First before it would shift the later marker down by
    // one, and First + 1 would no longer name it.
    ASSERT_TRUE(Stripes->RemoveInstance(First + 1));
    ASSERT_TRUE(Stripes->RemoveInstance(First));

    // A guide moved off its edge point fails its alignment, and its lamp no longer sits on it.
    FTransform Moved;
    // With the surplus markers gone, the last instance is again one that the course built. The
    // test relies on it being an edge guide and not a barrier foot.
    ASSERT_TRUE(Stripes->GetInstanceTransform(Stripes->GetInstanceCount() - 1, Moved));
    const FTransform Original = Moved;
    Moved.SetLocation(Moved.GetLocation() + FVector(0.0, 0.5, 0.0));
    ASSERT_TRUE(Stripes->UpdateInstanceTransform(Stripes->GetInstanceCount() - 1, Moved));
    Course = GetObject(Measure(*Environment), "obstacleCourse");
    EXPECT_EQ(GetNumber(Course, "edgeGuideAlignmentFailures"), 1.0);
    EXPECT_EQ(GetNumber(Course, "edgeGuideLampFailures"), 1.0);
    // Puts the guide back on its point, so that the lamp check below starts with no alignment
    // failures.
    ASSERT_TRUE(Stripes->UpdateInstanceTransform(Stripes->GetInstanceCount() - 1, Original));

    // Without the lamp component every compared guide fails its lamp, and the whole count is added on top.
    const std::vector<UHierarchicalInstancedStaticMeshComponent*> Instances = Environment->Instances;
    std::erase_if(Environment->Instances, [](const UHierarchicalInstancedStaticMeshComponent* Component)
                  { return Component != nullptr && Component->GetName() == "NightLampMeshes"; });
    // Proves that a lamp component was really taken out. If the name no longer matched, the counts
    // below would fail for a reason that is hard to see.
    ASSERT_LT(Environment->Instances.size(), Instances.size());
    Course = GetObject(Measure(*Environment), "obstacleCourse");
    EXPECT_EQ(GetNumber(Course, "edgeGuideAlignmentFailures"), 0.0);
    // With 10 guides, for example, this gives 10 for guides without a matching lamp and 10 more
    // for the lamps that are absent, 20 in all. The alignment stays at 0 because the markers
    // themselves were not touched.
    EXPECT_EQ(GetNumber(Course, "edgeGuideLampFailures"), 2.0 * Expected);
    Environment->Instances = Instances;
}

TEST_F(KorvathTrackDiagnosticsWorld, SignsRocksLampsAndBarriersCountWhatTheSceneHolds)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    // Taken before anything is added. All the additions are then made together and measured once,
    // so each count is judged by its change from this report.
    const FJsonObject Before = GetObject(Measure(*Environment), "obstacleCourse");

    // A sign that names no section counts as raised, never as a numbered sector sign.
    Environment->SectorSigns.push_back({nullptr, "PASO INFERIOR", -1});
    // A start label, by its source text in any case.
    Environment->SectorSigns.push_back({nullptr, "salida / obstÁculos y rcs", -1});
    // A rock whose drawn centre lies exactly on the halves' border counts in the upper half.
    Environment->Dressing.push_back(
        MakeBox(*Environment, "FacetedRock_Border", FVector(-100.0, 400.0, 0.0), FVector(100.0, 600.0, 80.0), true));
    // A barrier beyond the first four is a roadside barrier whatever its size.
    UHierarchicalInstancedStaticMeshComponent* Barriers = GetFixture(*Environment, "ExhibitionBarriers");
    ASSERT_NE(Barriers, nullptr);
    // The centre height of 27 is half of 54, so the barrier stands on height 0.
    Barriers->AddInstance(MakePiece(FVector(50000.0, 0.0, 27.0), FVector(140.0, 45.0, 54.0)));
    // A fixture over the jump gap's span.
    UHierarchicalInstancedStaticMeshComponent* Steel = GetFixture(*Environment, "SteelFixtures");
    ASSERT_NE(Steel, nullptr);
    Steel->AddInstance(MakePiece(FVector(0.0, 5000.0, 600.0), FVector(10.0, 10.0, 10.0)), true);

    const FJsonObject After = GetObject(Measure(*Environment), "obstacleCourse");
    // The zeros matter as much as the ones: they show that an added object is not counted in a
    // neighbouring group as well. The two signs raise elevatedSigns by 2, and only the second of
    // them is also a start label.
    const std::pair<const char*, double> Changes[] = {
        {"elevatedSigns", 2.0},       {"numberedSectorSigns", 0.0},       {"startLabels", 1.0},
        {"externalRockBodies", 1.0},  {"rockBodiesUpperHalf", 1.0},       {"rockBodiesLowerHalf", 0.0},
        {"roadsideBarriers", 1.0},    {"narrowPassageBarrierCount", 0.0}, {"gapFixturesInSpan", 1.0},
        {"expectedGroundSigns", 0.0},
    };
    for (const auto& [Key, Change] : Changes)
    {
        EXPECT_EQ(GetNumber(After, Key) - GetNumber(Before, Key), Change) << Key;
    }

    Environment->RouteLamps.clear();
    const FJsonObject Unlit = GetObject(Measure(*Environment), "obstacleCourse");
    // Without lamps the minimum keeps the huge value its search starts from, and the mean is given
    // as 0 instead of a division by zero. A reader of the report must take 1e30 as no lamp
    // measured, not as a distance.
    EXPECT_EQ(GetNumber(Unlit, "minimumColumnLaneSetbackM"), 1e30);
    EXPECT_EQ(GetNumber(Unlit, "meanColumnLaneSetbackM"), 0.0);
}

TEST_F(KorvathTrackDiagnosticsWorld, SafetyProbesFindWhatBlocksTheGapAndTheUnderpass)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleMap, false);
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(Environment->GetCourseLayout());
    ASSERT_FALSE(Crossings.empty());
    // The first frame is paired with entry 0 of crossingClearance further down, so both lists must
    // keep the same order of crossings.
    const FKorvathCrossingFrame& Underpass = Crossings[0];
    const FJsonObject Before = GetObject(Measure(*Environment), "obstacleCourse");
    // Both counts have to start at zero, or the single hits expected below could come from the
    // built scene instead of the two boxes.
    ASSERT_EQ(GetNumber(Before, "gapCollisionHits"), 0.0);
    ASSERT_EQ(GetNumber(Before, "underpassObstructions"), 0.0);

    // A post 60 cm wide on the lower road's centre under the bridge, from 1 m to 2.5 m above the road.
    const FVector Centre(Underpass.X * 100.0, Underpass.Y * 100.0, Underpass.LowerZ * 100.0);
    // At 30 cm to either side of the centre, the post is narrow enough for the outer probe lines
    // to pass it, and from 1 m to 2.5 m it is tall enough to cross the centre line at both probe
    // heights.
    MakeBox(*Environment, "UnderpassPost", Centre + FVector(-30.0, -30.0, 100.0), Centre + FVector(30.0, 30.0, 250.0),
            true);
    // A block in the middle of the jump gap's span, 40 cm under the height the gap probes start at.
    MakeBox(*Environment, "GapBlock", FVector(-50.0, 4950.0, 560.0), FVector(50.0, 5050.0, 585.0), true);

    const FJsonObject After = GetObject(Measure(*Environment), "obstacleCourse");
    EXPECT_EQ(GetNumber(After, "gapCollisionHits"), 1.0) << "only the trace through the middle meets the block";
    EXPECT_EQ(GetNumber(After, "underpassObstructions"), 1.0) << "only the centre line meets the post";
    std::vector<FJsonValue> Clearance;
    ASSERT_TRUE(After.TryGetArrayField("crossingClearance", Clearance));
    ASSERT_FALSE(Clearance.empty());
    FJsonObject First;
    ASSERT_TRUE(Clearance[0].TryGetObject(First));
    // The same post gives 1 in underpassObstructions and 2 here, because this field counts a line
    // again at the second height. The 6 probes are three lines at two heights.
    EXPECT_EQ(GetNumber(First, "clearanceObstructions"), 2.0) << "the centre line at both heights";
    EXPECT_EQ(GetNumber(First, "clearanceProbeCount"), 6.0);
}
