/*
 * Builds one obstacle-course world and runs the audit's static map checks on it, first as built
 * and then with one thing disturbed at a time. The disturbing tests alter the shared world or a
 * copied report, run a new audit and compare the exact list of failed messages, so a rule that
 * fails needlessly is caught as well as one that stays silent. World, Environment and Car outlive
 * the single test, so a change to them has to be undone before an assertion can return early.
 * Small helpers turn the audit's JSON problems and figures into plain values.
 */
#include "KorvathObstacleAuditTestAccess.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Every failed check's message, one per line, for a failure message.
std::string ProblemText(const UKorvathObstacleCourseAudit& Audit)
{
    std::string Text;
    for (const FJsonValue& Problem : Audit.GetProblems())
    {
        FJsonObject Object;
        std::string Message;
        if (Problem.TryGetObject(Object) && Object.TryGetStringField("message", Message))
        {
            Text += Message + "\n";
        }
    }
    return Text;
}

// The messages keep the order in which the audit lists its problems, and tests compare the whole
// vector, so order and count matter as well as wording. Entries that are not objects or carry no
// message are skipped.
std::vector<std::string> ProblemMessages(const UKorvathObstacleCourseAudit& Audit)
{
    std::vector<std::string> Messages;
    for (const FJsonValue& Problem : Audit.GetProblems())
    {
        FJsonObject Object;
        std::string Message;
        if (Problem.TryGetObject(Object) && Object.TryGetStringField("message", Message))
        {
            Messages.push_back(Message);
        }
    }
    return Messages;
}

double NumberOf(const FJsonObject& Object, std::string_view Key)
{
    // Starting from NaN makes a missing key fail twice: here, with the key's name, and again in
    // the caller, because no comparison with NaN holds. A start of 0.0 could satisfy a caller that
    // expects zero.
    double Value = std::nan("");
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

std::vector<FJsonObject> CrossingsOf(const FJsonObject& Geometry)
{
    std::vector<FJsonValue> Values;
    EXPECT_TRUE(Geometry.TryGetArrayField("crossings", Values));
    std::vector<FJsonObject> Objects;
    for (const FJsonValue& Value : Values)
    {
        // An entry that is not an object records a failure but is still added as an empty object,
        // so positions in the result keep matching the crossing numbers in the report.
        FJsonObject Object;
        EXPECT_TRUE(Value.TryGetObject(Object));
        Objects.push_back(Object);
    }
    return Objects;
}
} // namespace

// The obstacle map at night with its environment and one vehicle at the start, built once for the suite; each test
// runs the checks with an audit of its own and puts back whatever it added to the world.
class KorvathObstacleMapChecks : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder comes first because the command line needs its path, and both are in place
        // before the world is created.
        Saved = std::make_unique<FScopedTemporaryFolder>();
        FCommandLine::Set("-SavedDir=" + Saved->Get());
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/ObstacleCourse");
        Environment = World->SpawnActor<AKorvathEnvironment>();
        World->BeginPlay();
        // The cycle is stopped before the hour is set, so that 23:00 holds for the whole suite
        // however long the tests take.
        Environment->SetDayNightCycle(false);
        Environment->SetHour(23.0f);
        // The vehicle is spawned last because its start transform is read from the environment.
        Car = SpawnVehicle();
    }
    static void TearDownTestSuite()
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        // The static pointers are cleared before garbage is collected, so none is left pointing at
        // an object of the destroyed world. The folder goes last, once the command line has
        // stopped naming it.
        World = nullptr;
        Environment = nullptr;
        Car = nullptr;
        CollectGarbage();
        FCommandLine::Set("");
        Saved.reset();
    }

    static AKorvathVehicle* SpawnVehicle()
    {
        // Recovery transform 0 serves the suite's vehicle and the extra one alike, so a second
        // vehicle spawns at the same place as the first.
        const FTransform Start = Environment->RecoveryTransform(0);
        return World->SpawnActor<AKorvathVehicle>(Start);
    }

    // A fresh audit holding the suite's vehicle, its map checks run.
    static UKorvathObstacleCourseAudit* RunChecks()
    {
        auto* Audit = NewObject<UKorvathObstacleCourseAudit>();
        // The vehicle has to be set before the run: without one the audit stops after its first
        // check and leaves no geometry.
        FKorvathObstacleAuditTestAccess::SetVehicle(*Audit, Car);
        Audit->RunStaticMapChecks();
        return Audit;
    }

    // Static because the suite's set-up runs without a fixture object and GoogleTest makes a new
    // fixture for each test; ordinary members would not carry the world from one test to the next.
    static std::unique_ptr<FScopedTemporaryFolder> Saved;
    static UWorld* World;
    static AKorvathEnvironment* Environment;
    static AKorvathVehicle* Car;
};

