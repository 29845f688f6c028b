/*
 * Builds the scene detail for a map, reads the JSON block that describes it, and compares the
 * block with the state of the environment itself. One test covers a finished build and then a
 * group that collides; the other makes the build unavailable and expects an empty report. The
 * readers record a failure for an absent or mistyped field and still return a value, so the
 * remaining checks run. A block has to be built again after a change to the environment.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "SceneDetailFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SceneDetailFixture;

namespace
{
// An absent field leaves the value list empty, so the caller gets no objects along with the
// recorded failure. An element that is not an object fails too but keeps its slot, so indices
// still match the JSON array.
std::vector<FJsonObject> ReadObjects(const FJsonObject& Object, const char* Key)
{
    std::vector<FJsonValue> Values;
    const std::optional<FJsonValue> Value = Object.GetField(Key);
    EXPECT_TRUE(Value && Value->TryGetArray(Values)) << Key;
    std::vector<FJsonObject> Objects(Values.size());
    for (std::size_t Index = 0; Index < Values.size(); ++Index)
    {
        EXPECT_TRUE(Values[Index].TryGetObject(Objects[Index])) << Key << " " << Index;
    }
    return Objects;
}

double ReadNumber(const FJsonObject& Object, const char* Key)
{
    // Starts below zero so that a read that leaves it alone cannot pass for a genuine count of 0.
    double Value = -1000.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

// Returns false for an absent field, which a caller expecting false would accept; the check in
// here is what reports the absence.
bool ReadBool(const FJsonObject& Object, const char* Key)
{
    bool Value = false;
    const std::optional<FJsonValue> Field = Object.GetField(Key);
    EXPECT_TRUE(Field && Field->TryGetBool(Value)) << Key;
    return Value;
}

std::string ReadString(const FJsonObject& Object, const char* Key)
{
    std::string Value;
    const std::optional<FJsonValue> Field = Object.GetField(Key);
    EXPECT_TRUE(Field && Field->TryGetString(Value)) << Key;
    return Value;
}
} // namespace

TEST(KorvathSceneDetailDiagnostics, BlockDescribesTheBuiltDetail)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    AddStandardDressing(Environment);
    // The build replaces pieces of the dressing that is already there, so the dressing has to be
    // added first.
    Environment.BuildSceneDetailDressing();
    ASSERT_TRUE(Environment.bSceneDetailAvailable);
    Environment.SetSceneDetailLevel(1);

    const FJsonObject Block = Environment.BuildSceneDetailDiagnostics();
    // The comparison covers names and order, so adding, removing, renaming or moving a key in the
    // block means changing this list as well.
    const std::vector<std::string> Keys = {"level",
                                           "available",
                                           "naniteStaticDetails",
                                           "renderGroups",
                                           "replacementInstances",
                                           "rockInstances",
                                           "fasteners",
                                           "beaconFasteners",
                                           "beveledBeacons",
                                           "photogrammetryRocks",
                                           "rockSource",
                                           "assignedMaterials",
                                           "insetBridgeStringers",
                                           "visualStringerInsetCm",
                                           "surfaceRevision",
                                           "roadBarrierRevision",
                                           "columnSurfaceRevision",
                                           "columnMaterial",
                                           "rusticConcreteColumns",
                                           "taperedRoadBarriers",
                                           "stripedRoadBarrierFeet",
                                           "roadBarrierProfileVisible",
                                           "visualDetailCollisionFailures",
                                           "physicalGeometryPreserved"};
    EXPECT_EQ(Block.GetKeys(), Keys);
    EXPECT_EQ(ReadNumber(Block, "level"), 1.0);
    EXPECT_TRUE(ReadBool(Block, "naniteStaticDetails"));
    EXPECT_TRUE(ReadBool(Block, "photogrammetryRocks"));
    EXPECT_EQ(ReadNumber(Block, "renderGroups"), Environment.RenderGroupCount);
    EXPECT_FALSE(ReadString(Block, "rockSource").empty());
    EXPECT_EQ(ReadString(Block, "columnMaterial"), "/Game/Materials/M_SceneConcrete.M_SceneConcrete");
    EXPECT_EQ(ReadNumber(Block, "rusticConcreteColumns"), 1.0);

    const std::vector<FJsonObject> Groups = ReadObjects(Block, "assignedMaterials");
    // The block lists the groups in SceneDetailGroups alone; the full-level and basic groups have
    // lists of their own. The sizes must agree before the loop uses one index for both.
    ASSERT_EQ(Groups.size(), Environment.SceneDetailGroups.size());
    double Stringers = 0.0;
    double Tapered = 0.0;
    double Striped = 0.0;
    for (std::size_t Index = 0; Index < Groups.size(); ++Index)
    {
        const UHierarchicalInstancedStaticMeshComponent* Group = Environment.SceneDetailGroups[Index].Get();
        const std::string Name = ReadString(Groups[Index], "group");
        EXPECT_EQ(Name, Group->GetName());
        EXPECT_EQ(ReadString(Groups[Index], "material"), MaterialPath(Group)) << Name;
        const double Instances = ReadNumber(Groups[Index], "instances");
        EXPECT_EQ(Instances, Group->GetInstanceCount()) << Name;
        // A prefix match, since more digits can follow: SceneDetail_SteelFixtures_10003 counts as
        // a stringer group and SceneDetail_SteelFixtures_1004 does not. The barrier groups below
        // are matched by their whole names.
        Stringers += KorvathText::StartsWithIgnoreCase(Name, "SceneDetail_SteelFixtures_1000") ? Instances : 0.0;
        Tapered += Name == "SceneDetail_ExhibitionBarriers_2" ? Instances : 0.0;
        Striped += Name == "SceneDetail_WarningStripes_7" ? Instances : 0.0;
    }
    // The totals in the block must equal the sums rebuilt from its own group list.
    EXPECT_EQ(ReadNumber(Block, "insetBridgeStringers"), Stringers);
    EXPECT_EQ(ReadNumber(Block, "taperedRoadBarriers"), Tapered);
    EXPECT_EQ(ReadNumber(Block, "stripedRoadBarrierFeet"), Striped);
    // Needs at least one tapered barrier and as many striped feet. The standard dressing gives two
    // barriers and one striped foot here, so the expected value is false.
    EXPECT_EQ(ReadBool(Block, "roadBarrierProfileVisible"), Tapered > 0.0 && Tapered == Striped);
    EXPECT_EQ(ReadNumber(Block, "visualDetailCollisionFailures"), 0.0);
    EXPECT_TRUE(ReadBool(Block, "physicalGeometryPreserved"));

    // A detail group that collides would change what the vehicle drives on.
    ASSERT_FALSE(Environment.SceneDetailFullGroups.empty());
    // Level 1 hides the full-level groups, yet a collision profile on one of them must still be
    // counted: being hidden does not stop a component from colliding.
    Environment.SceneDetailFullGroups[0].Get()->SetCollisionProfileName("BlockAll");
    const FJsonObject Colliding = Environment.BuildSceneDetailDiagnostics();
    EXPECT_EQ(ReadNumber(Colliding, "visualDetailCollisionFailures"), 1.0);
    EXPECT_FALSE(ReadBool(Colliding, "physicalGeometryPreserved"));
}

TEST(KorvathSceneDetailDiagnostics, UnavailableDetailReportsNothingBuilt)
{
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    AddStandardDressing(Environment);
    const char* BoulderPath = "/Game/Environment/Details/Photogrammetry/Meshes/SM_NordicBoulder_01.SM_NordicBoulder_01";
    // The mesh registry is shared beyond this test, so the real boulder is kept aside while an
    // empty mesh takes its path. One boulder without render data is enough to make the whole
    // detail unavailable.
    UStaticMesh* const Boulder = UStaticMesh::Find(BoulderPath);
    UStaticMesh::Register(BoulderPath, NewObject<UStaticMesh>(nullptr, "EmptyBoulder"));
    Environment.BuildSceneDetailDressing();
    // Put back before the fatal check below, which would leave the test early and let later tests
    // find the empty mesh.
    UStaticMesh::Register(BoulderPath, Boulder);
    ASSERT_FALSE(Environment.bSceneDetailAvailable);

    const FJsonObject Block = Environment.BuildSceneDetailDiagnostics();
    EXPECT_FALSE(ReadBool(Block, "available"));
    EXPECT_FALSE(ReadBool(Block, "naniteStaticDetails"));
    EXPECT_FALSE(ReadBool(Block, "photogrammetryRocks"));
    EXPECT_EQ(ReadNumber(Block, "renderGroups"), 0.0);
    // The key must still be present with an empty array; leaving it out would fail inside
    // ReadObjects.
    EXPECT_TRUE(ReadObjects(Block, "assignedMaterials").empty());
    EXPECT_FALSE(ReadBool(Block, "roadBarrierProfileVisible"));
    // With no detail groups there is nothing that could collide, so the physical geometry still
    // counts as preserved.
    EXPECT_TRUE(ReadBool(Block, "physicalGeometryPreserved"));
}
