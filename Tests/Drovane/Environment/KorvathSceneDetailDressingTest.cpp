#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathBoulderFit.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Scene/StaticMesh.h"
#include "SceneDetailFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace SceneDetailFixture;

namespace
{
std::string Details(const char* Name)
{
    return std::string("/Game/Environment/Details/") + Name + "." + Name;
}

std::string MeshPath(const UStaticMeshComponent* Component)
{
    return Component->GetStaticMesh() != nullptr ? Component->GetStaticMesh()->GetAssetPath() : std::string("none");
}

template <typename T> bool Holds(const std::vector<TWeakObjectPtr<T>>& List, const T* Component)
{
    for (const TWeakObjectPtr<T>& Entry : List)
    {
        if (Entry.Get() == Component)
        {
            return true;
        }
    }
    return false;
}

enum class EList
{
    Detail,
    Full,
    Basic,
};

struct FGroupCase
{
    const char* Name;
    std::int32_t Instances;
    std::string Mesh;
    const char* Material;
    EList List;
};

// The yaw of a rotation in [0, 360).
double YawOf(const FTransform& Transform)
{
    const double Yaw = std::fmod(Transform.Rotator().Yaw, 360.0);
    return Yaw < 0.0 ? Yaw + 360.0 : Yaw;
}
} // namespace