std::unique_ptr<FScopedTemporaryFolder> KorvathObstacleMapChecks::Saved;
UWorld* KorvathObstacleMapChecks::World = nullptr;
AKorvathEnvironment* KorvathObstacleMapChecks::Environment = nullptr;
AKorvathVehicle* KorvathObstacleMapChecks::Car = nullptr;

TEST_F(KorvathObstacleMapChecks, BuiltCoursePassesEveryCheckWithItsFigures)
{
    const UKorvathObstacleCourseAudit* Audit = RunChecks();
    EXPECT_EQ(Audit->GetFailureCount(), 0) << ProblemText(*Audit);
    // A lower bound lets checks be added freely, yet still catches a run that ends early and so
    // reports no failures merely because it checked little.
    EXPECT_GT(Audit->GetCheckCount(), 200);
    ASSERT_TRUE(Audit->GetGeometry().has_value());
    const FJsonObject& Geometry = *Audit->GetGeometry();
    // Sixteen stages against fifteen recoveries fits the trial list, where sectors 0..15 can be
    // named except the open gap, 9.
    EXPECT_EQ(NumberOf(Geometry, "stageCount"), 16.0);
    EXPECT_EQ(NumberOf(Geometry, "recoveryCount"), 15.0);
    EXPECT_NEAR(NumberOf(Geometry, "gapLengthM"), 10.0, 0.001);
    EXPECT_GT(NumberOf(Geometry, "gapLandingLengthM"), 8.0);
    EXPECT_GE(NumberOf(Geometry, "rockBlockTopProbes"), 30.0);
    EXPECT_GE(NumberOf(Geometry, "rockBlockGapProbes"), 30.0);
    EXPECT_GT(NumberOf(Geometry, "stoneBankCrossSections"), 5.0);
    // Starts false so that a missing field fails the test just as a false one does.
    bool bApron = false;
    EXPECT_TRUE(Geometry.TryGetBoolField("infiniteApron", bApron) && bApron);

    const std::vector<FJsonObject> Crossings = CrossingsOf(Geometry);
    EXPECT_GE(NumberOf(Geometry, "crossingCount"), 3.0);
    EXPECT_EQ(static_cast<double>(Crossings.size()), NumberOf(Geometry, "crossingCount"));
    for (const FJsonObject& Crossing : Crossings)
    {
        bool bClear = false;
        EXPECT_TRUE(Crossing.TryGetBoolField("lowerVehiclePrismClear", bClear) && bClear);
        // 24 sweeps are the 6 m path divided into 25 cm steps. The count is checked beside the
        // clear flag, since a flag from fewer sweeps would not cover the whole path.
        EXPECT_EQ(NumberOf(Crossing, "lowerVehiclePrismSweepCount"), 24.0);
        std::vector<FJsonValue> Hits;
        EXPECT_TRUE(Crossing.TryGetArrayField("sweepHits", Hits));
        EXPECT_TRUE(Hits.empty());
    }
    const std::vector<std::string> Keys = Geometry.GetKeys();
    ASSERT_FALSE(Keys.empty());
    EXPECT_EQ(Keys.back(), "crossings") << "the crossing objects are written last";

    const FKorvathObstacleGapGeometry& Gap = Audit->GetGap();
    EXPECT_NEAR(Gap.LengthM, 10.0, 0.001);
    // The direction has unit length in plan and no vertical part, so distances measured along it
    // are horizontal metres.
    EXPECT_NEAR(std::hypot(Gap.Direction.X, Gap.Direction.Y), 1.0, 1e-12);
    EXPECT_EQ(Gap.Direction.Z, 0.0);
    EXPECT_EQ(Gap.DeckZM, Gap.Start.Z);
    EXPECT_GT(Gap.DeckZM, 0.0) << "the take-off deck is raised above the apron";
}

