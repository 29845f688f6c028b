/*
 * Spawns the environment on the exhibition, speed circuit and obstacle course maps and reads back
 * the dressing: component names and counts, lamps, studs, signs, piers and rocks. Most tests go
 * through SpawnOn, find components by name and divide centimetres by 100 before comparing them
 * with centreline queries, which work in metres. Others call one building function on an
 * environment that is already dressed, or test free functions without a world. A test that visits
 * several maps has to destroy its world before the next SpawnOn, because SpawnOn overwrites the
 * World pointer.
 */
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlinePoint.h"
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathRockFieldStone.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFacetedRock.h"
#include "Drovane/Environment/KorvathOffsetTrackPoint.h"
#include "Drovane/Environment/KorvathRoadClearance.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr const char* ExhibitionMap = "/Game/Maps/VehicleExhibition";
constexpr const char* SpeedCircuitMap = "/Game/Maps/BasicTestTrack";
constexpr const char* ObstacleCourseMap = "/Game/Maps/ObstacleCourse";

// A world on one map with one environment spawned at the origin; its construction builds and dresses the track.
class KorvathEnvironmentDressing : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Tests that loop over maps clear World themselves. This branch serves the single-map
        // tests, and a loop that a failed ASSERT left halfway.
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        CollectGarbage();
        FCommandLine::Set("");
    }

    // The track id stays "exhibition" on all three known maps unless a test passes another, so the
    // tests expect the map path to decide which of the layouts is built.
    AKorvathEnvironment* SpawnOn(const char* MapPath, const char* TrackIdentifier = "exhibition")
    {
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        // Construction has to wait until TrackIdentifier is set, since FinishSpawning is what
        // builds the track. Without the deferral the id would arrive after the track was made.
        Parameters.bDeferConstruction = true;
        auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
        Environment->TrackIdentifier = TrackIdentifier;
        Environment->FinishSpawning(FTransform::Identity);
        return Environment;
    }

    UWorld* World = nullptr;
};

// Returns null for a name that was not built. Some tests rely on that to show that a component is
// absent.
UHierarchicalInstancedStaticMeshComponent* FindInstances(const AKorvathEnvironment& Environment, const char* Name)
{
    for (UHierarchicalInstancedStaticMeshComponent* Component : Environment.Instances)
    {
        if (Component->GetName() == Name)
        {
            return Component;
        }
    }
    return nullptr;
}

// A missing component gives -1, which keeps it apart from one that exists but holds 0 instances.
std::int32_t CountOf(const AKorvathEnvironment& Environment, const char* Name)
{
    const UHierarchicalInstancedStaticMeshComponent* Component = FindInstances(Environment, Name);
    return Component != nullptr ? Component->GetInstanceCount() : -1;
}

// The names of the dressing's components; sign texts are made without a name, so they stand as one entry each.
std::vector<std::string> NamesOf(const AKorvathEnvironment& Environment)
{
    std::vector<std::string> Names;
    for (const UActorComponent* Component : Environment.Dressing)
    {
        Names.push_back(Cast<UTextRenderComponent>(Component) != nullptr ? "<text>" : Component->GetName());
    }
    return Names;
}

// Keeps the order of Environment.Instances, so comparing two results also reveals a component that
// was added or dropped, not just a changed count.
std::vector<std::int32_t> InstanceCounts(const AKorvathEnvironment& Environment)
{
    std::vector<std::int32_t> Counts;
    for (const UHierarchicalInstancedStaticMeshComponent* Component : Environment.Instances)
    {
        Counts.push_back(Component->GetInstanceCount());
    }
    return Counts;
}

std::vector<FTransform> TransformsOf(const UInstancedStaticMeshComponent* Component)
{
    std::vector<FTransform> Transforms;
    for (std::int32_t I = 0; I < Component->GetInstanceCount(); ++I)
    {
        FTransform Transform;
        Component->GetInstanceTransform(I, Transform);
        Transforms.push_back(Transform);
    }
    return Transforms;
}

struct FLayoutCase
{
    const char* Map;
    std::vector<std::string> Components; // instanced components in creation order
    std::int32_t GridLines;
    std::int32_t Lamps;
    // One value for the whole layout: each of its instanced components must report the same.
    bool bNavigationRelevant;
};