// Every piece of the fixture lands in the group its kind, class, narrowing and platform flag name, drawn with the
// detail mesh and scene material of its kind; the basic copies keep the source's look where the detail has none.
TEST(KorvathSceneDetailDressing, PiecesLandInTheGroupsOfTheirKeys)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    ASSERT_TRUE(Environment.bSceneDetailAvailable);

    const std::string Cube = "/Game/Environment/Meshes/SM_CourseCube.SM_CourseCube";
    const FGroupCase Cases[] = {
        {"SceneDetail_Fasteners", 12, Details("SM_DetailBolt"), "M_SceneFastener", EList::Full},
        {"SceneDetail_SupportPlates", 1, Details("SM_DetailBeveledBox"), "M_SceneSteel", EList::Full},
        {"SceneDetail_SteelFixtures_1004", 1, Details("SM_DetailBeamY"), "M_SceneSignFace", EList::Detail},
        {"SceneDetail_SteelFixtures_2005", 1, Details("SM_DetailPost"), "M_SceneSignPost", EList::Detail},
        {"SceneDetail_SteelFixtures_10003", 1, Details("SM_DetailBeamX"), "M_SceneSteel", EList::Detail},
        {"SceneDetail_Basic_SteelFixtures_1004", 1, Cube, "M_SceneSignFace", EList::Basic},
        {"SceneDetail_Basic_SteelFixtures_2005", 1, Cube, "M_SceneSignPost", EList::Basic},
        {"SceneDetail_Basic_SteelFixtures_10003", 1, Cube, "M_SceneSteel", EList::Basic},
        {"SceneDetail_WarningStripes_1", 1, Details("SM_DetailBeaconBase"), "M_SceneSafety", EList::Detail},
        {"SceneDetail_WarningStripes_7", 1, Details("SM_DetailBarrierBase"), "M_SceneBarrierBase", EList::Detail},
        {"SceneDetail_Basic_WarningStripes_1", 1, Cube, "M_XSafety", EList::Basic},
        {"SceneDetail_Basic_WarningStripes_7", 1, Details("SM_DetailBarrierBase"), "M_SceneBarrierBase", EList::Basic},
        {"SceneDetail_BridgeGuardrails_3", 1, Details("SM_DetailBeamX"), "M_SceneSafety", EList::Detail},
        {"SceneDetail_FloodTowerFixtures_100", 1, Details("SM_DetailBeveledBox"), "M_SceneConcrete", EList::Detail},
        {"SceneDetail_FloodTowerFixtures_0", 1, Details("SM_DetailBeveledBox"), "M_XCharcoal", EList::Detail},
        {"SceneDetail_ExhibitionBarriers_2", 2, Details("SM_DetailBarrier"), "M_SceneBarrier", EList::Detail},
        {"SceneDetail_Basic_ExhibitionBarriers_2", 2, Details("SM_DetailBarrier"), "M_SceneBarrier", EList::Basic},
        {"SceneDetail_PhotogrammetryRock0", 2, "/Game/Environment/Details/Photogrammetry/Meshes/SM_NordicBoulder_01",
         "M_XDarkRock", EList::Detail},
    };
    for (const FGroupCase& Case : Cases)
    {
        const UHierarchicalInstancedStaticMeshComponent* Group = FindGroup(Environment, Case.Name);
        ASSERT_NE(Group, nullptr) << Case.Name;
        EXPECT_EQ(Group->GetInstanceCount(), Case.Instances) << Case.Name;
        EXPECT_TRUE(KorvathText::StartsWithIgnoreCase(MeshPath(Group), Case.Mesh))
            << Case.Name << ": " << MeshPath(Group);
        EXPECT_EQ(MaterialPath(Group), std::string("/Game/Materials/") + Case.Material + "." + Case.Material)
            << Case.Name;
        EXPECT_EQ(Holds(Environment.SceneDetailGroups, Group), Case.List == EList::Detail) << Case.Name;
        EXPECT_EQ(Holds(Environment.SceneDetailFullGroups, Group), Case.List == EList::Full) << Case.Name;
        EXPECT_EQ(Holds(Environment.SceneDetailBasicGroups, Group), Case.List == EList::Basic) << Case.Name;
        const bool bFull = Case.List == EList::Full;
        EXPECT_EQ(Group->GetCullStartDistance(), bFull ? 9000.0 : 35000.0) << Case.Name;
        EXPECT_EQ(Group->GetCullEndDistance(), bFull ? 18000.0 : 50000.0) << Case.Name;
        EXPECT_FALSE(Group->IsCollisionEnabled()) << Case.Name;
        EXPECT_FALSE(Group->HasPhysicsState()) << Case.Name;
        EXPECT_FALSE(Group->CanEverAffectNavigation()) << Case.Name;
        EXPECT_EQ(Group->GetAttachParent(), Environment.Root) << Case.Name;
    }
    EXPECT_EQ(FindGroup(Environment, "SceneDetail_Basic_FloodTowerFixtures_100"), nullptr);
    EXPECT_EQ(FindGroup(Environment, "SceneDetail_Basic_BridgeGuardrails_3"), nullptr);
    EXPECT_EQ(FindGroup(Environment, "SceneDetail_CompactMarkings_0"), nullptr);

    // The fixture's groups above plus the two other boulder groups, each counted once and listed in the dressing.
    EXPECT_EQ(Environment.RenderGroupCount, 20);
    EXPECT_EQ(CountSceneDetailComponents(Environment), 20);
    // 10 source pieces and 4 rocks; the basic copies are not counted.
    EXPECT_EQ(Environment.ReplacementInstanceCount, 14);
    EXPECT_EQ(Environment.FastenerCount, 12);
    EXPECT_EQ(Environment.BeaconFastenerCount, 4);
    EXPECT_EQ(Environment.BeveledBeaconCount, 1);
    EXPECT_EQ(Environment.RockInstanceCount, 4);
    // Five sources and four rocks; the markings are not replaced.
    EXPECT_EQ(Environment.ReplacedComponents.size(), 9u);

    // The stringer is drawn at three quarters of its 16 cm; the bolts carry their piece's scale class.
    FTransform Stringer;
    ASSERT_TRUE(FindGroup(Environment, "SceneDetail_SteelFixtures_10003")->GetInstanceTransform(0, Stringer));
    EXPECT_NEAR(Stringer.GetScale3D().Y, 0.12, 1e-12);
    const UHierarchicalInstancedStaticMeshComponent* Bolts = FindGroup(Environment, "SceneDetail_Fasteners");
    int PlatformBolts = 0;
    for (std::int32_t Index = 0; Index < Bolts->GetInstanceCount(); ++Index)
    {
        FTransform Bolt;
        ASSERT_TRUE(Bolts->GetInstanceTransform(Index, Bolt));
        PlatformBolts += std::abs(Bolt.GetScale3D().X - 0.6) < 1e-12 ? 1 : 0;
    }
    EXPECT_EQ(PlatformBolts, 4);
}

