#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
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
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        CollectGarbage();
        FCommandLine::Set("");
    }

    AKorvathEnvironment* SpawnOn(const char* MapPath, const char* TrackIdentifier = "exhibition")
    {
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        Parameters.bDeferConstruction = true;
        auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
        Environment->TrackIdentifier = TrackIdentifier;
        Environment->FinishSpawning(FTransform::Identity);
        return Environment;
    }

    UWorld* World = nullptr;
};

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
    bool bNavigationRelevant;
};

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
        EXPECT_EQ(CountOf(*Environment, "FloodTowerFixtures"), 2 * Case.Lamps);
        const UHierarchicalInstancedStaticMeshComponent* Lenses = FindInstances(*Environment, "NightLampTowerLenses");
        ASSERT_EQ(Lenses->GetInstanceCount(), Case.Lamps);
        ASSERT_EQ(Environment->RouteLights.size(), Lamps.size());
        const std::vector<std::string> AllNames = NamesOf(*Environment);
        for (std::size_t I = 0; I < Lamps.size(); ++I)
        {
            const std::string Index = std::to_string(I);
            EXPECT_EQ(Lenses->GetCustomDataValue(static_cast<std::int32_t>(I), 0), Lamps[I].bEnabled ? 1.0f : 0.0f);
            const USpotLightComponent* Light = Environment->RouteLights[I];
            EXPECT_EQ(Light->GetName(), "ArenaFloodlight_" + Index);
            EXPECT_FALSE(Light->IsVisible());
            EXPECT_NEAR(Light->GetAttenuationRadius(), Lamps[I].Range * 100.0, 1e-2);
            EXPECT_EQ(std::count(AllNames.begin(), AllNames.end(), "ArenaTower_" + Index), 1);
        }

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
    EXPECT_NE(FindInstances(*Environment, "SlalomCones"), nullptr);
    EXPECT_EQ(FindInstances(*Environment, "SpeedSafetyKerbs"), nullptr);
    EXPECT_EQ(Environment->SectorSigns.size(), 19u);
}

TEST_F(KorvathEnvironmentDressing, StudsStandOnBothEdgesAtTheirLayoutsSpacing)
{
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

    FStud PlaceStud(AKorvathEnvironment& Environment, double HeightAboveRoad)
    {
        const FKorvathRecoveryPoint& Start = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
        const double Road = SampleCourseSurface(Environment.EnsureTrackModel(), Start.X, Start.Y, 2.0).Height * 100.0;
        const std::string Index = std::to_string(Placed++);
        auto* Plates = Environment.AddInstancedDressing("TestPlates" + Index, nullptr, "", false);
        auto* Lamps = Environment.AddInstancedDressing("TestLamps" + Index, nullptr, "", false);
        Environment.AddRoadStud(Plates, Lamps, FVector(Start.X * 100.0, Start.Y * 100.0, Road + HeightAboveRoad),
                                FQuat::Identity);
        FTransform Plate;
        FTransform Lamp;
        EXPECT_TRUE(Plates->GetInstanceTransform(0, Plate));
        EXPECT_TRUE(Lamps->GetInstanceTransform(0, Lamp));
        return {Plate.GetScale3D().Z * 100.0, Lamp.GetTranslation().Z - (Road + HeightAboveRoad)};
    }

    int Placed = 0;
};

TEST_F(KorvathRoadStudDressing, OnlyTheRoadUnderThePlateLiftsIt)
{
    AKorvathEnvironment* Environment = SpawnOn(SpeedCircuitMap);
    // 80 cm above the road the traces reach nothing: the stud stays where it was put.
    const FStud High = PlaceStud(*Environment, 80.0);
    EXPECT_NEAR(High.PlateDepth, 6.0, 1e-6);
    EXPECT_NEAR(High.LampZ, 2.5, 1e-6);
    // Put 3 cm into the road, it is lifted 4.5 cm to stand 1.5 cm above it, on a plate 10.5 cm deep.
    const FStud Sunk = PlaceStud(*Environment, -3.0);
    EXPECT_NEAR(Sunk.PlateDepth, 10.5, 1e-3);
    EXPECT_NEAR(Sunk.LampZ, 4.5 + 2.5, 1e-3);

    // A low rock over the spot: its top, 30 cm above the road, is what the traces meet first.
    const FKorvathRecoveryPoint& Start = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    const double Road = SampleCourseSurface(Environment->EnsureTrackModel(), Start.X, Start.Y, 2.0).Height;
    Environment->BuildFacetedRock({Start.X, Start.Y, Road}, 1.0, 0.3, 99);
    const FStud UnderRock = PlaceStud(*Environment, -3.0);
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
        std::set<std::int32_t> Sections;
        for (const FKorvathSectorSign& Sign : Environment->SectorSigns)
        {
            ASSERT_NE(Sign.Text.Get(), nullptr);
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
            EXPECT_EQ(Sign.Text.Get()->GetText(), Localize(Sign.SourceText));
        }
        if (Layout.Kind == EKorvathCourseKind::Exhibition)
        {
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
    for (const FCase& Case : {FCase{0.4, 1}, FCase{1.0, 1}, FCase{1.01, 2}, FCase{7.3, 8}})
    {
        EXPECT_EQ(GetKerbPieceCount(Case.EdgeLength), Case.Pieces) << Case.EdgeLength;
    }
    EXPECT_FALSE(IsMarkingKerbPiece(12.5));
    EXPECT_TRUE(IsMarkingKerbPiece(13.5));
}

TEST_F(KorvathEnvironmentDressing, TheSpeedCircuitStartGridIsThirtySixChequeredSquares)
{
    AKorvathEnvironment* Environment = SpawnOn(SpeedCircuitMap);
    std::int32_t Squares = 0;
    for (const char* Name : {"CompactMarkings", "SpeedDarkMarkings"})
    {
        for (const FTransform& Transform : TransformsOf(FindInstances(*Environment, Name)))
        {
            Squares += Transform.GetScale3D().Equals(FVector(0.44, 0.44, 0.016), 1e-9) ? 1 : 0;
        }
    }
    EXPECT_EQ(Squares, 36);
    EXPECT_EQ(CountOf(*Environment, "SpeedDarkMarkings"), 18);
}
} // namespace
