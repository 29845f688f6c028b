#include "Engine/Scene/InstancedStaticMeshComponent.h"

#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/WorldPhysicsScene.h"

#include <algorithm>

std::int32_t UInstancedStaticMeshComponent::AddInstance(const FTransform& Transform, bool bWorldSpace)
{
    if (Transform.ContainsNaN())
    {
        return -1;
    }
    Instances.push_back(bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform);
    CustomData.resize(Instances.size() * static_cast<std::size_t>(NumCustomDataFloats), 0.0f);
    const auto Index = static_cast<std::int32_t>(Instances.size()) - 1;
    if (IsRegistered())
    {
        InstanceBodies.push_back(nullptr);
        CreateInstanceBody(Index);
    }
    MarkRenderStateDirty();
    return Index;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(std::int32_t Index, FTransform& OutTransform,
                                                         bool bWorldSpace) const
{
    if (Index < 0 || Index >= GetInstanceCount())
    {
        return false;
    }
    const FTransform& Local = Instances[static_cast<std::size_t>(Index)];
    OutTransform = bWorldSpace ? Local * GetComponentTransform() : Local;
    return true;
}

bool UInstancedStaticMeshComponent::UpdateInstanceTransform(std::int32_t Index, const FTransform& Transform,
                                                            bool bWorldSpace, bool bMarkRenderStateDirty, bool)
{
    if (Index < 0 || Index >= GetInstanceCount() || Transform.ContainsNaN())
    {
        return false;
    }
    Instances[static_cast<std::size_t>(Index)] =
        bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform;
    if (IsRegistered())
    {
        if (FPhysicsBody* Body = InstanceBodies[static_cast<std::size_t>(Index)])
        {
            Scene->DestroyBody(Body);
            InstanceBodies[static_cast<std::size_t>(Index)] = nullptr;
        }
        CreateInstanceBody(Index);
    }
    if (bMarkRenderStateDirty)
    {
        MarkRenderStateDirty();
    }
    return true;
}

bool UInstancedStaticMeshComponent::RemoveInstance(std::int32_t Index)
{
    if (Index < 0 || Index >= GetInstanceCount())
    {
        return false;
    }
    const bool bRegistered = IsRegistered();
    if (bRegistered)
    {
        DestroyInstanceBodies(Index);
    }
    Instances.erase(Instances.begin() + Index);
    const auto Stride = static_cast<std::ptrdiff_t>(NumCustomDataFloats);
    CustomData.erase(CustomData.begin() + Index * Stride, CustomData.begin() + (Index + 1) * Stride);
    if (bRegistered)
    {
        CreateInstanceBodies(Index);
    }
    MarkRenderStateDirty();
    return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
    if (IsRegistered())
    {
        DestroyInstanceBodies(0);
    }
    Instances.clear();
    CustomData.clear();
    MarkRenderStateDirty();
}

void UInstancedStaticMeshComponent::SetNumCustomDataFloats(std::int32_t Count)
{
    Count = std::max(Count, 0);
    std::vector<float> Resized(Instances.size() * static_cast<std::size_t>(Count), 0.0f);
    const std::int32_t Kept = std::min(Count, NumCustomDataFloats);
    for (std::size_t Instance = 0; Instance < Instances.size(); ++Instance)
    {
        for (std::int32_t Slot = 0; Slot < Kept; ++Slot)
        {
            Resized[Instance * static_cast<std::size_t>(Count) + static_cast<std::size_t>(Slot)] =
                CustomData[Instance * static_cast<std::size_t>(NumCustomDataFloats) + static_cast<std::size_t>(Slot)];
        }
    }
    CustomData = std::move(Resized);
    NumCustomDataFloats = Count;
    MarkRenderStateDirty();
}

bool UInstancedStaticMeshComponent::SetCustomDataValue(std::int32_t InstanceIndex, std::int32_t DataIndex, float Value,
                                                       bool bMarkRenderStateDirty)
{
    if (InstanceIndex < 0 || InstanceIndex >= GetInstanceCount() || DataIndex < 0 || DataIndex >= NumCustomDataFloats)
    {
        return false;
    }
    CustomData[static_cast<std::size_t>(InstanceIndex) * static_cast<std::size_t>(NumCustomDataFloats) +
               static_cast<std::size_t>(DataIndex)] = Value;
    if (bMarkRenderStateDirty)
    {
        MarkRenderStateDirty();
    }
    return true;
}

float UInstancedStaticMeshComponent::GetCustomDataValue(std::int32_t InstanceIndex, std::int32_t DataIndex) const
{
    if (InstanceIndex < 0 || InstanceIndex >= GetInstanceCount() || DataIndex < 0 || DataIndex >= NumCustomDataFloats)
    {
        return 0.0f;
    }
    return CustomData[static_cast<std::size_t>(InstanceIndex) * static_cast<std::size_t>(NumCustomDataFloats) +
                      static_cast<std::size_t>(DataIndex)];
}

void UInstancedStaticMeshComponent::SetCullDistances(double Start, double End)
{
    CullStartDistance = Start;
    CullEndDistance = End;
    MarkRenderStateDirty();
}

FPhysicsBody* UInstancedStaticMeshComponent::GetInstanceBody(std::int32_t Index) const
{
    return Index >= 0 && static_cast<std::size_t>(Index) < InstanceBodies.size()
               ? InstanceBodies[static_cast<std::size_t>(Index)]
               : nullptr;
}

void UInstancedStaticMeshComponent::BuildCollisionShapes(std::vector<FPhysicsShape>&, const FVector&) const {}

void UInstancedStaticMeshComponent::CreateInstanceBody(std::int32_t Index)
{
    if (!Scene || StaticMesh == nullptr || !IsCollisionEnabled())
    {
        return;
    }
    const FTransform World = Instances[static_cast<std::size_t>(Index)] * GetComponentTransform();
    std::vector<FPhysicsShape> Shapes;
    for (const std::shared_ptr<const FImplicitObject>& Element : StaticMesh->CollisionElements)
    {
        if (auto Scaled = FImplicitObject::ApplyScale(Element, World.GetScale3D()))
        {
            FPhysicsShape Shape = MakeShape(std::move(Scaled), FTransform::Identity);
            Shape.InstanceIndex = Index;
            Shapes.push_back(std::move(Shape));
        }
    }
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Static;
    Settings.Transform = FTransform(World.GetRotation().GetNormalized(), World.GetLocation());
    Settings.OwnerComponent = this;
    InstanceBodies[static_cast<std::size_t>(Index)] = Scene->CreateBody(Settings, std::move(Shapes));
}

void UInstancedStaticMeshComponent::DestroyInstanceBodies(std::int32_t From)
{
    for (std::size_t Index = static_cast<std::size_t>(std::max(From, 0)); Index < InstanceBodies.size(); ++Index)
    {
        if (InstanceBodies[Index] != nullptr)
        {
            Scene->DestroyBody(InstanceBodies[Index]);
        }
    }
    InstanceBodies.resize(std::min(InstanceBodies.size(), static_cast<std::size_t>(std::max(From, 0))));
}

void UInstancedStaticMeshComponent::CreateInstanceBodies(std::int32_t From)
{
    BuiltComponentScale = GetComponentScale();
    InstanceBodies.resize(Instances.size(), nullptr);
    for (std::int32_t Index = std::max(From, 0); Index < GetInstanceCount(); ++Index)
    {
        CreateInstanceBody(Index);
    }
}

void UInstancedStaticMeshComponent::OnRegister()
{
    UStaticMeshComponent::OnRegister();
    Scene = UWorldPhysicsScene::GetScene(GetWorld());
    InstanceBodies.clear();
    CreateInstanceBodies(0);
}

void UInstancedStaticMeshComponent::OnUnregister()
{
    if (Scene)
    {
        DestroyInstanceBodies(0);
    }
    Scene.reset();
    UStaticMeshComponent::OnUnregister();
}

void UInstancedStaticMeshComponent::BeginDestroy()
{
    if (Scene)
    {
        DestroyInstanceBodies(0);
    }
    Scene.reset();
    UStaticMeshComponent::BeginDestroy();
}

void UInstancedStaticMeshComponent::OnUpdateTransform(ETeleportType Teleport)
{
    UStaticMeshComponent::OnUpdateTransform(Teleport);
    if (!Scene)
    {
        return;
    }
    if (GetComponentScale() != BuiltComponentScale)
    {
        DestroyInstanceBodies(0);
        CreateInstanceBodies(0);
        return;
    }
    for (std::int32_t Index = 0; Index < GetInstanceCount(); ++Index)
    {
        if (FPhysicsBody* Body = InstanceBodies[static_cast<std::size_t>(Index)])
        {
            const FTransform World = Instances[static_cast<std::size_t>(Index)] * GetComponentTransform();
            Body->GameSetTransform(FTransform(World.GetRotation(), World.GetLocation()));
        }
    }
}

void UInstancedStaticMeshComponent::OnCollisionSettingsChanged(bool)
{
    if (Scene)
    {
        DestroyInstanceBodies(0);
        CreateInstanceBodies(0);
    }
}