// On the obstacle course the rocks take the boulders in turn, each turned a further 137.507764 degrees; elsewhere
// a boulder is not turned and fills its rock's box exactly.
TEST(KorvathSceneDetailDressing, BouldersTakeTurnsAndFitTheirRocks)
{
    struct FTrackCase
    {
        const char* MapPath;
        bool bTurned;
    };
    for (const FTrackCase& Track :
         {FTrackCase{"/Game/Maps/ObstacleCourse", true}, FTrackCase{"/Game/Maps/VehicleExhibition", false}})
    {
        FEnvironmentWorld Scene(Track.MapPath);
        AKorvathEnvironment& Environment = *Scene.Environment;
        const FStandardDressing Dressing = AddStandardDressing(Environment);
        Environment.BuildSceneDetailDressing();
        ASSERT_EQ(Environment.RockInstanceCount, 4) << Track.MapPath;

        const double Yaws[] = {23.0, 160.507764, 298.015528, 75.523292};
        for (int Rock = 0; Rock < 4; ++Rock)
        {
            const std::string Name = "SceneDetail_PhotogrammetryRock" + std::to_string(Rock % 3);
            const UHierarchicalInstancedStaticMeshComponent* Group = FindGroup(Environment, Name);
            ASSERT_NE(Group, nullptr) << Name;
            FTransform Boulder;
            ASSERT_TRUE(Group->GetInstanceTransform(Rock / 3, Boulder)) << Track.MapPath << " rock " << Rock;
            const FBox RockBox = Dressing.Rocks[Rock]->GetProcMeshSection(0)->SectionLocalBox;
            const FBox Placed = Group->GetStaticMesh()->GetBoundingBox().TransformBy(Boulder);
            EXPECT_TRUE(Placed.GetCenter().Equals(RockBox.GetCenter(), 1e-9)) << Track.MapPath << " rock " << Rock;
            EXPECT_NEAR(Placed.GetSize().Z, RockBox.GetSize().Z, 1e-9) << Track.MapPath << " rock " << Rock;
            // Inside the rock's footprint, touching it on one side.
            const FVector Spare = RockBox.GetSize() - Placed.GetSize();
            EXPECT_GE(std::min(Spare.X, Spare.Y), -1e-9) << Track.MapPath << " rock " << Rock;
            EXPECT_NEAR(std::min(Spare.X, Spare.Y), 0.0, 1e-9) << Track.MapPath << " rock " << Rock;
            if (Track.bTurned)
            {
                EXPECT_NEAR(YawOf(Boulder), Yaws[Rock], 1e-9) << "rock " << Rock;
                EXPECT_NEAR(Boulder.GetScale3D().X, Boulder.GetScale3D().Y, 1e-15) << "rock " << Rock;
            }
            else
            {
                EXPECT_TRUE(Boulder.GetRotation().IsIdentity()) << "rock " << Rock;
                EXPECT_TRUE(Placed.Equals(RockBox, 1e-9)) << "rock " << Rock << ": " << Placed.ToString();
            }
        }
    }
}