// For each map, checks the first build against the table, then rebuilds the track in place and
// expects the same names and counts. A rebuild that left old components behind would show up as
// extra entries.
TEST_F(KorvathEnvironmentDressing, EachLayoutBuildsItsComponentsTowersAndLightsTheSameOnEveryRebuild)
{
    const std::vector<FLayoutCase> Cases{
        {ExhibitionMap,
         {"SteelFixtures", "CompactMarkings", "WarningStripes", "BridgeGuardrails", "FloodTowerFixtures",
          "ExhibitionBarriers", "ApronGrid", "NightLampMeshes", "NightLampTowerLenses", "SlalomCones",
          "OpenApronTiles"},
         42,
         30,
         true},
        {SpeedCircuitMap,
         {"OpenApronTiles", "ApronGrid", "FloodTowerFixtures", "NightLampTowerLenses", "CompactMarkings",
          "SpeedDarkMarkings", "SpeedSafetyKerbs", "WarningStripes", "NightLampMeshes"},
         50,
         12,
         false},
        {ObstacleCourseMap,
         {"SteelFixtures", "CompactMarkings", "WarningStripes", "FloodTowerFixtures", "ExhibitionBarriers",
          "NightLampMeshes", "NightLampTowerLenses", "OpenApronTiles", "ApronGrid"},
         50,
         30,
         true},
    };
    for (const FLayoutCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Map);
        AKorvathEnvironment* Environment = SpawnOn(Case.Map);
        std::vector<std::string> Names;
        for (const UHierarchicalInstancedStaticMeshComponent* Component : Environment->Instances)
        {
            Names.push_back(Component->GetName());
            EXPECT_EQ(Component->CanEverAffectNavigation(), Case.bNavigationRelevant) << Component->GetName();
        }
        EXPECT_EQ(Names, Case.Components);
        ASSERT_EQ(Environment->FloorTiles, FindInstances(*Environment, "OpenApronTiles"));
        EXPECT_EQ(Environment->FloorTiles->GetInstanceCount(), 4225);
        EXPECT_EQ(Environment->FloorTiles->GetCullEndDistance(), 0.0);
        EXPECT_EQ(CountOf(*Environment, "ApronGrid"), Case.GridLines);
        EXPECT_TRUE(Environment->PracticeRocks.empty());

        const std::vector<FKorvathRouteLamp> Lamps = GetRouteLamps(Environment->EnsureTrackModel());
        ASSERT_EQ(static_cast<std::int32_t>(Environment->RouteLamps.size()), Case.Lamps);
        ASSERT_EQ(Lamps.size(), Environment->RouteLamps.size());
        // Two fixture instances belong to a lamp, so 30 lamps need 60.
        EXPECT_EQ(CountOf(*Environment, "FloodTowerFixtures"), 2 * Case.Lamps);
        const UHierarchicalInstancedStaticMeshComponent* Lenses = FindInstances(*Environment, "NightLampTowerLenses");
        ASSERT_EQ(Lenses->GetInstanceCount(), Case.Lamps);
        ASSERT_EQ(Environment->RouteLights.size(), Lamps.size());
        const std::vector<std::string> AllNames = NamesOf(*Environment);
        for (std::size_t I = 0; I < Lamps.size(); ++I)
        {
            const std::string Index = std::to_string(I);
            // Slot 0 of a lens's custom data holds 1 for an enabled lamp and 0 for a disabled one.
            EXPECT_EQ(Lenses->GetCustomDataValue(static_cast<std::int32_t>(I), 0), Lamps[I].bEnabled ? 1.0f : 0.0f);
            const USpotLightComponent* Light = Environment->RouteLights[I];
            EXPECT_EQ(Light->GetName(), "ArenaFloodlight_" + Index);
            // The light starts hidden even when its lamp is enabled, so a lens may be marked as on
            // while its spot light is not visible.
            EXPECT_FALSE(Light->IsVisible());
            EXPECT_NEAR(Light->GetAttenuationRadius(), Lamps[I].Range * 100.0, 1e-2);
            // Counted rather than searched for, because a duplicate tower must fail as well as a
            // missing one.
            EXPECT_EQ(std::count(AllNames.begin(), AllNames.end(), "ArenaTower_" + Index), 1);
        }

        // Taken before the rebuild, which may replace the components. Pointers such as Lenses are
        // not used after it.
        const std::vector<std::int32_t> Counts = InstanceCounts(*Environment);
        Environment->RebuildTrack(true);
        EXPECT_EQ(NamesOf(*Environment), AllNames);
        EXPECT_EQ(InstanceCounts(*Environment), Counts);
        World->DestroyWorld(EEndPlayReason::Quit);
        World = nullptr;
        CollectGarbage();
    }
}

TEST_F(KorvathEnvironmentDressing, AnUnknownTrackIdIsDressedAsTheExhibitionRoadItGets)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/SomeOtherMap", "no-such-track");
    // Of the three layouts, SlalomCones belongs to the exhibition alone and SpeedSafetyKerbs to
    // the speed circuit alone, so one present and the other absent identifies the dressing. The 19
    // signs match the exhibition's count too.
    EXPECT_NE(FindInstances(*Environment, "SlalomCones"), nullptr);
    EXPECT_EQ(FindInstances(*Environment, "SpeedSafetyKerbs"), nullptr);
    EXPECT_EQ(Environment->SectorSigns.size(), 19u);
}

TEST_F(KorvathEnvironmentDressing, StudsStandOnBothEdgesAtTheirLayoutsSpacing)
{
    // The exhibition count follows from the spacing: 883.17 / 3 is 294.39, so the stations run
    // from 0 to 294, which makes 295 pairs or 590 studs. The speed circuit's 218 studs are 109
    // pairs.
    struct FCase
    {
        const char* Map;
        std::int32_t Studs;
    };
    // The exhibition loop is 883.17 m long with a stud pair every 3 m; the speed circuit has one every 4 m.
    for (const FCase& Case : {FCase{ExhibitionMap, 590}, FCase{SpeedCircuitMap, 218}})
    {
        SCOPED_TRACE(Case.Map);
        AKorvathEnvironment* Environment = SpawnOn(Case.Map);
        EXPECT_EQ(CountOf(*Environment, "NightLampMeshes"), Case.Studs);
        World->DestroyWorld(EEndPlayReason::Quit);
        World = nullptr;
        CollectGarbage();
    }
}