// The offset point follows the road's own lateral coordinate: on every section the feature height added at the
// point's offset is what the course surface carries there.
TEST_F(KorvathObstacleMapChecks, OffsetPointIsTheFeatureHeightsLateralCoordinate)
{
    const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
    const FKorvathCenterline& Points = GetCourseCenterline(*Model.Layout);
    struct FCase
    {
        std::int32_t Section;
        double Station; // m into the section
        double Lateral; // m
    };
    // Sections 4 and 5 are tried at mirrored offsets, so a swapped sign cannot pass by agreeing on
    // one side only.
    const FCase Cases[] = {{4, 10.0, 2.0}, {4, 10.0, -2.0}, {5, 8.0, 0.95}, {5, 8.0, -0.95}, {6, 20.0, 1.0}};
    for (const FCase& Case : Cases)
    {
        std::int32_t First = -1;
        // Finds the first centreline point of the section; the loop ends as soon as First is no
        // longer -1. The last point is left out because no further point follows it to form a
        // segment.
        for (std::size_t Index = 0; Index + 1 < Points.size() && First < 0; ++Index)
        {
            First = Points[Index].Section == Case.Section ? static_cast<std::int32_t>(Index) : -1;
        }
        ASSERT_GE(First, 0) << Case.Section;
        const FKorvathCourseVector Point =
            FKorvathObstacleAuditTestAccess::OffsetCenterlinePoint(Model, First, Case.Station, Case.Lateral);
        // The offset point holds the road's height before the feature is added, so the feature
        // height at the same station and offset must make up the rest.
        const double Expected = Point.Z + GetFeatureHeight(*Model.Layout, Case.Section, Case.Station, Case.Lateral,
                                                           Points[First].SectionLength);
        const double Carried = SampleCourseSurface(Model, Point.X, Point.Y, Expected + 0.25).Height;
        // The surface is triangulated between cross-sections; a wrong side would miss by metres on the banks.
        EXPECT_NEAR(Carried, Expected, 0.02) << "section " << Case.Section << " lateral " << Case.Lateral;
        // The height comparison shows that the side is right; this one shows that the distance is.
        // A point at -0.95 m must lie 0.95 m in plan from the centreline point of the same
        // station, within 5 cm.
        const FKorvathCourseVector Centre =
            FKorvathObstacleAuditTestAccess::OffsetCenterlinePoint(Model, First, Case.Station, 0.0);
        EXPECT_NEAR(std::hypot(Point.X - Centre.X, Point.Y - Centre.Y), std::abs(Case.Lateral), 0.05)
            << "section " << Case.Section;
    }
}

TEST_F(KorvathObstacleMapChecks, SecondVehicleFailsOnlyTheWorldCount)
{
    AKorvathVehicle* Second = SpawnVehicle();
    ASSERT_NE(Second, nullptr);
    const UKorvathObstacleCourseAudit* Audit = RunChecks();
    // Destroyed before any comparison, so the shared world is back to one vehicle whatever the
    // result, and the later RunChecks call counts the checks of an undisturbed map.
    Second->Destroy();
    EXPECT_EQ(ProblemMessages(*Audit),
              std::vector<std::string>{"Obstacle map contains exactly one playing vehicle and environment"});
    EXPECT_EQ(Audit->GetCheckCount(), RunChecks()->GetCheckCount()) << "every other check still runs";
}

TEST_F(KorvathObstacleMapChecks, WithoutAVehicleOnlyTheEnvironmentCheckFails)
{
    // Made directly instead of through RunChecks, which would set the vehicle. The single check
    // counted shows that the run ends there and does not go on without an environment.
    auto* Audit = NewObject<UKorvathObstacleCourseAudit>();
    Audit->RunStaticMapChecks();
    EXPECT_EQ(ProblemMessages(*Audit), std::vector<std::string>{"Obstacle map has an environment"});
    EXPECT_EQ(Audit->GetCheckCount(), 1);
    EXPECT_FALSE(Audit->GetGeometry().has_value());
    EXPECT_EQ(Audit->GetGap().LengthM, 0.0) << "the gap keeps its initial values";
}