namespace
{
// What each level shows of the fixture's dressing.
void ExpectLevelShows(const AKorvathEnvironment& Environment, const FStandardDressing& Dressing, int Level,
                      bool bDetail)
{
    const bool bFull = bDetail && Level == 2;
    for (const auto& Group : Environment.SceneDetailGroups)
    {
        EXPECT_EQ(Group->IsVisible(), bDetail) << "level " << Level << ": " << Group->GetName();
    }
    for (const auto& Group : Environment.SceneDetailFullGroups)
    {
        EXPECT_EQ(Group->IsVisible(), bFull) << "level " << Level << ": " << Group->GetName();
    }
    for (const auto& Group : Environment.SceneDetailBasicGroups)
    {
        EXPECT_EQ(Group->IsVisible(), !bDetail) << "level " << Level << ": " << Group->GetName();
    }
    const bool bAvailable = Environment.bSceneDetailAvailable;
    // The pieces with basic copies hide for good once replaced; the others show whenever the detail is off.
    EXPECT_EQ(Dressing.Steel->IsVisible(), !bAvailable) << "level " << Level;
    EXPECT_EQ(Dressing.Stripes->IsVisible(), !bAvailable) << "level " << Level;
    EXPECT_EQ(Dressing.Barriers->IsVisible(), !bAvailable) << "level " << Level;
    EXPECT_EQ(Dressing.TowerFixtures->IsVisible(), !bDetail) << "level " << Level;
    EXPECT_EQ(Dressing.Guardrails->IsVisible(), !bDetail) << "level " << Level;
    for (const UProceduralMeshComponent* Rock : Dressing.Rocks)
    {
        EXPECT_EQ(Rock->IsVisible(), !bDetail) << "level " << Level << ": " << Rock->GetName();
    }
    EXPECT_TRUE(Dressing.Markings->IsVisible()) << "level " << Level;
    EXPECT_TRUE(Dressing.Apron->IsVisible()) << "level " << Level;
    EXPECT_EQ(MaterialPath(Dressing.Tower),
              bDetail ? "/Game/Materials/M_SceneConcrete.M_SceneConcrete" : "/Game/Materials/M_XTower.M_XTower")
        << "level " << Level;
    EXPECT_EQ(MaterialPath(Dressing.Apron),
              bDetail ? "/Game/Materials/M_SceneApron.M_SceneApron" : "/Game/Materials/M_XFloor.M_XFloor")
        << "level " << Level;
    // The collision stays with the dressing's own pieces, hidden or not.
    EXPECT_TRUE(Dressing.Steel->IsCollisionEnabled());
    EXPECT_TRUE(Dressing.Rocks[0]->IsCollisionEnabled());
}
} // namespace

// Level 2, then 1, then 0 and back: the bolts and plates go first, then the detail groups; at 0 the basic groups,
// the flood-tower and guardrail sources and the faceted rocks show again, and the tower and apron take their
// plain materials.
TEST(KorvathSceneDetailDressing, LevelsShowTheirParts)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    const FStandardDressing Dressing = AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    EXPECT_EQ(Environment.SceneDetailLevel, 2);
    ExpectLevelShows(Environment, Dressing, 2, true);

    const struct
    {
        std::int32_t Asked;
        std::int32_t Applied;
    } Steps[] = {{1, 1}, {0, 0}, {2, 2}, {-4, 0}, {9, 2}};
    for (const auto& Step : Steps)
    {
        Environment.SetSceneDetailLevel(Step.Asked);
        EXPECT_EQ(Environment.SceneDetailLevel, Step.Applied) << "asked " << Step.Asked;
        ExpectLevelShows(Environment, Dressing, Step.Applied, Step.Applied > 0);
    }
}