// A stud placed on a flat piece of the speed circuit's road, with its plate and lamp read back.
class KorvathRoadStudDressing : public KorvathEnvironmentDressing
{
protected:
    struct FStud
    {
        double PlateDepth = 0.0; // cm
        double LampZ = 0.0;      // cm
    };

    // Puts one stud at the start of the course, the given number of centimetres above the sampled
    // road, and reads back its two instances. A negative height sinks it into the road.
    FStud PlaceStud(AKorvathEnvironment& Environment, double HeightAboveRoad)
    {
        const FKorvathRecoveryPoint& Start = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
        const double Road = SampleCourseSurface(Environment.EnsureTrackModel(), Start.X, Start.Y, 2.0).Height * 100.0;
        // A new pair of components for each call keeps the names distinct and makes the stud
        // instance 0 in both.
        const std::string Index = std::to_string(Placed++);
        auto* Plates = Environment.AddInstancedDressing("TestPlates" + Index, nullptr, "", false);
        auto* Lamps = Environment.AddInstancedDressing("TestLamps" + Index, nullptr, "", false);
        Environment.AddRoadStud(Plates, Lamps, FVector(Start.X * 100.0, Start.Y * 100.0, Road + HeightAboveRoad),
                                FQuat::Identity);
        FTransform Plate;
        FTransform Lamp;
        EXPECT_TRUE(Plates->GetInstanceTransform(0, Plate));
        EXPECT_TRUE(Lamps->GetInstanceTransform(0, Lamp));
        // LampZ is measured from the height that was asked for, not from the road, so a lift of
        // the stud adds directly to it.
        return {Plate.GetScale3D().Z * 100.0, Lamp.GetTranslation().Z - (Road + HeightAboveRoad)};
    }

    int Placed = 0;
};

TEST_F(KorvathRoadStudDressing, OnlyTheRoadUnderThePlateLiftsIt)
{
    AKorvathEnvironment* Environment = SpawnOn(SpeedCircuitMap);
    // 80 cm above the road the traces reach nothing: the stud stays where it was put.
    const FStud High = PlaceStud(*Environment, 80.0);
    // These are the unlifted values that the next cases build on: a plate 6 cm deep with the lamp
    // 2.5 cm above the stud's point.
    EXPECT_NEAR(High.PlateDepth, 6.0, 1e-6);
    EXPECT_NEAR(High.LampZ, 2.5, 1e-6);
    // Put 3 cm into the road, it is lifted 4.5 cm to stand 1.5 cm above it, on a plate 10.5 cm deep.
    const FStud Sunk = PlaceStud(*Environment, -3.0);
    // The plate grows by the lift, 6 + 4.5 = 10.5 cm, and the lamp rises by the same 4.5 cm from
    // its usual 2.5.
    EXPECT_NEAR(Sunk.PlateDepth, 10.5, 1e-3);
    EXPECT_NEAR(Sunk.LampZ, 4.5 + 2.5, 1e-3);

    // A low rock over the spot: its top, 30 cm above the road, is what the traces meet first.
    const FKorvathRecoveryPoint& Start = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    // Kept in metres, unlike the road height in PlaceStud, because BuildFacetedRock takes metres.
    const double Road = SampleCourseSurface(Environment->EnsureTrackModel(), Start.X, Start.Y, 2.0).Height;
    Environment->BuildFacetedRock({Start.X, Start.Y, Road}, 1.0, 0.3, 99);
    const FStud UnderRock = PlaceStud(*Environment, -3.0);
    // The stud is again 3 cm inside the road, yet the plate keeps its 6 cm: a hit on something
    // other than the road must not lift it.
    EXPECT_NEAR(UnderRock.PlateDepth, 6.0, 1e-6);
}