TEST_F(KorvathObstacleMapChecks, ApronCheckNeedsTheFloorBody)
{
    UStaticMeshComponent* Floor = Environment->Floor;
    // Only the environment's pointer is cleared, and it is put back straight after the run,
    // because the tests that follow share this environment.
    Environment->Floor = nullptr;
    const UKorvathObstacleCourseAudit* Audit = RunChecks();
    Environment->Floor = Floor;
    EXPECT_EQ(ProblemMessages(*Audit), std::vector<std::string>{"Obstacle course retains its infinite apron"});
    // Starts true, the opposite of the expected value, so the false read below must come from the
    // report.
    bool bApron = true;
    EXPECT_TRUE(Audit->GetGeometry()->TryGetBoolField("infiniteApron", bApron));
    EXPECT_FALSE(bApron);
}

// A 20 cm block on the lower road at crossing 0, beside the centreline probes: the 2.4 m prism moved 25 cm a step over
// the 6 m path meets it in the twelve steps 6..17, each reported once, and the crossing fails its one prism check.
TEST_F(KorvathObstacleMapChecks, BlockUnderTheCrossingIsReportedPerBlockedStep)
{
    // The front frame is crossing 0, the one that the failure message calls Intersection 0 and the
    // report lists first.
    const FKorvathCrossingFrame& Crossing = GetCourseStageFrames(*Environment->EnsureTrackModel().Layout).front();
    AActor* Blocker = World->SpawnActor<AActor>();
    UBoxComponent* Box = NewObject<UBoxComponent>(Blocker, "UnderpassBlock");
    Blocker->SetRootComponent(Box);
    Box->SetMobility(EComponentMobility::Movable);
    Box->SetCollisionProfileName("BlockAll");
    // Extents are half sizes in centimetres: the block is 20 cm square and 1 m tall. Centred 100
    // cm above LowerZ, it spans 50 to 150 cm above that height.
    Box->SetBoxExtent(FVector(10.0, 10.0, 50.0));
    const double Yaw = std::atan2(Crossing.Tangent.Y, Crossing.Tangent.X);
    // With its 10 cm half width the block covers 30 to 50 cm from the centreline, which keeps it
    // off the centreline probes but inside the vehicle-sized prism.
    const double Aside = 40.0; // cm to the left of the centreline
    Box->SetWorldLocationAndRotation(FVector(Crossing.X * 100.0 - std::sin(Yaw) * Aside,
                                             Crossing.Y * 100.0 + std::cos(Yaw) * Aside,
                                             Crossing.LowerZ * 100.0 + 100.0),
                                     FQuat(FRotator(0.0, Yaw * 180.0 / std::numbers::pi, 0.0)));
    Box->RegisterComponent();
    const UKorvathObstacleCourseAudit* Audit = RunChecks();
    // Removed before the assertions, since an ASSERT that returns early would otherwise leave the
    // block in the world for later tests.
    Blocker->Destroy();

    const std::string PrismMessage = "Intersection 0 retains the full vehicle-sized clearance prism along its actual "
                                     "lower-road grade (24 contiguous sweeps; see sweepHits for any obstruction)";
    EXPECT_EQ(ProblemMessages(*Audit), std::vector<std::string>{PrismMessage});
    const std::vector<FJsonObject> Crossings = CrossingsOf(*Audit->GetGeometry());
    ASSERT_FALSE(Crossings.empty());
    bool bClear = true;
    EXPECT_TRUE(Crossings[0].TryGetBoolField("lowerVehiclePrismClear", bClear));
    EXPECT_FALSE(bClear);
    std::vector<FJsonValue> Hits;
    ASSERT_TRUE(Crossings[0].TryGetArrayField("sweepHits", Hits));
    std::vector<std::int32_t> Steps;
    for (const FJsonValue& Hit : Hits)
    {
        FJsonObject Object;
        ASSERT_TRUE(Hit.TryGetObject(Object));
        std::int32_t Step = -1;
        std::string Component;
        EXPECT_TRUE(Object.TryGetInt32Field("step", Step));
        EXPECT_TRUE(Object.TryGetStringField("component", Component));
        EXPECT_EQ(Component, "UnderpassBlock");
        Steps.push_back(Step);
    }
    // With the path centred on the crossing, step n moves the prism's centre from -3 + 0.25n to
    // -2.75 + 0.25n metres. The prism reaches 1.2 m and the block 0.1 m, so they meet while the
    // centre is within 1.3 m. Step 5 ends at -1.5 and misses, step 6 ends at -1.25 and hits; step
    // 17 starts at 1.25 and still hits, step 18 starts at 1.5 and is clear.
    const std::vector<std::int32_t> Blocked = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(Steps, Blocked);
}

