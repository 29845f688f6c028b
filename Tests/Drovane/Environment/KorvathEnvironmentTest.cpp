/*
 * Checks AKorvathEnvironment and the free functions around it by building game worlds on named
 * maps and comparing the resulting road, signs, floor, clock and precache state with known values.
 * Fixture tests go through SpawnOn, which sets the track id before construction builds the track,
 * and TearDown destroys whatever world is left. Tests without the fixture either run tables
 * through free functions or create and destroy their own worlds. Course data is in metres and
 * world positions in centimetres, hence the factor 100 in expected locations. Component counts,
 * section counts and material lists are written out by hand, so a change to a course has to be
 * matched here.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// A world on one map with one environment spawned at the origin (its construction builds the track).
class KorvathEnvironmentWorld : public ::testing::Test
{
protected:
    // Destroys the world before collecting garbage, so that its objects are no longer held by a
    // live world. The null check covers tests that destroy their world per case and reset the
    // pointer. Clearing the command line keeps switches from reaching the next test in the
    // process.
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

    // Construction is deferred because it builds the track: TrackIdentifier has to be set between
    // SpawnActor and FinishSpawning, or the road would be built for the default id. The World
    // member is overwritten without a check, so a test that calls this in a loop must destroy the
    // previous world first. BeginPlay runs only on request, since it can rebuild the road and sets
    // the start hour.
    AKorvathEnvironment* SpawnOn(const char* MapPath, const char* TrackIdentifier = "exhibition",
                                 bool bBeginPlay = false)
    {
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        Parameters.bDeferConstruction = true;
        auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
        Environment->TrackIdentifier = TrackIdentifier;
        Environment->FinishSpawning(FTransform::Identity);
        if (bBeginPlay)
        {
            World->BeginPlay();
        }
        return Environment;
    }

    // Road comes first and the terrain parts follow in their own order, so an index into the
    // result is also the number in a part's name: entry 3 is "CompactTrack_3", while entry 0 is
    // the Road component with its own name.
    static std::vector<UProceduralMeshComponent*> RoadComponents(const AKorvathEnvironment& Environment)
    {
        std::vector<UProceduralMeshComponent*> Components{Environment.Road};
        Components.insert(Components.end(), Environment.TerrainParts.begin(), Environment.TerrainParts.end());
        return Components;
    }

    // Owned by the running test: non-null means TearDown still has to destroy it. A test that
    // destroys the world itself must set this back to null, or TearDown would destroy it a second
    // time.
    UWorld* World = nullptr;
};

std::string SectionMaterialPath(const UProceduralMeshComponent* Component, std::int32_t Section)
{
    const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, Section);
    return Material != nullptr ? Material->GetPathName() : std::string("<none>");
}

// Builds the full object path, in which the asset name follows the package path after a dot:
// "M_XStage_1" gives "/Game/Materials/M_XStage_1.M_XStage_1".
std::string Material(const char* Name)
{
    return std::string("/Game/Materials/") + Name + "." + Name;
}
} // namespace

// The map name wins over the property: on BasicTestTrack the property "hill" is ignored. Matching
// ignores letter case and accepts a suffix, as "obstaclecourse_v2" shows. Other maps, and an empty
// map path, fall back to the property, which is returned with its letter case unchanged, and an
// empty property gives "exhibition". Ids that are neither exhibition nor obstacle course share the
// speed circuit's display name.
TEST(KorvathEnvironment, TrackIdComesFromTheMapNameThenTheProperty)
{
    const char* const Speed = "Circuito de pruebas de velocidad";
    struct FCase
    {
        const char* MapPath;
        const char* Property;
        const char* Expected;
        const char* DisplayName; // source text
        bool bExhibition;
        bool bObstacle;
    };
    const FCase Cases[] = {
        {"/Game/Maps/ObstacleCourse", "exhibition", "obstacle-course", "Pista de obstáculos y RCS", false, true},
        {"/Game/Maps/obstaclecourse_v2", "", "obstacle-course", "Pista de obstáculos y RCS", false, true},
        {"/Game/Maps/BasicTestTrack", "hill", "basic-test", Speed, false, false},
        {"/Game/Maps/VehicleExhibition", "hill", "exhibition", "Circuito de exhibición", true, false},
        {"/Game/Maps/Custom", "hill", "hill", Speed, false, false},
        {"/Game/Maps/Custom", "Exhibition", "Exhibition", "Circuito de exhibición", true, false},
        {"/Game/Maps/Custom", "", "exhibition", "Circuito de exhibición", true, false},
        {"", "basic-test", "basic-test", Speed, false, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.MapPath) + " / " + Case.Property);
        UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, Case.MapPath);
        FActorSpawnParameters Parameters;
        // FinishSpawning is never called in this test: the id, the display name and the two track
        // queries have to work from the map name and the property alone, before any track is
        // built.
        Parameters.bDeferConstruction = true;
        auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
        Environment->TrackIdentifier = Case.Property;
        EXPECT_EQ(Environment->GetTrackId(), Case.Expected);
        // The expected name passes through Localize as well, so the comparison does not depend on
        // the active language.
        EXPECT_EQ(Environment->GetTrackDisplayName(), Localize(Case.DisplayName));
        EXPECT_EQ(Environment->IsExhibitionTrack(), Case.bExhibition);
        EXPECT_EQ(Environment->IsObstacleCourseTrack(), Case.bObstacle);
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
}

// A line of P points has P - 1 segments, and three of them share a component, rounded up, with at
// least one component even for no points. For example, 5 points give 4 segments and 2 components,
// and 302 points give 301 segments and 101 components.
TEST(KorvathEnvironment, RoadComponentsCoverThreeSegmentsEach)
{
    struct FCase
    {
        std::int64_t Points;
        std::int32_t Components;
    };
    const FCase Cases[] = {{0, 1}, {2, 1}, {4, 1}, {5, 2}, {7, 2}, {8, 3}, {302, 101}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetRoadComponentCount(Case.Points), Case.Components) << Case.Points << " points";
    }
}

// The rows pin the precedence of the rules. Kind 12 is glass on top and side alike, other sides
// are black, and the exception is kind 3 in section 12 of the obstacle course, whose wall keeps
// its surface material. On tops, the obstacle course remaps several kinds that keep their own
// number on the exhibition track: kind 1 gives surface 3 there and surface 1 here.
TEST(KorvathEnvironment, TriangleMaterialFollowsKindSectionSideAndTrack)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        std::int32_t Section;
        // Only the kind 9 rows of the obstacle course depend on the station. In section 13 the
        // material changes from stage 1 to stage 2 at station 6.0 of a length of 10, with 6.0
        // itself on the late side; in section 7 both 5.9 and 6.0 stay at stage 1.
        double Station;
        double Length;
        bool bSide;
        bool bObstacle;
        const char* Expected;
    };
    const FCase Cases[] = {
        {"glass top", 12, 3, 0.0, 10.0, false, false, "M_XTrackGlass"},
        {"glass side", 12, 3, 0.0, 10.0, true, true, "M_XTrackGlass"},
        {"plain side", 11, 0, 0.0, 10.0, true, false, "M_XTrackSideBlack"},
        {"plain top", 11, 0, 0.0, 10.0, false, false, "M_XSurface_11"},
        {"stage kind in its section", 10, 5, 0.0, 10.0, false, false, "M_XStage_5"},
        {"stage kind side", 10, 5, 0.0, 10.0, true, false, "M_XTrackSideBlack"},
        {"exhibition kind 9", 9, 4, 8.0, 10.0, false, false, "M_XSurface_9"},
        {"obstacle dirt", 1, 2, 0.0, 10.0, false, true, "M_XSurface_3"},
        {"obstacle slippery", 2, 2, 0.0, 10.0, false, true, "M_XSurface_7"},
        {"exhibition dirt", 1, 2, 0.0, 10.0, false, false, "M_XSurface_1"},
        {"obstacle sand", 4, 2, 0.0, 10.0, false, true, "M_N2DrySand"},
        {"obstacle rutted earth", 10, 12, 0.0, 10.0, false, true, "M_N2RuttedEarth"},
        {"obstacle rock-field wall drawn as ground", 3, 12, 0.0, 10.0, true, true, "M_XSurface_3"},
        {"obstacle kind 3 wall elsewhere", 3, 11, 0.0, 10.0, true, true, "M_XTrackSideBlack"},
        {"obstacle stage kind", 10, 5, 0.0, 10.0, false, true, "M_XStage_15"},
        {"obstacle stage two by section", 10, 13, 0.0, 10.0, false, true, "M_XStage_2"},
        {"obstacle kind 9 early", 9, 7, 5.9, 10.0, false, true, "M_XStage_1"},
        {"obstacle kind 9 late outside the red approach", 9, 7, 6.0, 10.0, false, true, "M_XStage_1"},
        {"obstacle kind 9 early in the red approach", 9, 13, 5.9, 10.0, false, true, "M_XStage_1"},
        {"obstacle kind 9 late in the red approach", 9, 13, 6.0, 10.0, false, true, "M_XStage_2"},
    };
    for (const FCase& Case : Cases)
    {
        // Just the three fields below are filled in; the rest of the point keeps its defaults, so
        // the choice of material must not come to depend on position or width without new rows
        // here.
        FKorvathCenterlinePoint Point;
        Point.Section = Case.Section;
        Point.SectionStation = Case.Station;
        Point.SectionLength = Case.Length;
        EXPECT_EQ(GetRoadTriangleMaterialPath(Case.Kind, Point, Case.bSide, Case.bObstacle), Material(Case.Expected))
            << Case.Name;
    }
}

// Builds each map in turn and compares the road's components, sections, triangles and materials
// with the course model it was made from. A change to a course's length, surfaces or split into
// components shows up in the hand-written numbers of the table.
TEST_F(KorvathEnvironmentWorld, EachMapBuildsItsRoadComponentsAndSectionMaterials)
{
    struct FCase
    {
        const char* MapPath;
        const char* TrackId;
        // Follows from the number of centreline points at three segments per component: 211
        // components mean between 632 and 634 points.
        std::size_t Components;
        // A component has one section per material it uses, mostly one for the top and one for the
        // sides. The basic test track has exactly 2 × 121 = 242; the exhibition's 441 exceeds 2 ×
        // 211 because some components hold more than two materials.
        std::size_t Sections;               // over all components
        std::vector<const char*> Materials; // every material of the road
    };
    const FCase Cases[] = {
        {"/Game/Maps/VehicleExhibition",
         "exhibition",
         211,
         441,
         {"M_XStage_1", "M_XStage_12", "M_XStage_15", "M_XStage_2", "M_XStage_4", "M_XStage_6", "M_XSurface_0",
          "M_XSurface_3", "M_XSurface_7", "M_XSurface_8", "M_XSurface_9", "M_XTrackSideBlack"}},
        {"/Game/Maps/BasicTestTrack", "basic-test", 121, 242, {"M_XSurface_1", "M_XSurface_11", "M_XTrackSideBlack"}},
        {"/Game/Maps/ObstacleCourse",
         "obstacle-course",
         196,
         390,
         {"M_N2DrySand", "M_N2RuttedEarth", "M_XStage_1", "M_XStage_15", "M_XStage_2", "M_XSurface_0", "M_XSurface_3",
          "M_XSurface_7", "M_XSurface_8", "M_XTrackGlass", "M_XTrackSideBlack"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.TrackId);
        AKorvathEnvironment* Environment = SpawnOn(Case.MapPath);
        const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
        // An assertion rather than an expectation, because the layout is dereferenced from the
        // next line on.
        ASSERT_NE(Model.Layout, nullptr);
        EXPECT_STREQ(Model.Layout->Id, Case.TrackId);
        EXPECT_EQ(Environment->GeneratedTrackId, Case.TrackId);

        const std::size_t Points = GetCourseCenterline(*Model.Layout).size();
        const std::vector<UProceduralMeshComponent*> Components = RoadComponents(*Environment);
        // Compares the built parts with the count derived from the centreline, independently of
        // the table. It must stop the test on failure, as the loop and the name check index into
        // the list.
        ASSERT_EQ(Components.size(), static_cast<std::size_t>(GetRoadComponentCount(Points)));
        EXPECT_EQ(Components.size(), Case.Components);
        EXPECT_EQ(Components[0]->GetName(), "FirstExhibitionModule");

        std::set<std::string> Materials;
        std::size_t Triangles = 0;
        std::size_t Sections = 0;
        for (std::size_t I = 0; I < Components.size(); ++I)
        {
            const UProceduralMeshComponent* Component = Components[I];
            if (I > 0)
            {
                EXPECT_EQ(Component->GetName(), "CompactTrack_" + std::to_string(I));
            }
            EXPECT_EQ(Component->GetAttachParent(), Environment->Root);
            EXPECT_GE(Component->GetNumSections(), 1);
            Sections += static_cast<std::size_t>(Component->GetNumSections());
            std::vector<std::string> Seen;
            for (std::int32_t S = 0; S < Component->GetNumSections(); ++S)
            {
                const FProcMeshSection* Section = Component->GetProcMeshSection(S);
                ASSERT_NE(Section, nullptr);
                EXPECT_TRUE(Section->bEnableCollision);
                // Triangles is a flat index list with three entries per triangle, so 36 entries
                // count as 12.
                Triangles += Section->Triangles.size() / 3;
                const std::string Path = SectionMaterialPath(Component, S);
                // Seen is reset for each component: a material may recur along the road but not
                // within one component, where a repeat would mean that triangles of one material
                // were split over two sections.
                EXPECT_EQ(std::count(Seen.begin(), Seen.end(), Path), 0) << "one section per material: " << Path;
                Seen.push_back(Path);
                Materials.insert(Path);
            }
        }
        // Adds up the triangles of all sections against the model's tops and sides, so a triangle
        // that is dropped or put into two sections changes the sum.
        EXPECT_EQ(Triangles, Model.TopTriangles.size() + Model.SideTriangles.size());
        EXPECT_EQ(Sections, Case.Sections);
        std::vector<std::string> Expected;
        for (const char* Name : Case.Materials)
        {
            Expected.push_back(Material(Name));
        }
        // The set iterates in sorted order, so the expected paths are sorted too; the order within
        // a table row then does not matter.
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(std::vector<std::string>(Materials.begin(), Materials.end()), Expected);
        EXPECT_EQ(Materials.count("<none>"), 0u) << "every section's material is in the content";
        // A freshly built road already counts as stale by this check.
        // BeginPlayRebuildsAStaleRoadAndKeepsACurrentOne relies on it and has to swap the road's
        // materials to get one that is kept.
        EXPECT_TRUE(IsStaleRoadSection(Environment->Road));
        World->DestroyWorld(EEndPlayReason::Quit);
        // SpawnOn overwrites the pointer for the next case, and after the last one TearDown must
        // find null instead of a destroyed world.
        World = nullptr;
        CollectGarbage();
    }
}

// The id is reported as it was given, while the model falls back to the exhibition layout. The
// same id also names a settings folder, so characters that would move the path elsewhere must not
// survive in it.
TEST_F(KorvathEnvironmentWorld, UnknownTrackIdBuildsTheExhibitionRoad)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/Custom", "../hill");
    EXPECT_EQ(Environment->GetTrackId(), "../hill");
    const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
    EXPECT_EQ(Model.Layout, &GetExhibitionLayout());
    // Compares addresses, not contents. The requested id "../hill" differs from the served
    // layout's own id, so deciding whether the model is current by comparing those two would
    // rebuild it on every call.
    EXPECT_EQ(&Environment->EnsureTrackModel(), &Model) << "a served model is kept, not rebuilt on every use";
    EXPECT_GT(Environment->Road->GetNumSections(), 0);
    const FKorvathRecoveryPoint& First = GetCourseRecoveryPoints(GetExhibitionLayout())[0];
    // Recovery points have to come from the fallback layout as well, or a vehicle would be put
    // back beside the road that was actually built.
    EXPECT_NEAR(Environment->RecoveryTransform(0).GetLocation().X, First.X * 100.0, 1e-9);
    const std::string Path = Environment->GetEnvironmentSettingsPath();
    EXPECT_EQ(Path.find(".."), std::string::npos) << Path;
    // Both dots and the slash are replaced one for one, so "../hill" becomes "___hill" and stays a
    // single folder under Tracks.
    EXPECT_NE(Path.find("/Tracks/___hill/Environment.json"), std::string::npos) << Path;
}

TEST_F(KorvathEnvironmentWorld, RebuildAlwaysMakesAFreshModelWhileEnsureKeepsOne)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack");
    const FKorvathCourseSurface* Before = &Environment->EnsureTrackModel();
    EXPECT_EQ(&Environment->EnsureTrackModel(), Before);
    // Taken before the rebuild, as the number that has to come out again both in the environment's
    // own list and among the components on the actor.
    const std::int32_t Components = static_cast<std::int32_t>(RoadComponents(*Environment).size());
    Environment->RebuildTrack(false);
    EXPECT_EQ(static_cast<std::int32_t>(RoadComponents(*Environment).size()), Components);
    std::vector<UProceduralMeshComponent*> Meshes;
    // Asks the actor for its procedural meshes instead of reading TerrainParts: parts of the old
    // road that were dropped from the list but left on the actor would be counted here.
    Environment->GetComponents(Meshes);
    // The towers and rocks of the dressing, which a rebuild without dressing keeps, are no road parts.
    std::erase_if(Meshes,
                  [&](const UProceduralMeshComponent* Mesh) {
                      return std::find(Environment->Dressing.begin(), Environment->Dressing.end(), Mesh) !=
                             Environment->Dressing.end();
                  });
    EXPECT_EQ(static_cast<std::int32_t>(Meshes.size()), Components) << "the old parts are destroyed";
    // The track came from the map name, and building or rebuilding it must not write that id back
    // into the property, which still holds SpawnOn's default.
    EXPECT_TRUE(Environment->TrackIdentifier == "exhibition");
}

TEST_F(KorvathEnvironmentWorld, RecoveryTransformsRaiseThePointAndClampTheIndex)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack");
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetBasicTestLayout());
    // The table below uses index 1 as a point of its own, so the course needs at least two.
    ASSERT_GE(Points.size(), 2u);
    const std::int32_t Last = static_cast<std::int32_t>(Points.size()) - 1;
    struct FCase
    {
        std::int32_t Index;
        std::int32_t Point;
    };
    // Indices outside the list are clamped to its ends, not wrapped or refused: -5 gives the first
    // point and 1000 the last.
    const FCase Cases[] = {{-5, 0}, {0, 0}, {1, 1}, {Last, Last}, {1000, Last}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Index);
        const FKorvathRecoveryPoint& Point = Points[static_cast<std::size_t>(Case.Point)];
        const FTransform Transform = Environment->RecoveryTransform(Case.Index);
        EXPECT_NEAR(Transform.GetLocation().X, Point.X * 100.0, 1e-9);
        EXPECT_NEAR(Transform.GetLocation().Y, Point.Y * 100.0, 1e-9);
        // The transform sits 96 cm above the recovery point. A point at Z = 2 m therefore gives
        // 200 + 96 = 296 cm.
        EXPECT_NEAR(Transform.GetLocation().Z, Point.Z * 100.0 + 96.0, 1e-9);
        EXPECT_NEAR(Transform.Rotator().Yaw, Point.YawDegrees, 1e-9);
        EXPECT_NEAR(Transform.Rotator().Pitch, 0.0, 1e-9);
        EXPECT_NEAR(Transform.Rotator().Roll, 0.0, 1e-9);
        EXPECT_EQ(Transform.GetScale3D(), FVector(1.0, 1.0, 1.0));
    }
}

// Walks sideways from the centreline and expects the section's name up to half a metre past the
// road edge, and the apron's name beyond that.
TEST_F(KorvathEnvironmentWorld, SectorNameHoldsHalfAMetreBeyondTheRoadEdge)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack");
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const std::int32_t Segment = static_cast<std::int32_t>(Points.size()) / 3;
    // The middle of a segment a third of the way round keeps the probe clear of the segment's
    // ends, where the neighbouring segment could be the nearer one.
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, Segment, 0.5);
    // Left of the road: the tangent turned a quarter to the left in plan.
    const double LeftX = -Frame.Tangent.Y;
    const double LeftY = Frame.Tangent.X;
    const std::string Section = Localize(GetSegmentSectionName(Layout, Segment));
    const std::string Apron = Localize("Explanada libre / regreso al circuito");
    struct FCase
    {
        double Beyond; // m beyond the road edge; negative lies on the road
        // A reference to one of the two strings above, which must outlive the table.
        const std::string& Expected;
    };
    // The first row cancels the half width, so its offset is 0 and it lies on the centreline. The
    // rows at 0.4 and 0.6 bracket the half-metre limit.
    const FCase Cases[] = {{-Frame.Width * 0.5, Section}, {0.4, Section}, {0.6, Apron}, {2.0, Apron}};
    for (const FCase& Case : Cases)
    {
        const double Offset = Frame.Width * 0.5 + Case.Beyond;
        const FVector Location((Frame.X + LeftX * Offset) * 100.0, (Frame.Y + LeftY * Offset) * 100.0, Frame.Z * 100.0);
        EXPECT_EQ(Environment->GetSectorNameAt(Location), Case.Expected) << Case.Beyond << " m beyond the edge";
    }
}

// Covers both uses of the sign records: gathering them from the text components when the list is
// empty, and relabelling from the stored source text afterwards.
TEST_F(KorvathEnvironmentWorld, NumberedSignsTakeTheSectionNameOthersTheirOwnText)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/ObstacleCourse");
    // As in a loaded map, the records start empty and are gathered from every text: the dressing's signs first.
    const std::size_t D = Environment->SectorSigns.size();
    Environment->SectorSigns.clear();
    // Only the first source is a valid section number: 7 becomes index 6. The others fail by being
    // past the last section, by being zero, by having no number, and by lacking the spaces around
    // the slash.
    const char* Sources[] = {"7 / VIEJO", "17 / FUERA", "0 / CERO", "SALIDA / PRUEBAS DE VELOCIDAD", "12/SIN ESPACIO"};
    std::vector<UTextRenderComponent*> Texts;
    for (const char* Source : Sources)
    {
        auto* Text = NewObject<UTextRenderComponent>(Environment, std::string("Sign") + std::to_string(Texts.size()));
        Text->SetupAttachment(Environment->Root);
        Text->RegisterComponent();
        Text->SetText(Source);
        Texts.push_back(Text);
    }
    Environment->NumberSectorSigns();
    ASSERT_EQ(Environment->SectorSigns.size(), D + 5);
    EXPECT_EQ(Environment->SectorSigns[D + 0].Section, 6);
    EXPECT_EQ(Texts[0]->GetText(), "7 / " + Localize(GetCourseSectionName(GetObstacleCourseLayout(), 6)));
    EXPECT_EQ(Environment->SectorSigns[D + 1].Section, -1) << "17 is past the course's 16 sections";
    EXPECT_EQ(Texts[1]->GetText(), Localize("17 / FUERA"));
    EXPECT_EQ(Environment->SectorSigns[D + 2].Section, -1);
    EXPECT_EQ(Texts[3]->GetText(), Localize("SALIDA / PRUEBAS DE VELOCIDAD"));
    EXPECT_EQ(Environment->SectorSigns[D + 4].Section, -1);

    // A later call relabels from the gathered source texts; a destroyed sign drops out of the report.
    Texts[0]->SetText("junk");
    Texts[4]->DestroyComponent();
    Environment->NumberSectorSigns();
    // The record of the destroyed sign stays in the list, so the indices of the others hold; only
    // the JSON report leaves it out, hence D + 4 entries there.
    EXPECT_EQ(Environment->SectorSigns.size(), D + 5);
    EXPECT_EQ(Texts[0]->GetText(), "7 / " + Localize(GetCourseSectionName(GetObstacleCourseLayout(), 6)));
    std::vector<FJsonValue> Reported;
    ASSERT_TRUE(Environment->BuildSignTextsJson().TryGetArrayField("texts", Reported));
    ASSERT_EQ(Reported.size(), D + 4);
    std::string First;
    ASSERT_TRUE(Reported[D].TryGetString(First));
    EXPECT_EQ(First, Texts[0]->GetText());
}

// With 23 sections the numbers 1 to 23 map to indices 0 to 22, and everything else gives -1.
// Leading zeros are accepted, so "007 / E" gives 6, but the digits must start the text and be
// followed by exactly " / ". A number too large for an integer has to be refused and not wrap into
// the valid range.
TEST(KorvathEnvironment, SignNumberNeedsDigitsThenSlashWithinTheSections)
{
    struct FCase
    {
        const char* Text;
        std::int32_t Expected;
    };
    const FCase Cases[] = {
        {"1 / A", 0}, {"23 / B", 22}, {"24 / C", -1}, {"0 / D", -1},  {"007 / E", 6},
        {"7/ F", -1}, {"7 /G", -1},   {"7", -1},      {" 7 / H", -1}, {"99999999999999999999 / I", -1}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(ParseSectorSignSection(Case.Text, 23), Case.Expected) << Case.Text;
    }
}

// Moves the floor and then the actor between calls to see which bodies are still reported. Both
// outputs are reused throughout, so each call has to replace the earlier results, including
// setting them to empty or zero.
TEST_F(KorvathEnvironmentWorld, GroundBodiesAreTheRoadAtTheOriginAndTheFloorInItsPose)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/ObstacleCourse");
    const std::vector<UProceduralMeshComponent*> Components = RoadComponents(*Environment);
    std::vector<std::uint64_t> Roads;
    std::uint64_t Floor = 0;
    Environment->GatherGroundBodies(Roads, Floor);
    ASSERT_EQ(Roads.size(), Components.size());
    for (std::size_t I = 0; I < Components.size(); ++I)
    {
        ASSERT_NE(Components[I]->GetPhysicsBody(), nullptr);
        // Ids are compared position by position: the road bodies must come in component order, not
        // merely as the same set.
        EXPECT_EQ(Roads[I], Components[I]->GetPhysicsBody()->GetUniqueId());
    }
    ASSERT_NE(Environment->Floor->GetPhysicsBody(), nullptr) << "the floor has its collision slab";
    EXPECT_EQ(Floor, Environment->Floor->GetPhysicsBody()->GetUniqueId());

    // The floor that followed a far vehicle horizontally is still the floor; one lifted is not.
    Environment->Floor->SetWorldLocation(FVector(250000.0, -120000.0, -10.0));
    Environment->GatherGroundBodies(Roads, Floor);
    EXPECT_EQ(Floor, Environment->Floor->GetPhysicsBody()->GetUniqueId());
    Environment->Floor->SetWorldLocation(FVector(0.0, 0.0, 40.0));
    Environment->GatherGroundBodies(Roads, Floor);
    // Zero stands for no floor. The road is judged separately and is still reported in full.
    EXPECT_EQ(Floor, 0u);
    EXPECT_EQ(Roads.size(), Components.size());

    // Road vertices are world positions only at the origin: a moved actor hands over no road.
    Environment->SetActorLocation(FVector(100.0, 0.0, 0.0));
    Environment->GatherGroundBodies(Roads, Floor);
    EXPECT_TRUE(Roads.empty());
    Environment->SetActorLocation(FVector::ZeroVector);
    Environment->SetActorRotation(FRotator(0.0, 90.0, 0.0));
    Environment->GatherGroundBodies(Roads, Floor);
    EXPECT_TRUE(Roads.empty());
    // A yaw of 360 degrees has a half angle of 180, so its quaternion has W = -1 instead of 1.
    // Both describe the same rotation, and a plain comparison with the identity quaternion would
    // wrongly drop the road here.
    Environment->SetActorRotation(FRotator(0.0, 360.0, 0.0));
    Environment->GatherGroundBodies(Roads, Floor);
    EXPECT_EQ(Roads.size(), Components.size()) << "a full turn is the identity (negated quaternion)";
}

TEST_F(KorvathEnvironmentWorld, MaterialPrecacheCountsTheRoadMaterialsOnce)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack");
    // Collects material pointers in a set, since the same few materials recur in nearly every
    // component and the precache should count each of them once.
    std::set<const UMaterialInterface*> Distinct;
    for (const UProceduralMeshComponent* Component : RoadComponents(*Environment))
    {
        for (std::int32_t S = 0; S < FMaterialSlots::GetNumMaterials(Component); ++S)
        {
            Distinct.insert(FMaterialSlots::GetMaterial(Component, S));
        }
    }
    Environment->RunMaterialPrecache();
    EXPECT_EQ(Environment->PrecacheRuns, 1);
    EXPECT_EQ(Environment->PrecacheMaterials, static_cast<std::int32_t>(Distinct.size()));
    EXPECT_TRUE(Environment->bPrecacheReady);
    const double Milliseconds = Environment->PrecacheMilliseconds;
    // A rebuild makes new components, yet the second run must do nothing: the run count stays at 1
    // and the measured time is exactly the old value, which a repeated measurement would hardly
    // reproduce.
    Environment->RebuildTrack(false);
    Environment->RunMaterialPrecache();
    EXPECT_EQ(Environment->PrecacheRuns, 1);
    EXPECT_EQ(Environment->PrecacheMilliseconds, Milliseconds);

    const std::shared_ptr<const FJsonObject> Report = Environment->BuildMaterialPrecacheReport();
    // The comparison includes the order of the keys, so adding, renaming or moving a field of the
    // report has to be repeated here.
    const std::vector<std::string> Keys = {"ready",
                                           "mode",
                                           "runs",
                                           "materials",
                                           "completeMaterials",
                                           "compilationRequests",
                                           "compiledResourcesChecked",
                                           "milliseconds"};
    EXPECT_EQ(Report->GetKeys(), Keys);
    std::string Mode;
    EXPECT_TRUE(Report->TryGetStringField("mode", Mode));
    EXPECT_EQ(Mode, "cooked");
}

// Places a vehicle just inside and then just outside 1000 m from the origin. The floor must stay
// put for the first and move under the vehicle for the second, keeping its height.
TEST_F(KorvathEnvironmentWorld, FloorFollowsAVehicleOnlyBeyondAThousandMetres)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack", "exhibition", true);
    const UPhysicalMaterial* FloorMaterial = Environment->Floor->GetPhysMaterialOverride();
    ASSERT_NE(FloorMaterial, nullptr) << "BeginPlay gives the floor the course's default grip";
    EXPECT_EQ(FloorMaterial->Friction, 1.05);
    EXPECT_EQ(FloorMaterial->StaticFriction, 1.05);
    EXPECT_EQ(FloorMaterial->Restitution, 0.0);
    EXPECT_FALSE(Environment->Floor->IsVisible());
    // Creates the tile component by hand and hands it to the environment, so that the apron's
    // movement can be checked along with the floor's.
    auto* Tiles = NewObject<UHierarchicalInstancedStaticMeshComponent>(Environment, "FloorTiles");
    Tiles->SetupAttachment(Environment->Root);
    Tiles->RegisterComponent();
    Environment->FloorTiles = Tiles;
    AKorvathVehicle* Vehicle = World->SpawnActor<AKorvathVehicle>(FTransform(FVector(99900.0, 0.0, 500.0)));
    ASSERT_NE(Vehicle, nullptr);
    Vehicle->TeleportTo(FVector(99900.0, 0.0, 500.0), FRotator());
    World->Tick(0.3f);
    World->Tick(0.3f);
    // 99900 cm is 999 m, one metre short of the limit, so the floor keeps its starting pose.
    EXPECT_EQ(Environment->Floor->GetComponentLocation(), FVector(0.0, 0.0, -10.0)) << "999 m";

    Vehicle->TeleportTo(FVector(100100.0, 3300.0, 500.0), FRotator());
    World->Tick(0.3f);
    World->Tick(0.3f);
    // The vehicle settles a little under gravity between the floor's move and this check.
    const FVector Moved = Environment->Floor->GetComponentLocation();
    EXPECT_NEAR(Moved.X, 100100.0, 50.0) << "1001 m";
    EXPECT_NEAR(Moved.Y, 3300.0, 50.0);
    EXPECT_EQ(Moved.Z, -10.0);
    // The tiles move to the nearest multiple of 6400 cm: 100100 / 6400 is about 15.6 and rounds to
    // 16, giving 102400. Y = 3300 is just past half a tile, 3200, so it rounds up to 6400;
    // rounding down would give 0.
    EXPECT_EQ(Tiles->GetComponentLocation(), FVector(102400.0, 6400.0, 0.0)) << "the apron snaps to 64 m";
}

TEST_F(KorvathEnvironmentWorld, DayCycleAdvancesOneDayPerDayLength)
{
    AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack", "exhibition", true);
    // Set after SpawnOn has run BeginPlay, which would otherwise replace the hour with its start
    // value.
    Environment->SetHour(6.0f);
    Environment->SetDayMinutes(20.0f);
    Environment->SetDayNightCycle(true);
    for (int Frame = 0; Frame < 60 * 60; ++Frame)
    {
        World->Tick(1.0f / 60.0f);
    }
    // 3600 frames of 1/60 s make one minute. A 20-minute day passes 24 / 20 = 1.2 hours per
    // minute, so 6.0 becomes 7.2.
    EXPECT_NEAR(Environment->GetHour(), 7.2f, 1e-3f) << "60 s of a 20-minute day";
    Environment->SetHour(23.9f);
    for (int Frame = 0; Frame < 600; ++Frame)
    {
        World->Tick(1.0f / 60.0f);
    }
    // 600 frames are 10 s, or 0.2 hours: 23.9 + 0.2 = 24.1, which has to come out as 0.1. The
    // tolerance absorbs the rounding of many small float steps.
    EXPECT_NEAR(Environment->GetHour(), 0.1f, 1e-3f) << "wraps past midnight";
}

// A start hour from the command line is limited and then freezes the clock. A negative value
// counts as no switch at all: the hour stays at the default 15 and the cycle keeps running. The
// value 30 gives 0 and not 6, as it is limited and not wrapped.
TEST(KorvathEnvironment, StartHourSwitchLimitsThenStopsTheCycle)
{
    struct FCase
    {
        const char* Switch;
        float Hour;
        bool bCycle;
    };
    const FCase Cases[] = {{"", 15.0f, true},
                           {"KorvathHour=30", 0.0f, false},
                           {"KorvathHour=-1", 15.0f, true},
                           {"KorvathHour=6.5", 6.5f, false}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switch);
        // Set before the world and the environment exist, because the switch is read by the time
        // BeginPlay returns. The saved directory points away from the usual one, so settings
        // stored on the machine do not decide the expected hours.
        FCommandLine::Set(std::string("-SavedDir=/nonexistent-drovane-saved ") + Case.Switch);
        FGeneratedMeshes::RegisterAll();
        UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/BasicTestTrack");
        auto* Environment = World->SpawnActor<AKorvathEnvironment>();
        // Switched on before BeginPlay, so that finding it off afterwards shows that the start
        // hour stopped it.
        Environment->SetDayNightCycle(true);
        World->BeginPlay();
        EXPECT_EQ(Environment->GetHour(), Case.Hour);
        EXPECT_EQ(Environment->IsDayNightCycleEnabled(), Case.bCycle);
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    // This test has no fixture to reset the command line, so it has to do so itself.
    FCommandLine::Set("");
}

// Feeds one number to both setters. Hours from 0 up to but not including 24 are kept and anything
// else becomes 0, with no wrapping: 30 gives 0, not 6. The day length is clamped to 2 to 120
// minutes, so -2 gives 2 and 500 gives 120.
TEST(KorvathEnvironment, SettersLimitHourAndDayLength)
{
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    FActorSpawnParameters Parameters;
    Parameters.bDeferConstruction = true;
    auto* Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
    struct FCase
    {
        float Value;
        float Hour;
        float Minutes;
    };
    // Every ordered comparison with NaN is false, so a plain range check can let it through. The
    // setters must still turn it into a usable value: hour 0 and 120 minutes.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const FCase Cases[] = {{-2.0f, 0.0f, 2.0f},  {7.5f, 7.5f, 7.5f},     {24.0f, 0.0f, 24.0f},
                           {30.0f, 0.0f, 30.0f}, {500.0f, 0.0f, 120.0f}, {NaN, 0.0f, 120.0f}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Value);
        Environment->SetHour(Case.Value);
        Environment->SetDayMinutes(Case.Value);
        EXPECT_EQ(Environment->GetHour(), Case.Hour);
        EXPECT_EQ(Environment->GetDayMinutes(), Case.Minutes);
    }
    Environment->SetHour(12.0f);
    EXPECT_FALSE(Environment->IsNight());
    Environment->SetHour(6.0f);
    // The boundary hour itself belongs to the night.
    EXPECT_TRUE(Environment->IsNight()) << "the sun at the horizon";
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}

// The road is rebuilt at BeginPlay if it still has the side material or was built for another
// track. The two conditions are varied separately, and ids that differ only in letter case count
// as the same track.
TEST_F(KorvathEnvironmentWorld, BeginPlayRebuildsAStaleRoadAndKeepsACurrentOne)
{
    struct FCase
    {
        const char* Name;
        bool bSideMaterialKept; // some section still holds the road-side material
        const char* BuiltFor;   // the id the road was built for
        bool bRebuilt;
    };
    const FCase Cases[] = {{"built now, side material", true, "basic-test", true},
                           {"no side material", false, "basic-test", false},
                           {"no side material, letter case differs", false, "BASIC-TEST", false},
                           {"built for another track", false, "exhibition", true}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        AKorvathEnvironment* Environment = SpawnOn("/Game/Maps/BasicTestTrack");
        if (!Case.bSideMaterialKept)
        {
            // Gives every section a plain surface material, which removes the side material
            // wherever it was. One section left out would be enough to keep the road stale.
            for (UProceduralMeshComponent* Component : RoadComponents(*Environment))
            {
                for (std::int32_t S = 0; S < Component->GetNumSections(); ++S)
                {
                    FMaterialSlots::SetMaterial(Component, S, UMaterial::Load(Material("M_XSurface_1")));
                }
            }
        }
        // Replaces the id that construction recorded, which makes the road look as if it had been
        // built for this track. It has to happen before BeginPlay, where the id is compared.
        Environment->GeneratedTrackId = Case.BuiltFor;
        // A copy of the pointers, for comparison only: after a rebuild the old parts are destroyed
        // and must not be dereferenced.
        const std::vector<UProceduralMeshComponent*> Before = Environment->TerrainParts;
        World->BeginPlay();
        EXPECT_EQ(Environment->TerrainParts != Before, Case.bRebuilt);
        // A rebuild records the map's own id, while a road that is kept also keeps its recorded id
        // as it was, so "BASIC-TEST" is not rewritten in lower case.
        EXPECT_EQ(Environment->GeneratedTrackId, Case.bRebuilt ? "basic-test" : Case.BuiltFor);
        // A rebuilt road has its side material back and therefore counts as stale again. For a
        // road that was kept, the second half makes the check pass without saying anything about
        // it.
        EXPECT_TRUE(IsStaleRoadSection(Environment->Road) || !Case.bRebuilt);
        World->DestroyWorld(EEndPlayReason::Quit);
        World = nullptr;
        CollectGarbage();
    }
}