TEST_F(KorvathEnvironmentDressing, SignsNameTheirSectionsOrLieFlatOnTheSpeedCircuit)
{
    struct FCase
    {
        const char* Map;
        std::size_t Signs;
        bool bNumbered;
    };
    for (const FCase& Case :
         {FCase{ExhibitionMap, 19, true}, FCase{SpeedCircuitMap, 6, false}, FCase{ObstacleCourseMap, 8, true}})
    {
        SCOPED_TRACE(Case.Map);
        AKorvathEnvironment* Environment = SpawnOn(Case.Map);
        ASSERT_EQ(Environment->SectorSigns.size(), Case.Signs);
        const FKorvathCourseLayout& Layout = *Environment->EnsureTrackModel().Layout;
        const FKorvathCenterline& Points = GetCourseCenterline(Layout);
        // Collects the signed sections. An insert that reports false means that two signs name the
        // same section.
        std::set<std::int32_t> Sections;
        for (const FKorvathSectorSign& Sign : Environment->SectorSigns)
        {
            ASSERT_NE(Sign.Text.Get(), nullptr);
            // The speed circuit's signs belong to no section: their index is -1 and their text
            // must not start with a number.
            if (!Case.bNumbered)
            {
                EXPECT_EQ(Sign.Section, -1);
                EXPECT_FALSE(Sign.SourceText.empty() || std::isdigit(static_cast<unsigned char>(Sign.SourceText[0])));
                continue;
            }
            EXPECT_TRUE(Sections.insert(Sign.Section).second) << Sign.SourceText;
            // The source keeps the name in the language of the build; the text shows it through the catalogue.
            EXPECT_EQ(Sign.SourceText,
                      std::to_string(Sign.Section + 1) + " / " + Localize(GetCourseSectionName(Layout, Sign.Section)));
            // Both sides go through the catalogue, so the check holds whichever language is
            // active.
            EXPECT_EQ(Sign.Text.Get()->GetText(), Localize(Sign.SourceText));
        }
        if (Layout.Kind == EKorvathCourseKind::Exhibition)
        {
            // These are zero-based indices. Signs print the index plus one, so numbers 18 to 21
            // must not appear on the exhibition.
            for (const std::int32_t Section : {17, 18, 19, 20})
            {
                EXPECT_FALSE(Sections.contains(Section));
            }
        }
        if (Layout.Kind == EKorvathCourseKind::ObstacleCourse)
        {
            // Only sections that lie wholly at ground level are signed.
            for (std::size_t K = 0; K + 1 < Points.size(); ++K)
            {
                // One raised end is enough. A single segment that starts at 0 m and climbs past
                // 1.3 m bars its whole section from having a sign.
                if (Points[K].Z > 1.3 || Points[K + 1].Z > 1.3)
                {
                    EXPECT_FALSE(Sections.contains(Points[K].Section)) << K;
                }
            }
        }
        World->DestroyWorld(EEndPlayReason::Quit);
        World = nullptr;
        CollectGarbage();
    }
}

TEST(KorvathKerbDressing, PiecesPerStartedMetreAlternatingAtEveryWholeMetre)
{
    struct FCase
    {
        double EdgeLength;
        std::int32_t Pieces;
    };
    // Lengths round up to whole pieces: exactly 1 m needs one, 1.01 m already needs two and 7.3 m
    // needs eight.
    for (const FCase& Case : {FCase{0.4, 1}, FCase{1.0, 1}, FCase{1.01, 2}, FCase{7.3, 8}})
    {
        EXPECT_EQ(GetKerbPieceCount(Case.EdgeLength), Case.Pieces) << Case.EdgeLength;
    }
    // The two distances lie in neighbouring metres, so exactly one of them may be a marking piece.
    EXPECT_FALSE(IsMarkingKerbPiece(12.5));
    EXPECT_TRUE(IsMarkingKerbPiece(13.5));
}

// The squares are spread over two components that may also hold other markings, so they are
// recognised by their scale and added up across both.
TEST_F(KorvathEnvironmentDressing, TheSpeedCircuitStartGridIsThirtySixChequeredSquares)
{
    AKorvathEnvironment* Environment = SpawnOn(SpeedCircuitMap);
    std::int32_t Squares = 0;
    for (const char* Name : {"CompactMarkings", "SpeedDarkMarkings"})
    {
        for (const FTransform& Transform : TransformsOf(FindInstances(*Environment, Name)))
        {
            // 44 cm by 44 cm and 1.6 cm thick, as a scale of 1 is 100 cm.
            Squares += Transform.GetScale3D().Equals(FVector(0.44, 0.44, 0.016), 1e-9) ? 1 : 0;
        }
    }
    EXPECT_EQ(Squares, 36);
    // No more than 18 of the 36 squares can be dark, so the others have to be among the
    // CompactMarkings.
    EXPECT_EQ(CountOf(*Environment, "SpeedDarkMarkings"), 18);
}

// A square loop 40 m across at ground level whose north side is a deck 5 m up; each road is 8 m wide.
FKorvathCenterline MakeSquareLoop()
{
    constexpr std::int32_t NoFeature = 99;
    // The first point is repeated at the end to close the loop. Roads run between neighbouring
    // points, so without it the west side would be missing. The east and west sides climb between
    // 0 and 5 m.
    FKorvathCenterline Points{
        MakeCenterlinePoint(0, 0, 0, 8, NoFeature, 1),   MakeCenterlinePoint(40, 0, 0, 8, NoFeature, 1),
        MakeCenterlinePoint(40, 40, 5, 8, NoFeature, 1), MakeCenterlinePoint(0, 40, 5, 8, NoFeature, 1),
        MakeCenterlinePoint(0, 0, 0, 8, NoFeature, 1),
    };
    return Points;
}

