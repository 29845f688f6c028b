// The scene-detail dressing: collision-free groups of detail meshes laid over the dressing's cubes, bolts and
// plates on some of them, and boulders in place of the faceted rocks, shown by the graphics settings' level. The
// dressing's own components keep their collision and are only hidden.
#include "Drovane/Environment/KorvathBoulderFit.h"
#include "Drovane/Environment/KorvathDetailFasteners.h"
#include "Drovane/Environment/KorvathDetailPiece.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace
{
constexpr const char* DetailMeshFolder = "/Game/Environment/Details/";
constexpr const char* BoulderFolder = "/Game/Environment/Details/Photogrammetry/Meshes/";
// By EKorvathDetailMesh.
constexpr std::array<const char*, 8> DetailMeshNames = {
    "SM_DetailBeveledBox", "SM_DetailBeaconBase", "SM_DetailBarrier", "SM_DetailBeamX",
    "SM_DetailBeamY",      "SM_DetailPost",       "SM_DetailBolt",    "SM_DetailBarrierBase"};
constexpr std::array<const char*, 3> BoulderNames = {"SM_NordicBoulder_01", "SM_SandstoneBoulder_03",
                                                     "SM_LichenedForestBoulder_01"};

enum class ESceneMaterial : std::size_t
{
    Steel,
    Fastener,
    SignFace,
    SignPost,
    Safety,
    Barrier,
    Concrete,
    BarrierBase,
};
constexpr std::array<const char*, 8> SceneMaterialNames = {"M_SceneSteel",    "M_SceneFastener",   "M_SceneSignFace",
                                                           "M_SceneSignPost", "M_SceneSafety",     "M_SceneBarrier",
                                                           "M_SceneConcrete", "M_SceneBarrierBase"};

constexpr const char* GroupPrefix = "SceneDetail_";
// Names that earlier builds of the detail used; their collision-free components are cleared like the groups.
constexpr std::array<const char*, 9> FormerGroupNames = {"SceneFasteners",
                                                         "SceneSupportPlates",
                                                         "Detail_SteelFixtures",
                                                         "Detail_FloodTowerFixtures",
                                                         "Detail_ExhibitionBarriers",
                                                         "Detail_WarningStripes",
                                                         "DetailedRocks0",
                                                         "DetailedRocks1",
                                                         "DetailedRocks2"};

constexpr double DetailCullStart = 35000.0; // cm
constexpr double DetailCullEnd = 50000.0;   // cm
constexpr double FullCullStart = 9000.0;    // cm: bolts and plates only matter near the vehicle
constexpr double FullCullEnd = 18000.0;     // cm
constexpr double NarrowedWidth = 0.75;      // of a steel stringer's width

constexpr const char* DetailTowerMaterial = "/Game/Materials/M_SceneConcrete.M_SceneConcrete";
constexpr const char* BasicTowerMaterial = "/Game/Materials/M_XTower.M_XTower";
constexpr const char* DetailApronMaterial = "/Game/Materials/M_SceneApron.M_SceneApron";
constexpr const char* BasicApronMaterial = "/Game/Materials/M_XFloor.M_XFloor";

using FGroup = UHierarchicalInstancedStaticMeshComponent;

bool IsOneOf(std::string_view Name, std::initializer_list<std::string_view> Names)
{
    for (const std::string_view Candidate : Names)
    {
        if (KorvathText::EqualsIgnoreCase(Name, Candidate))
        {
            return true;
        }
    }
    return false;
}

bool IsSceneDetailComponentName(std::string_view Name)
{
    if (KorvathText::StartsWithIgnoreCase(Name, GroupPrefix))
    {
        return true;
    }
    for (const char* Former : FormerGroupNames)
    {
        if (KorvathText::EqualsIgnoreCase(Name, Former))
        {
            return true;
        }
    }
    return false;
}

// The dressing components whose pieces the detail replaces.
bool IsReplacedSource(std::string_view Name)
{
    return IsOneOf(Name,
                   {"SteelFixtures", "FloodTowerFixtures", "ExhibitionBarriers", "WarningStripes", "BridgeGuardrails"});
}

// The replaced components whose basic copies stand in for them at level 0, so that they stay hidden at every level.
bool HasBasicCopy(std::string_view Name)
{
    return IsOneOf(Name, {"SteelFixtures", "ExhibitionBarriers", "WarningStripes"});
}

UStaticMesh* LoadMesh(const char* Folder, const char* Name)
{
    return UStaticMesh::Find(std::string(Folder) + Name + "." + Name);
}

UMaterialInterface* LoadSceneMaterial(std::string_view Name)
{
    return UMaterial::Load("/Game/Materials/" + std::string(Name) + "." + std::string(Name));
}

struct FSceneDetailAssets
{
    std::array<UStaticMesh*, DetailMeshNames.size()> Meshes{};
    std::array<UStaticMesh*, BoulderNames.size()> Boulders{};
    std::array<UMaterialInterface*, SceneMaterialNames.size()> Materials{};

    UStaticMesh* Mesh(EKorvathDetailMesh Index) const { return Meshes[static_cast<std::size_t>(Index)]; }
    UMaterialInterface* Material(ESceneMaterial Index) const { return Materials[static_cast<std::size_t>(Index)]; }
};

// Loads every mesh even after a failure; true when all are present with render data.
bool LoadSceneDetailMeshes(FSceneDetailAssets& Assets)
{
    bool bAll = true;
    for (std::size_t Index = 0; Index < DetailMeshNames.size(); ++Index)
    {
        Assets.Meshes[Index] = LoadMesh(DetailMeshFolder, DetailMeshNames[Index]);
        bAll = FGeneratedMeshes::HasValidRenderData(Assets.Meshes[Index]) && bAll;
    }
    for (std::size_t Index = 0; Index < BoulderNames.size(); ++Index)
    {
        Assets.Boulders[Index] = LoadMesh(BoulderFolder, BoulderNames[Index]);
        bAll = FGeneratedMeshes::HasValidRenderData(Assets.Boulders[Index]) && bAll;
    }
    return bAll;
}

UMaterialInterface* PickDetailMaterial(const FKorvathDetailPiece& Piece, const FGroup& Source,
                                       const FSceneDetailAssets& Assets)
{
    const std::string& Name = Source.GetName();
    if (Piece.Kind == EKorvathDetailPieceKind::BarrierFoot)
    {
        return Assets.Material(ESceneMaterial::BarrierBase);
    }
    if (Piece.bPlatform)
    {
        return Assets.Material(ESceneMaterial::Concrete);
    }
    if (IsOneOf(Name, {"WarningStripes", "BridgeGuardrails"}))
    {
        return Assets.Material(ESceneMaterial::Safety);
    }
    if (KorvathText::EqualsIgnoreCase(Name, "ExhibitionBarriers"))
    {
        return Assets.Material(ESceneMaterial::Barrier);
    }
    if (KorvathText::EqualsIgnoreCase(Name, "SteelFixtures"))
    {
        return Assets.Material(Piece.Class == 1   ? ESceneMaterial::SignFace
                               : Piece.Class == 2 ? ESceneMaterial::SignPost
                                                  : ESceneMaterial::Steel);
    }
    return FMaterialSlots::GetMaterial(&Source, 0);
}

// Copies the instances of one dressing component into its detail groups (and basic groups), adding the bolts and
// plates its pieces carry.
class FInstanceReplacement
{
public:
    FInstanceReplacement(AKorvathEnvironment& InEnvironment, const FSceneDetailAssets& InAssets, FGroup* InFasteners,
                         FGroup* InPlates)
        : Environment(InEnvironment), Assets(InAssets), Fasteners(InFasteners), Plates(InPlates)
    {
    }

    void Replace(FGroup& Source)
    {
        DetailGroups.clear();
        BasicGroups.clear();
        const bool bBasicCopy = HasBasicCopy(Source.GetName());
        for (std::int32_t Index = 0; Index < Source.GetInstanceCount(); ++Index)
        {
            FTransform Transform;
            if (!Source.GetInstanceTransform(Index, Transform))
            {
                continue;
            }
            const FKorvathDetailPiece Piece = ClassifyDetailPiece(Source.GetName(), Transform.GetScale3D());
            if (Piece.bNarrowed)
            {
                FVector Scale = Transform.GetScale3D();
                Scale.Y *= NarrowedWidth;
                Transform.SetScale3D(Scale);
            }
            UMaterialInterface* Material = PickDetailMaterial(Piece, Source, Assets);
            if (FGroup* Detail = FindOrAddGroup(DetailGroups, Source, Piece, Assets.Mesh(Piece.Mesh), Material, false);
                Detail != nullptr && Detail->AddInstance(Transform) >= 0)
            {
                ++Environment.ReplacementInstanceCount;
            }
            if (bBasicCopy)
            {
                AddBasicCopy(Source, Piece, Material, Transform);
            }
            AddFixings(Source, Piece, Transform);
        }
    }

private:
    FGroup* FindOrAddGroup(std::map<std::int32_t, FGroup*>& Groups, const FGroup& Source,
                           const FKorvathDetailPiece& Piece, UStaticMesh* Mesh, UMaterialInterface* Material,
                           bool bBasic)
    {
        const auto Found = Groups.find(Piece.Key);
        if (Found != Groups.end())
        {
            return Found->second;
        }
        const std::string Name = (bBasic ? "Basic_" : "") + Source.GetName() + "_" + std::to_string(Piece.Key);
        // A name that is taken keeps its null entry, so the key's pieces are skipped rather than retried.
        FGroup* Group = Environment.AddSceneDetailGroup(Name, Mesh, Material, false, bBasic);
        Groups.emplace(Piece.Key, Group);
        return Group;
    }

    void AddBasicCopy(const FGroup& Source, const FKorvathDetailPiece& Piece, UMaterialInterface* DetailMaterial,
                      const FTransform& Transform)
    {
        const bool bDetailShape =
            Piece.Kind == EKorvathDetailPieceKind::BarrierBlock || Piece.Kind == EKorvathDetailPieceKind::BarrierFoot;
        UStaticMesh* Mesh = bDetailShape ? Assets.Mesh(Piece.Mesh) : Source.GetStaticMesh();
        const bool bPlainStripe = KorvathText::EqualsIgnoreCase(Source.GetName(), "WarningStripes") &&
                                  Piece.Kind != EKorvathDetailPieceKind::BarrierFoot;
        UMaterialInterface* Material = bPlainStripe ? FMaterialSlots::GetMaterial(&Source, 0) : DetailMaterial;
        if (FGroup* Basic = FindOrAddGroup(BasicGroups, Source, Piece, Mesh, Material, true))
        {
            Basic->AddInstance(Transform);
        }
    }

    void AddFixings(const FGroup& Source, const FKorvathDetailPiece& Piece, const FTransform& Transform)
    {
        if (Piece.Kind == EKorvathDetailPieceKind::Beacon)
        {
            ++Environment.BeveledBeaconCount;
            Environment.BeaconFastenerCount += AddBolts(MakeBeaconBolts(Transform));
        }
        if (Piece.bUpright && KorvathText::EqualsIgnoreCase(Source.GetName(), "SteelFixtures"))
        {
            const FTransform Plate = MakeUprightPlate(Transform);
            if (Plates != nullptr)
            {
                Plates->AddInstance(Plate);
            }
            AddBolts(MakeUprightBolts(Transform, Plate));
        }
        if (Piece.bPlatform)
        {
            AddBolts(MakePlatformBolts(Transform));
        }
    }

    // Returns the number of bolts placed.
    std::int32_t AddBolts(const FKorvathBoltSet& Bolts)
    {
        std::int32_t Added = 0;
        for (const FTransform& Bolt : Bolts)
        {
            if (Fasteners != nullptr && Fasteners->AddInstance(Bolt) >= 0)
            {
                ++Added;
            }
        }
        Environment.FastenerCount += Added;
        return Added;
    }

    AKorvathEnvironment& Environment;
    const FSceneDetailAssets& Assets;
    FGroup* Fasteners;
    FGroup* Plates;
    std::map<std::int32_t, FGroup*> DetailGroups; // by key, for the current source
    std::map<std::int32_t, FGroup*> BasicGroups;  // by key, for the current source
};

void SetGroupsVisible(const std::vector<TWeakObjectPtr<FGroup>>& Groups, bool bVisible)
{
    for (const TWeakObjectPtr<FGroup>& Group : Groups)
    {
        if (FGroup* Live = Group.Get())
        {
            Live->SetVisibility(bVisible);
        }
    }
}

// The tower and apron materials of a look; a material that does not load leaves the current one.
void ApplyLookMaterials(AKorvathEnvironment& Environment, bool bDetail)
{
    if (UMaterial* Tower = UMaterial::Load(bDetail ? DetailTowerMaterial : BasicTowerMaterial))
    {
        for (UActorComponent* Component : Environment.Dressing)
        {
            auto* Mesh = Cast<UProceduralMeshComponent>(Component);
            if (Mesh != nullptr && KorvathText::StartsWithIgnoreCase(Mesh->GetName(), "ArenaTower_"))
            {
                FMaterialSlots::SetMaterial(Mesh, 0, Tower);
            }
        }
    }
    if (Environment.FloorTiles != nullptr)
    {
        if (UMaterial* Apron = UMaterial::Load(bDetail ? DetailApronMaterial : BasicApronMaterial))
        {
            FMaterialSlots::SetMaterial(Environment.FloorTiles, 0, Apron);
        }
    }
}
} // namespace