// A rebuild clears the previous groups first, so it leaves what one build leaves; a colliding component that
// happens to carry a group's name is not the detail's to remove, and the pieces meant for that group are skipped.
TEST(KorvathSceneDetailDressing, RebuildReplacesThePreviousGroups)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    const int Components = CountSceneDetailComponents(Environment);
    const std::size_t DressingSize = Environment.Dressing.size();
    const std::int32_t Replacements = Environment.ReplacementInstanceCount;

    Environment.BuildSceneDetailDressing();
    EXPECT_EQ(CountSceneDetailComponents(Environment), Components);
    EXPECT_EQ(Environment.RenderGroupCount, Components);
    EXPECT_EQ(Environment.Dressing.size(), DressingSize);
    EXPECT_EQ(Environment.ReplacementInstanceCount, Replacements);
    EXPECT_EQ(Environment.FastenerCount, 12);

    UHierarchicalInstancedStaticMeshComponent* Fasteners = FindGroup(Environment, "SceneDetail_Fasteners");
    std::erase(Environment.Dressing, Fasteners);
    Fasteners->DestroyComponent();
    auto* Taken = AddCubes(Environment, "SceneDetail_Fasteners", "/Game/Materials/M_XSteel.M_XSteel", true, {});
    Environment.BuildSceneDetailDressing();
    EXPECT_TRUE(IsValid(Taken));
    EXPECT_EQ(FindGroup(Environment, "SceneDetail_Fasteners"), Taken);
    EXPECT_EQ(Environment.FastenerCount, 0);
    EXPECT_EQ(Environment.BeaconFastenerCount, 0);
    EXPECT_EQ(Environment.BeveledBeaconCount, 1);
    EXPECT_EQ(CountSceneDetailComponents(Environment), Components);
    EXPECT_EQ(Environment.RenderGroupCount, Components - 1);
}

// With a boulder that has no render data the detail is unavailable: nothing is built, every level shows what level
// 0 shows, and pieces that an earlier build had hidden come back.
TEST(KorvathSceneDetailDressing, BrokenBoulderBuildsNothing)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    const FStandardDressing Dressing = AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    ASSERT_TRUE(Environment.bSceneDetailAvailable);

    const char* BoulderPath =
        "/Game/Environment/Details/Photogrammetry/Meshes/SM_SandstoneBoulder_03.SM_SandstoneBoulder_03";
    UStaticMesh* const Boulder = UStaticMesh::Find(BoulderPath);
    UStaticMesh::Register(BoulderPath, NewObject<UStaticMesh>(nullptr, "EmptyBoulder"));
    Environment.BuildSceneDetailDressing();
    UStaticMesh::Register(BoulderPath, Boulder);

    EXPECT_FALSE(Environment.bSceneDetailAvailable);
    EXPECT_EQ(Environment.RenderGroupCount, 0);
    EXPECT_EQ(CountSceneDetailComponents(Environment), 0);
    EXPECT_TRUE(Environment.ReplacedComponents.empty());
    EXPECT_EQ(Environment.ReplacementInstanceCount + Environment.FastenerCount + Environment.RockInstanceCount, 0);
    for (const std::int32_t Level : {2, 0, 1})
    {
        Environment.SetSceneDetailLevel(Level);
        ExpectLevelShows(Environment, Dressing, Level, false);
    }
}

// BeginPlay dresses only a track that has no detail yet, and the tick follows the graphics level within a frame.
TEST(KorvathSceneDetailDressing, BeginPlayKeepsBuiltGroupsAndTickFollowsTheSetting)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    const FStandardDressing Dressing = AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    const UHierarchicalInstancedStaticMeshComponent* Beacons = FindGroup(Environment, "SceneDetail_WarningStripes_1");
    ASSERT_NE(Beacons, nullptr);

    Scene.World->BeginPlay();
    EXPECT_TRUE(IsValid(Beacons));
    EXPECT_EQ(FindGroup(Environment, "SceneDetail_WarningStripes_1"), Beacons);

    FKorvathGraphicsSettings::SetSceneDetail(0);
    Scene.World->Tick(1.0f / 60.0f);
    EXPECT_EQ(Environment.SceneDetailLevel, 0);
    ExpectLevelShows(Environment, Dressing, 0, false);
    FKorvathGraphicsSettings::SetSceneDetail(1);
    Scene.World->Tick(1.0f / 60.0f);
    EXPECT_EQ(Environment.SceneDetailLevel, 1);
    ExpectLevelShows(Environment, Dressing, 1, true);
}
