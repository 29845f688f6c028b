// The dressing pass of the track build: it clears the previous dressing and hands over to the builder of the
// layout whose road was built, and it makes the instanced components every builder places its pieces on.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/SpotLightComponent.h"

void AKorvathEnvironment::BuildTrackDressing()
{
    for (UActorComponent* Component : Dressing)
    {
        if (Component != nullptr)
        {
            Component->DestroyComponent();
        }
    }
    Dressing.clear();
    Dressing.shrink_to_fit();
    Instances.clear();
    Instances.shrink_to_fit();
    RouteLights.clear();
    RouteLights.shrink_to_fit();
    PracticeRocks.clear();
    PracticeRocks.shrink_to_fit();
    SectorSigns.clear();
    RouteLamps.clear();
    FloorTiles = nullptr;
    ObstacleRockClusterCount = 0;
    ObstacleDirectionBoardCount = 0;
    ObstacleMinimumSceneryLaneClearance = 0.0;

    // The builder follows the layout the road was built from, so an id that names no layout (whose road is the
    // exhibition circuit's) is dressed as the exhibition circuit.
    switch (EnsureTrackModel().Layout->Kind)
    {
    case EKorvathCourseKind::ObstacleCourse:
        BuildObstacleCourseDressing();
        break;
    case EKorvathCourseKind::BasicTest:
        BuildSpeedCircuitDressing();
        break;
    default:
        BuildExhibitionDressing();
        break;
    }
}

UHierarchicalInstancedStaticMeshComponent*
AKorvathEnvironment::AddInstancedDressing(std::string_view Name, UStaticMesh* Mesh, std::string_view MaterialPath,
                                          bool bBlocking, bool bNavigationRelevant)
{
    auto* Component = NewObject<UHierarchicalInstancedStaticMeshComponent>(this, Name);
    Component->SetupAttachment(Root);
    Component->SetStaticMesh(Mesh);
    FMaterialSlots::SetMaterial(Component, 0, UMaterial::Load(MaterialPath));
    Component->SetCollisionProfileName(bBlocking ? "BlockAll" : "NoCollision");
    if (!bNavigationRelevant)
    {
        Component->SetCanEverAffectNavigation(false);
    }
    Component->SetCullDistances(45000.0, 60000.0);
    Component->RegisterComponent();
    Dressing.push_back(Component);
    Instances.push_back(Component);
    return Component;
}

UHierarchicalInstancedStaticMeshComponent* AKorvathEnvironment::FindDressingInstances(std::string_view Name) const
{
    for (UHierarchicalInstancedStaticMeshComponent* Component : Instances)
    {
        if (Component != nullptr && Component->GetName() == Name)
        {
            return Component;
        }
    }
    return nullptr;
}