void AKorvathEnvironment::BuildSceneDetailDressing()
{
    for (std::size_t Index = Dressing.size(); Index-- > 0;)
    {
        auto* Component = Cast<UPrimitiveComponent>(Dressing[Index]);
        if (Component != nullptr && IsSceneDetailComponentName(Component->GetName()) &&
            !Component->IsCollisionEnabled())
        {
            Component->DestroyComponent();
            Dressing.erase(Dressing.begin() + static_cast<std::ptrdiff_t>(Index));
        }
    }
    // The pieces an earlier build hid come back before the lists forget them; the level below hides them again.
    for (const TWeakObjectPtr<UPrimitiveComponent>& Replaced : ReplacedComponents)
    {
        if (UPrimitiveComponent* Live = Replaced.Get())
        {
            Live->SetVisibility(true);
        }
    }
    ReplacedComponents.clear();
    SceneDetailGroups.clear();
    SceneDetailFullGroups.clear();
    SceneDetailBasicGroups.clear();
    RenderGroupCount = 0;
    ReplacementInstanceCount = 0;
    FastenerCount = 0;
    RockInstanceCount = 0;
    BeaconFastenerCount = 0;
    BeveledBeaconCount = 0;

    bSceneDetailAvailable = IsTrackModelReady();
    FSceneDetailAssets Assets;
    bSceneDetailAvailable = LoadSceneDetailMeshes(Assets) && bSceneDetailAvailable;
    if (!bSceneDetailAvailable)
    {
        ApplyLookMaterials(*this, false);
        return;
    }

    for (std::size_t Index = 0; Index < SceneMaterialNames.size(); ++Index)
    {
        Assets.Materials[Index] = LoadSceneMaterial(SceneMaterialNames[Index]);
    }
    const std::vector<UHierarchicalInstancedStaticMeshComponent*> SourceInstances = Instances;
    const std::vector<UActorComponent*> SourceDressing = Dressing;

    FGroup* Fasteners = AddSceneDetailGroup("Fasteners", Assets.Mesh(EKorvathDetailMesh::Bolt),
                                            Assets.Material(ESceneMaterial::Fastener), true, false);
    FGroup* Plates = AddSceneDetailGroup("SupportPlates", Assets.Mesh(EKorvathDetailMesh::BeveledBox),
                                         Assets.Material(ESceneMaterial::Steel), true, false);
    FInstanceReplacement Replacement(*this, Assets, Fasteners, Plates);
    for (FGroup* Source : SourceInstances)
    {
        if (IsValid(Source) && IsReplacedSource(Source->GetName()))
        {
            ReplacedComponents.emplace_back(Source);
            Replacement.Replace(*Source);
        }
    }

    std::array<FGroup*, BoulderNames.size()> BoulderGroups{};
    for (std::size_t Index = 0; Index < BoulderNames.size(); ++Index)
    {
        BoulderGroups[Index] = AddSceneDetailGroup("PhotogrammetryRock" + std::to_string(Index), Assets.Boulders[Index],
                                                   nullptr, false, false);
    }
    const bool bTurned = IsObstacleCourseTrack();
    for (UActorComponent* Component : SourceDressing)
    {
        auto* Rock = Cast<UProceduralMeshComponent>(Component);
        const FProcMeshSection* Section = Rock != nullptr ? Rock->GetProcMeshSection(0) : nullptr;
        if (Section == nullptr || !KorvathText::StartsWithIgnoreCase(Rock->GetName(), "FacetedRock_"))
        {
            continue;
        }
        const std::size_t Boulder = static_cast<std::size_t>(RockInstanceCount) % BoulderNames.size();
        const FBox BoulderBox = Assets.Boulders[Boulder]->GetBoundingBox();
        const std::optional<FTransform> Fit =
            bTurned ? FitTurnedBoulder(Section->SectionLocalBox, BoulderBox, GetBoulderYawDegrees(RockInstanceCount))
                    : FitBoulder(Section->SectionLocalBox, BoulderBox);
        // A rock without extent keeps showing itself: there is nothing to fit a boulder into.
        if (!Fit || BoulderGroups[Boulder] == nullptr || BoulderGroups[Boulder]->AddInstance(*Fit) < 0)
        {
            continue;
        }
        ReplacedComponents.emplace_back(Rock);
        ++RockInstanceCount;
        ++ReplacementInstanceCount;
    }

    SetSceneDetailLevel(FKorvathGraphicsSettings::GetSceneDetail());
}

