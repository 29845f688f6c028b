// The star field of the night sky: one instanced sphere component of the environment, shown only at night.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathStarField.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/StaticMesh.h"

namespace
{
constexpr const char* StarMeshPath = "/Engine/BasicShapes/Sphere.Sphere";
constexpr const char* StarMaterialPath = "/Game/Materials/M_Stars.M_Stars";
} // namespace

// The whole field is one component with one instance per star, so ApplyTimeOfDay can show or hide
// it with a single visibility call.
void AKorvathEnvironment::BuildStarField()
{
    // A second call stops here; otherwise the stars would be added again under a component name
    // already in use.
    if (Stars != nullptr)
    {
        return;
    }
    Stars = NewObject<UHierarchicalInstancedStaticMeshComponent>(this, "NightStars");
    Stars->SetupAttachment(Root);
    Stars->SetStaticMesh(UStaticMesh::Find(StarMeshPath));
    FMaterialSlots::SetMaterial(Stars, 0, UMaterial::Load(StarMaterialPath));
    // The spheres are scenery only: they must not stop traces or vehicles, shade the track or show
    // up in ray-traced reflections.
    Stars->SetCollisionProfileName("NoCollision");
    Stars->SetCastShadow(false);
    Stars->SetVisibleInRayTracing(false);
    Stars->RegisterComponent();
    for (const FTransform& Star : BuildKorvathStarTransforms())
    {
        Stars->AddInstance(Star);
    }
}