// Both tests give the same answer at these points because the south road is the one that is near,
// on the ground and below the deck. The sloping sides are 20 m away in each case and do not
// matter.
TEST(KorvathRoadClearanceDressing, GroundAndLowerRoadTestsSeeOnlyTheRoadsBelow)
{
    const FKorvathCenterline Loop = MakeSquareLoop();
    struct FCase
    {
        double X, Y;
        bool bClearOfGround;
        bool bClearBelowDeck; // below a test height of 5 m, the deck's own height
    };
    const FCase Cases[] = {
        {20.0, 3.0, false, false}, // on the south road
        {20.0, 38.0, true, true},  // on the deck: it is elevated and not below the deck
        {20.0, 20.0, true, true},  // in the middle, 16 m from every road edge
        {20.0, 4.5, false, false}, // 0.5 m off the south edge, inside the 1 m margin
        {20.0, 5.5, true, true},   // 1.5 m off it
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.X << ", " << Case.Y);
        EXPECT_EQ(IsClearOfGroundRoads(Loop, Case.X, Case.Y, 1.0), Case.bClearOfGround);
        EXPECT_EQ(IsClearOfLowerRoads(GetExhibitionLayout(), Loop, Case.X, Case.Y, 1.0, 5.0), Case.bClearBelowDeck);
    }
    // 20 m to the nearest centreline, less 4 m for half the road's width and 1 m for the radius,
    // leaves 15 m.
    EXPECT_NEAR(GetLaneClearance(Loop, 20.0, 20.0, 1.0), 20.0 - 4.0 - 1.0, 1e-12);
    // Without any road the clearance is a huge number rather than 0, so an empty centreline never
    // looks like a blocked place.
    EXPECT_EQ(GetLaneClearance(FKorvathCenterline{}, 0.0, 0.0, 1.0), 1e30);
}

TEST_F(KorvathEnvironmentDressing, APierPostReachesFromTheGroundToTheCapAndTheCapTopIsTheTop)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap);
    // A component of its own, so the pier's two pieces are the only instances in it.
    auto* Steel = Environment->AddInstancedDressing("TestSteel", nullptr, "", true);
    // Arguments are in metres: the foot at -0.01 and the top at 5.0. The cap's ends are given at
    // 5.35, but its top must still come out at 5.00.
    Environment->AddPier(Steel, 1.0, 2.0, -0.01, 5.0, {1.0, -1.0, 5.35}, {1.0, 5.0, 5.35}, 90.0);
    const std::vector<FTransform> Pieces = TransformsOf(Steel);
    ASSERT_EQ(Pieces.size(), 2u);
    const FTransform& Post = Pieces[0];
    // Scale times 50 is half the height in centimetres, so centre minus half is the foot, -1 cm,
    // and centre plus half is the post's top, 476 cm. The remaining 24 cm up to 500 belong to the
    // cap.
    EXPECT_NEAR(Post.GetLocation().Z - Post.GetScale3D().Z * 50.0, -1.0, 1e-9);
    EXPECT_NEAR(Post.GetLocation().Z + Post.GetScale3D().Z * 50.0, 476.0, 1e-9);
    const FTransform& Cap = Pieces[1];
    EXPECT_NEAR(Cap.GetLocation().Z + Cap.GetScale3D().Z * 50.0, 500.0, 1e-9);
    // The cap spans its two ends, from Y -1 to Y 5, which is 6 m long with its middle at Y 2.
    EXPECT_NEAR(Cap.GetScale3D().X, 6.0, 1e-9);
    EXPECT_NEAR(Cap.GetLocation().Y, 200.0, 1e-9);
}

TEST_F(KorvathEnvironmentDressing, PiersMoveOffGroundRoadsOrStayOut)
{
    AKorvathEnvironment* Environment = SpawnOn(ExhibitionMap);
    const FKorvathCourseLayout& Layout = GetExhibitionLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    auto* Steel = FindInstances(*Environment, "SteelFixtures");
    // A station of elevated road whose middle lies over a ground road while the first sideways place is clear.
    std::int32_t Segment = -1;
    double Station = 0.0;
    // Walks the centreline in steps of 0.25 m. Setting Segment ends both loops, so the first
    // matching station is used.
    for (std::size_t K = 0; K + 1 < Points.size() && Segment < 0; ++K)
    {
        const double Length = std::hypot(Points[K + 1].X - Points[K].X, Points[K + 1].Y - Points[K].Y);
        // A segment that begins below 1.3 m is not treated as elevated here.
        if (Points[K].Z < 1.3)
        {
            continue;
        }
        for (double X = 0.0; X < Length && Segment < 0; X += 0.25)
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, static_cast<std::int32_t>(K), X);
            // The first sideways place lies 0.45 m inside the road's edge. On a road 8 m wide that
            // is 3.55 m from the middle.
            const FKorvathCourseVector First =
                GetOffsetTrackPoint(Layout, Points, static_cast<std::int32_t>(K), X, F.Width / 2 - 0.45);
            // The middle has to be blocked and the side place free, otherwise the station could
            // not tell a pier that moves from one that does not.
            if (!IsClearOfGroundRoads(Points, F.X, F.Y, 0.3) && IsClearOfGroundRoads(Points, First.X, First.Y, 0.3))
            {
                Segment = static_cast<std::int32_t>(K);
                Station = X;
            }
        }
    }
    ASSERT_GE(Segment, 0) << "no elevated road crosses a ground road";
    // Serves as the count to compare with and, once the pier is placed, as the index of its first
    // piece.
    const std::int32_t Before = Steel->GetInstanceCount();
    // With the last argument true the pier may not move sideways, so it is refused and must add no
    // instances. The next call, with false, lets it move.
    EXPECT_FALSE(Environment->PlaceExhibitionPier(Segment, Station, true, true));
    EXPECT_EQ(Steel->GetInstanceCount(), Before);
    ASSERT_TRUE(Environment->PlaceExhibitionPier(Segment, Station, true, false));
    // A post and a cap, added in that order, which is why instance Before is the post.
    ASSERT_EQ(Steel->GetInstanceCount(), Before + 2);
    FTransform Post;
    ASSERT_TRUE(Steel->GetInstanceTransform(Before, Post));
    const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, Segment, Station);
    const FKorvathCourseVector Expected = GetOffsetTrackPoint(Layout, Points, Segment, Station, F.Width / 2 - 0.45);
    EXPECT_NEAR(Post.GetLocation().X, Expected.X * 100.0, 1e-6);
    EXPECT_NEAR(Post.GetLocation().Y, Expected.Y * 100.0, 1e-6);
    EXPECT_NEAR(Post.GetLocation().Z - Post.GetScale3D().Z * 50.0, -1.0, 1e-6) << "it stands on the floor";
}