void AKorvathEnvironment::SetSceneDetailLevel(std::int32_t Level)
{
    SceneDetailLevel = ClampSceneDetail(Level);
    const bool bDetail = SceneDetailLevel > 0 && bSceneDetailAvailable;
    for (const TWeakObjectPtr<UPrimitiveComponent>& Replaced : ReplacedComponents)
    {
        if (UPrimitiveComponent* Live = Replaced.Get())
        {
            Live->SetVisibility(!bDetail && !HasBasicCopy(Live->GetName()));
        }
    }
    SetGroupsVisible(SceneDetailBasicGroups, !bDetail);
    SetGroupsVisible(SceneDetailGroups, bDetail);
    SetGroupsVisible(SceneDetailFullGroups, bDetail && SceneDetailLevel == 2);
    ApplyLookMaterials(*this, bDetail);
}

UHierarchicalInstancedStaticMeshComponent* AKorvathEnvironment::AddSceneDetailGroup(const std::string& Name,
                                                                                    UStaticMesh* Mesh,
                                                                                    UMaterialInterface* Material,
                                                                                    bool bFullOnly, bool bBasic)
{
    auto* Group = NewObject<FGroup>(this, GroupPrefix + Name);
    if (Group == nullptr)
    {
        return nullptr;
    }
    Group->SetupAttachment(Root);
    Group->SetStaticMesh(Mesh);
    FMaterialSlots::SetMaterial(Group, 0, Material != nullptr ? Material : FGeneratedMeshes::GetDefaultMaterial(Mesh));
    Group->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Group->SetCanEverAffectNavigation(false);
    Group->SetCullDistances(bFullOnly ? FullCullStart : DetailCullStart, bFullOnly ? FullCullEnd : DetailCullEnd);
    Group->RegisterComponent();
    Dressing.push_back(Group);
    if (bBasic)
    {
        SceneDetailBasicGroups.emplace_back(Group);
    }
    else if (bFullOnly)
    {
        SceneDetailFullGroups.emplace_back(Group);
    }
    else
    {
        SceneDetailGroups.emplace_back(Group);
    }
    ++RenderGroupCount;
    return Group;
}