// The built course's scenery report with one figure changed or removed fails exactly the rules that read it.
TEST_F(KorvathObstacleMapChecks, SceneryFigureOutsideItsRuleFailsOnlyThatRule)
{
    FJsonObject Built;
    ASSERT_TRUE(RunChecks()->GetGeometry()->TryGetObjectField("obstacleCourse", Built));
    const std::string Signs = "Native scene retains only the eight ground-level numbered sector signs";
    const std::string Raised = "Raised-road sector boards, stems and gap labels are absent";
    const std::string Rocks = "Compact scene has no more external rock bodies than the exhibition reference";
    const std::string Inventory = "Compact course reports its reduced rock scenery inventory";
    const std::string Grounded = "Every road-barrier base rests on actual scene support across its footprint";
    struct FCase
    {
        const char* Key;
        std::optional<double> Value; // nullopt removes the key
        std::vector<std::string> Failed;
    };
    // Pairs of values fix the limits: 33 external rocks pass while 34 and 0 fail, a clearance of
    // 0.1 cm passes while 0.11 fails, and 0.5 m of lane clearance passes while 0.49 fails. Some
    // figures feed two rules: a ninth sign breaks the sign count and the raised-board rule, and a
    // third instead of a fourth passage barrier breaks its own rule and the total of four. Where
    // two messages are listed, they stand in the order the audit reports them.
    const FCase Cases[] = {
        {"sourceStyleColumnBodies", std::nullopt, {"Native scene contains 30 source-style column bodies"}},
        {"externalRockBodies", 33.0, {}},
        {"externalRockBodies", 34.0, {Rocks}},
        {"externalRockBodies", 0.0, {Rocks}},
        {"numberedSectorSigns", 9.0, {Signs, Raised}},
        {"expectedGroundSigns", std::nullopt, {Raised}},
        {"barrierMaximumGroundClearanceCm", 0.1, {}},
        {"barrierMaximumGroundClearanceCm", 0.11, {Grounded}},
        {"barrierGroundProbeCount", 0.0, {Grounded}},
        {"stripedBarrierFeet", std::nullopt, {"All four obstacle barriers reuse the exhibition's striped ground base"}},
        {"edgeGuideCount", 0.0, {"Every roadside beacon follows its road edge and remains transversely level"}},
        {"bridgePortalSupports", 1.0, {"Elevated obstacle roads use exhibition-style T supports throughout"}},
        {"clusteredRockBodies", 33.0, {Inventory}},
        {"rockClusterCount", std::nullopt, {Inventory}},
        {"roadsideBarriers", 1.0, {"Compact course retains only four road barriers, matching the exhibition total"}},
        {"narrowPassageBarrierCount",
         3.0,
         {"Native narrow passage retains four physical side barriers",
          "Compact course retains only four road barriers, matching the exhibition total"}},
        {"placedSceneryMinimumLaneClearanceM", 0.5, {}},
        {"placedSceneryMinimumLaneClearanceM",
         0.49,
         {"Additional scenery retains the prescribed half-metre lane clearance"}},
    };
    for (const FCase& Case : Cases)
    {
        // Each case starts again from the built report, so one figure differs at a time and
        // changes do not add up.
        FJsonObject Scenery = Built;
        if (Case.Value)
        {
            Scenery.SetNumberField(Case.Key, *Case.Value);
        }
        else
        {
            Scenery.RemoveField(Case.Key);
        }
        auto* Audit = NewObject<UKorvathObstacleCourseAudit>();
        FKorvathObstacleAuditTestAccess::CheckScenery(*Audit, Scenery);
        EXPECT_EQ(ProblemMessages(*Audit), Case.Failed)
            << Case.Key << " = " << (Case.Value ? std::to_string(*Case.Value) : "absent");
        // The count stays at 19 whichever figure is wrong or absent, so a failed rule does not cut
        // short the ones after it.
        EXPECT_EQ(Audit->GetCheckCount(), 19) << Case.Key;
    }
}