TEST_F(KorvathEnvironmentDressing, AnObstacleCoursePierNeedsRoadAtLeastOnePointFiveNineMetresUp)
{
    AKorvathEnvironment* Obstacle = SpawnOn(ObstacleCourseMap);
    auto* ObstacleSteel = FindInstances(*Obstacle, "SteelFixtures");
    const FKorvathCenterline& ObstaclePoints = GetCourseCenterline(GetObstacleCourseLayout());
    std::int32_t Low = 0;
    for (std::size_t K = 0; K + 1 < ObstaclePoints.size(); ++K)
    {
        // Each segment is sampled 0.5 m from its start, the same station that is passed to
        // PlaceObstaclePier, so the height tested is the height at the pier.
        const FKorvathCenterlineFrame Frame =
            GetCenterlineFrame(GetObstacleCourseLayout(), static_cast<std::int32_t>(K), 0.5);
        // Segments of the jump gap are left out, so a refused pier here is down to the height of
        // the road.
        if (Frame.Z < 1.59 && !IsJumpGapSegment(GetObstacleCourseLayout(), static_cast<std::int32_t>(K)))
        {
            const std::int32_t Count = ObstacleSteel->GetInstanceCount();
            Obstacle->PlaceObstaclePier(static_cast<std::int32_t>(K), 0.5);
            EXPECT_EQ(ObstacleSteel->GetInstanceCount(), Count) << "segment " << K;
            ++Low;
        }
    }
    // Makes sure that the loop has checked at least one segment, as it would otherwise pass
    // without testing anything.
    EXPECT_GT(Low, 0);
}

// Rock components by name with their vertices (cm).
std::map<std::string, std::vector<FVector>> RocksOf(const AKorvathEnvironment& Environment)
{
    // Sorted by name, so two builds can be compared whatever order their components are in. The
    // map keeps one entry per name, which relies on the names being distinct.
    std::map<std::string, std::vector<FVector>> Rocks;
    for (const UActorComponent* Component : Environment.Dressing)
    {
        const auto* Mesh = Cast<UProceduralMeshComponent>(Component);
        if (Mesh != nullptr && Mesh->GetName().starts_with("FacetedRock_"))
        {
            Rocks[Mesh->GetName()] = Mesh->GetProcMeshSection(0)->Positions;
        }
    }
    return Rocks;
}

TEST_F(KorvathEnvironmentDressing, ARockOfUnitRadiusAndHeightReachesFromBelowItsCentreToNearlyAMetreAbove)
{
    AKorvathEnvironment* Environment = SpawnOn(SpeedCircuitMap);
    // Centred on the origin, so heights and widths can be read from the vertices directly. The
    // last argument becomes the number in the component's name.
    Environment->BuildFacetedRock({0.0, 0.0, 0.0}, 1.0, 1.0, 77);
    const std::vector<FVector> Vertices = RocksOf(*Environment).at("FacetedRock_77");
    ASSERT_EQ(Vertices.size(), 60u);
    double Lowest = 1e9;
    double Highest = -1e9;
    double Widest = 0.0;
    for (const FVector& V : Vertices)
    {
        Lowest = std::min(Lowest, V.Z);
        Highest = std::max(Highest, V.Z);
        Widest = std::max(Widest, std::hypot(V.X, V.Y));
    }
    EXPECT_NEAR(Lowest, -19.55, 0.01);
    EXPECT_NEAR(Highest, 99.55, 0.01);
    EXPECT_NEAR(Widest, 100.0, 1e-9);
    // The free function answers in metres for the same rock: -0.1955 m is the -19.55 cm measured
    // on the mesh. Both have to change together if the shape changes.
    EXPECT_NEAR(GetRockLowestVertexHeight(1.0), -0.1955, 1e-4);
}

