// The vehicle as shown, written out as an OBJ model with its material library for inspection outside the game.
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Visual/KorvathObjModelText.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Matrix.h"
#include "Engine/Core/Paths.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <filesystem>
#include <vector>

namespace
{
std::string GetSectionMaterialName(const UProceduralMeshComponent& Component, std::int32_t Section)
{
    const UMaterialInterface* Material = FMaterialSlots::GetMaterial(&Component, Section);
    const UMaterial* Base = Material != nullptr ? Material->GetMaterial() : nullptr;
    if (Base == nullptr)
    {
        return "Default";
    }
    // The asset's own name, without its folder path: "/Game/Materials/M_Glass.M_Glass" is M_Glass.
    const std::string& Path = Base->GetName();
    const std::size_t Cut = Path.find_last_of("./");
    return Cut == std::string::npos ? Path : Path.substr(Cut + 1);
}

// Unit normals stay as they are, so a rigid pose does not disturb them by a rounding step.
FKorvathMeshVector MapNormal(const std::optional<FMatrix>& NormalMatrix, const FVector& Normal)
{
    if (!NormalMatrix)
    {
        return {};
    }
    const FVector Mapped = NormalMatrix->TransformVector(Normal);
    const double Squared = Mapped.X * Mapped.X + Mapped.Y * Mapped.Y + Mapped.Z * Mapped.Z;
    if (Squared < 1e-8)
    {
        return {};
    }
    const FKorvathMeshVector Result{Mapped.X, Mapped.Y, Mapped.Z};
    return Squared == 1.0 ? Result : Result * (1.0 / std::sqrt(Squared));
}

void AddComponent(FKorvathObjModelText& Model, const UProceduralMeshComponent& Component, const FMatrix& ToActor)
{
    std::optional<FMatrix> NormalMatrix = ToActor.Inverse();
    if (NormalMatrix)
    {
        NormalMatrix = NormalMatrix->GetTransposed();
    }
    std::vector<FKorvathMeshVector> Positions;
    std::vector<FKorvathMeshVector> Normals;
    std::vector<FKorvathMeshUV> UV0;
    for (std::int32_t Section = 0; Section < Component.GetNumSections(); ++Section)
    {
        const FProcMeshSection* Mesh = Component.GetProcMeshSection(Section);
        if (Mesh == nullptr || Mesh->Triangles.empty())
        {
            continue;
        }
        Positions.clear();
        Normals.clear();
        UV0.clear();
        for (std::size_t Index = 0; Index < Mesh->Positions.size(); ++Index)
        {
            const FVector P = ToActor.TransformPosition(Mesh->Positions[Index]);
            Positions.push_back({P.X, P.Y, P.Z});
            Normals.push_back(Index < Mesh->Normals.size() ? MapNormal(NormalMatrix, Mesh->Normals[Index])
                                                           : FKorvathMeshVector());
            UV0.push_back(Index < Mesh->UV0.size() ? FKorvathMeshUV{Mesh->UV0[Index].X, Mesh->UV0[Index].Y}
                                                   : FKorvathMeshUV());
        }
        Model.AddSection(Component.GetName(), Section, GetSectionMaterialName(Component, Section), Positions, Normals,
                         UV0, Mesh->Triangles);
    }
}
} // namespace

void AKorvathVehicle::ExportVehicleModel()
{
    const std::optional<std::string>& Path = Switches.Capture.ExportModelPath;
    if (!Path || Path->empty())
    {
        return;
    }
    const std::string Folder = std::filesystem::path(*Path).parent_path().string();
    if (!Folder.empty() && !FPaths::MakeDirectoryTree(Folder))
    {
        return;
    }
    const USceneComponent* Root = GetRootComponent();
    const FMatrix FromWorld =
        Root != nullptr ? Root->GetComponentTransform().ToMatrixWithScale().Inverse().value_or(FMatrix::Identity)
                        : FMatrix::Identity;
    FKorvathObjModelText Model;
    for (const UActorComponent* Component : GetComponents())
    {
        // Only what is shown: the thrusters' hidden gas volumes (the clouds placed in the world) stay out.
        const auto* Procedural = Cast<UProceduralMeshComponent>(Component);
        if (Procedural != nullptr && Procedural->IsVisible() && !Procedural->IsHiddenInGame())
        {
            AddComponent(Model, *Procedural, Procedural->GetComponentTransform().ToMatrixWithScale() * FromWorld);
        }
    }
    // Failures leave the export missing (a model without its library is taken away again); the running game is not
    // affected either way.
    const std::string MtlPath = Folder.empty()
                                    ? std::string(FKorvathObjModelText::MtlFileName)
                                    : FPaths::Combine(Folder, std::string(FKorvathObjModelText::MtlFileName));
    if (FFileHelper::SaveStringToFile(Model.GetObj(), *Path) && !FFileHelper::SaveStringToFile(Model.GetMtl(), MtlPath))
    {
        static_cast<void>(FFileHelper::DeleteFile(*Path));
    }
}