TEST_F(KorvathEnvironmentDressing, TheSceneryRocksAreTheSameOnEveryBuild)
{
    for (const char* Map : {ExhibitionMap, ObstacleCourseMap})
    {
        SCOPED_TRACE(Map);
        AKorvathEnvironment* Environment = SpawnOn(Map);
        const auto Rocks = RocksOf(*Environment);
        EXPECT_FALSE(Rocks.empty());
        Environment->RebuildTrack(true);
        // Compares the vertices as well as the names, so a rock that keeps its name but moves or
        // changes shape fails.
        EXPECT_EQ(RocksOf(*Environment), Rocks);
        World->DestroyWorld(EEndPlayReason::Quit);
        World = nullptr;
        CollectGarbage();
    }
}

TEST_F(KorvathEnvironmentDressing, ObstacleSceneryRocksKeepTheirLimitsAndClearOfTheLanes)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleCourseMap);
    const FKorvathCenterline& Points = GetCourseCenterline(GetObstacleCourseLayout());
    const auto Rocks = RocksOf(*Environment);
    ASSERT_FALSE(Rocks.empty());
    EXPECT_LE(Rocks.size(), 32u);
    std::int32_t North = 0;
    double Smallest = 1e30;
    for (const auto& [Name, Vertices] : Rocks)
    {
        SCOPED_TRACE(Name);
        // The rock's centre and size are recovered from its mesh: the centre is the mean of the
        // vertices and the radius is the largest horizontal distance from it.
        FVector Centre = FVector::ZeroVector;
        for (const FVector& V : Vertices)
        {
            Centre += V / static_cast<double>(Vertices.size());
        }
        double Radius = 0.0;
        for (const FVector& V : Vertices)
        {
            Radius = std::max(Radius, std::hypot(V.X - Centre.X, V.Y - Centre.Y) / 100.0);
        }
        const double X = Centre.X / 100.0;
        const double Y = Centre.Y / 100.0;
        // Splits the rocks at Y = 5 m. Each half has its own limit of 16, which together gives the
        // 32 allowed above.
        North += Y >= 5.0 ? 1 : 0;
        // The box runs from -30 to 25 in X and from 45 to 55 in Y, and the rock counts with its
        // radius. One of radius 1 at X = -31.5 reaches -30.5 and stays outside.
        EXPECT_FALSE(X + Radius > -30.0 && X - Radius < 25.0 && std::abs(Y - 50.0) < Radius + 5.0) << "keep-out box";
        // Half the road's width and the rock's radius are already taken off, so 1.0 means a metre
        // of free ground between rock and road edge.
        const double Clearance = GetLaneClearance(Points, X, Y, Radius);
        EXPECT_GE(Clearance, 1.0 - 1e-6);
        Smallest = std::min(Smallest, Clearance);
    }
    EXPECT_LE(North, 16);
    EXPECT_LE(static_cast<std::int32_t>(Rocks.size()) - North, 16);
    // The environment records the smallest clearance while it builds. It must match the one
    // measured here from the finished meshes.
    EXPECT_NEAR(Environment->ObstacleMinimumSceneryLaneClearance, Smallest, 1e-6);
    EXPECT_TRUE(Environment->PracticeRocks.empty());
}

TEST_F(KorvathEnvironmentDressing, TheNarrowPassageHasFourBarriersThreeMetresApartInside)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleCourseMap);
    const std::vector<FTransform> Barriers = TransformsOf(FindInstances(*Environment, "ExhibitionBarriers"));
    ASSERT_EQ(Barriers.size(), 4u);
    // Barriers are added in facing pairs, so 0 belongs with 1 and 2 with 3.
    for (std::size_t I = 0; I < 4; I += 2)
    {
        const double Apart = FVector::Dist2D(Barriers[I].GetLocation(), Barriers[I + 1].GetLocation()) / 100.0;
        // The distance is between centres. Taking off 0.45 m, half a barrier's thickness on both
        // sides, leaves the passage: 3.45 - 0.45 = 3.0.
        EXPECT_NEAR(Apart - 0.45, 3.0, 1e-9);
    }
}

TEST_F(KorvathEnvironmentDressing, NothingStandsOnOrNearTheJumpGap)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleCourseMap);
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Running length along the road at each centreline point, in metres. Segment K covers
    // Stations[K] to Stations[K + 1].
    std::vector<double> Stations{0.0};
    for (std::size_t K = 0; K + 1 < Points.size(); ++K)
    {
        Stations.push_back(Stations.back() + std::hypot(Points[K + 1].X - Points[K].X, Points[K + 1].Y - Points[K].Y));
    }
    // Starts as a reversed interval, so a course without a gap segment fails the ASSERT_LT below
    // instead of passing unchecked.
    double GapStart = 1e30;
    double GapEnd = -1e30;
    for (std::size_t K = 0; K + 1 < Points.size(); ++K)
    {
        if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(K)))
        {
            GapStart = std::min(GapStart, Stations[K]);
            GapEnd = std::max(GapEnd, Stations[K + 1]);
        }
    }
    ASSERT_LT(GapStart, GapEnd);
    struct FCase
    {
        const char* Component;
        FVector Scale;    // the pieces of that kind; 0 matches any
        double Clearance; // m the piece's centre keeps from the gap along the road, less the projection's slack
    };
    // SteelFixtures appears twice because it holds different kinds of piece, told apart by
    // cross-section: 16 by 22 cm in Y and Z for one row, 40 by 40 cm in X and Y for the other. The
    // free dimension is left at 0.
    const FCase Cases[] = {
        {"NightLampMeshes", FVector::ZeroVector, 0.3},
        {"CompactMarkings", FVector(0.0, 0.08, 0.01), 0.4},
        {"SteelFixtures", FVector(0.0, 0.16, 0.22), 0.3},
        {"SteelFixtures", FVector(0.4, 0.4, 0.0), 0.9},
    };
    for (const FCase& Case : Cases)
    {
        std::int32_t Checked = 0;
        for (const FTransform& Piece : TransformsOf(FindInstances(*Environment, Case.Component)))
        {
            const FVector Scale = Piece.GetScale3D();
            if ((Case.Scale.X != 0.0 && std::abs(Scale.X - Case.Scale.X) > 1e-9) ||
                (Case.Scale.Y != 0.0 && std::abs(Scale.Y - Case.Scale.Y) > 1e-9) ||
                (Case.Scale.Z != 0.0 && std::abs(Scale.Z - Case.Scale.Z) > 1e-9))
            {
                continue;
            }
            const FVector At = Piece.GetLocation() / 100.0;
            const FKorvathCenterlineFrame F = ProjectOntoCenterline(Layout, At.X, At.Y, At.Z + 0.96);
            // A negative index would mean that no segment was found, and it must not reach the
            // cast that follows.
            ASSERT_GE(F.SegmentIndex, 0);
            const std::size_t K = static_cast<std::size_t>(F.SegmentIndex);
            // Goes from the segment's start station towards its end by the fraction. Between
            // stations 10 and 14, a fraction of 0.25 gives 11.
            const double Station = Stations[K] + F.SegmentFraction * (Stations[K + 1] - Stations[K]);
            EXPECT_FALSE(Station > GapStart - Case.Clearance && Station < GapEnd + Case.Clearance)
                << Case.Component << " at station " << Station << " by the gap " << GapStart << ".." << GapEnd;
            ++Checked;
        }
        // Without this, a changed piece size would let the filter skip everything and the case
        // would pass empty.
        EXPECT_GT(Checked, 0) << Case.Component;
    }
}

TEST_F(KorvathEnvironmentDressing, NoRockFieldStudStandsWhereTheEdgeLiesOnAStone)
{
    AKorvathEnvironment* Environment = SpawnOn(ObstacleCourseMap);
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    std::int32_t InField = 0;
    for (const FTransform& Lamp : TransformsOf(FindInstances(*Environment, "NightLampMeshes")))
    {
        const FVector At = Lamp.GetLocation() / 100.0;
        const FKorvathCenterlineFrame F = ProjectOntoCenterline(Layout, At.X, At.Y, At.Z + 0.96);
        ASSERT_GE(F.SegmentIndex, 0);
        const FKorvathCenterlinePoint& P = Points[static_cast<std::size_t>(F.SegmentIndex)];
        const FKorvathCenterlinePoint& Next = Points[static_cast<std::size_t>(F.SegmentIndex) + 1];
        // Distance from the start of the section: the station of the segment's first point plus
        // the part of the segment already covered.
        const double InSection = P.SectionStation + F.SegmentFraction * std::hypot(Next.X - P.X, Next.Y - P.Y);
        if (P.Section != 12 || !IsInRockField(InSection, P.SectionLength))
        {
            continue;
        }
        // Sign of the offset along the tangent turned by 90 degrees. For a tangent of (1, 0), a
        // stud at Y +3 from the centreline gives side 1 and one at -3 gives side -1.
        const double Side = (At.X - F.X) * -F.Tangent.Y + (At.Y - F.Y) * F.Tangent.X > 0.0 ? 1.0 : -1.0;
        // The stone is looked up at half the road's width, exactly on the edge, and not at the
        // lamp's own offset.
        EXPECT_FALSE(GetRockFieldStone(InSection, Side * F.Width * 0.5, P.SectionLength).bValid)
            << "a stud on a stone at " << InSection << " m, side " << Side;
        ++InField;
    }
    // Stones fill the field to its edges, so most stations there have no stud on either side.
    const FKorvathCenterlinePoint* Field = nullptr;
    for (const FKorvathCenterlinePoint& P : Points)
    {
        // Keeps the first point of section 12. Its SectionLength is what the field's limits are
        // computed from.
        Field = Field == nullptr && P.Section == 12 ? &P : Field;
    }
    ASSERT_NE(Field, nullptr);
    const double FieldLength = GetRockFieldEnd(Field->SectionLength) - Field->SectionLength / 2;
    // The bound is the number of studs with none left out, at 3 m spacing on two sides. A 30 m
    // field would have 11 stations and 22 studs, and the count has to be below that.
    EXPECT_LT(InField, 2 * static_cast<std::int32_t>(FieldLength / 3.0 + 1.0));
}
} // namespace
