/*
 * Keeps a list of instance transforms in component space beside a flat array of custom floats, and
 * mirrors the instances into a single static physics body while the component is registered. Edits
 * change the arrays first and then the body, because shapes are generated from the stored
 * transforms. Instance scale and component scale are baked into the shape geometry, whereas the
 * component's position and rotation live in the body transform. A plain move is therefore cheap,
 * while a change of component scale, collision settings or instance numbering rebuilds the body.
 * Without a scene the arrays still work, and registration builds the collision later.
 */
#include "Engine/Scene/InstancedStaticMeshComponent.h"

#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/WorldPhysicsScene.h"

#include <algorithm>

std::int32_t UInstancedStaticMeshComponent::AddInstance(const FTransform& Transform, bool bWorldSpace)
{
    // Refused before anything is stored, so a bad transform leaves the arrays and the body as they
    // were.
    if (Transform.ContainsNaN())
    {
        return -1;
    }
    Instances.push_back(bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform);
    // Keeps CustomData at exactly instance count times NumCustomDataFloats; the new instance's
    // floats start at 0.
    CustomData.resize(Instances.size() * static_cast<std::size_t>(NumCustomDataFloats), 0.0f);
    const auto Index = static_cast<std::int32_t>(Instances.size()) - 1;
    // The transform must already be in Instances here, since the shapes are made by reading it
    // back by index. An instance added before registration gets its shapes from OnRegister
    // instead.
    if (Scene)
    {
        AddInstanceShapes(Index);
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

// Replaces the stored transform, then updates the instance's existing shapes in place where
// possible, which spares the other instances a rebuild. The last parameter is ignored.
bool UInstancedStaticMeshComponent::UpdateInstanceTransform(std::int32_t Index, const FTransform& Transform,
                                                            bool bWorldSpace, bool bMarkRenderStateDirty, bool)
{
    if (Index < 0 || Index >= GetInstanceCount() || Transform.ContainsNaN())
    {
        return false;
    }
    Instances[static_cast<std::size_t>(Index)] =
        bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform;
    if (Scene && InstanceBody != nullptr)
    {
        // Positions of this instance's shapes within the shared body, found by the instance index
        // each shape carries.
        std::vector<std::int32_t> Owned;
        for (std::int32_t Shape = 0; Shape < InstanceBody->GetShapeCount(); ++Shape)
        {
            if (InstanceBody->GetShape(Shape).InstanceIndex == Index)
            {
                Owned.push_back(Shape);
            }
        }
        std::vector<FPhysicsShape> Shapes = MakeInstanceShapes(Index);
        // Both lists follow the order of the mesh's collision elements, so they pair up slot by
        // slot. The counts can differ when ApplyScale yields no shape for an element at the old or
        // new scale, or when the mesh has changed; then the pairing is lost and the whole body is
        // rebuilt.
        if (Shapes.size() == Owned.size())
        {
            for (std::size_t Slot = 0; Slot < Owned.size(); ++Slot)
            {
                Scene->UpdateShape(*InstanceBody, Owned[Slot], Shapes[Slot].Geometry, Shapes[Slot].LocalTransform);
            }
        }
        else
        {
            RebuildInstanceBody();
        }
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
    Instances.erase(Instances.begin() + Index);
    const auto Stride = static_cast<std::ptrdiff_t>(NumCustomDataFloats);
    // Cuts out the removed instance's run of floats so that later runs stay aligned with their
    // transforms. With 3 floats per instance, removing index 2 erases positions 6 to 8.
    CustomData.erase(CustomData.begin() + Index * Stride, CustomData.begin() + (Index + 1) * Stride);
    if (Scene)
    {
        // Later instances have moved down one index, so the indices stored in their shapes are
        // stale; rebuilding renumbers them.
        RebuildInstanceBody();
    }
    MarkRenderStateDirty();
    return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
    DestroyInstanceBody();
    Instances.clear();
    CustomData.clear();
    MarkRenderStateDirty();
}

void UInstancedStaticMeshComponent::SetNumCustomDataFloats(std::int32_t Count)
{
    Count = std::max(Count, 0);
    // Values are copied into a fresh array because the stride changes: going from 2 to 3 floats,
    // instance 1's first value moves from position 2 to position 3. A negative Count is treated as
    // 0, which empties the data.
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
    // Changed after the copy, which still needs the old stride to read the source values.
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
    // Values are laid out instance by instance: with 4 floats each, instance 2's value 1 is at 2 *
    // 4 + 1 = 9.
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
    // All valid indices share one body, so the result doesn't tell instances apart; a shape's
    // InstanceIndex does. It is null when no shapes have been built.
    return Index >= 0 && Index < GetInstanceCount() ? InstanceBody : nullptr;
}

void UInstancedStaticMeshComponent::BuildCollisionShapes(std::vector<FPhysicsShape>&, const FVector&) const {}

// Builds one instance's shapes relative to the shared body. Index must be valid, as it isn't
// checked here. The result is empty without a mesh or with collision disabled.
std::vector<FPhysicsShape> UInstancedStaticMeshComponent::MakeInstanceShapes(std::int32_t Index) const
{
    std::vector<FPhysicsShape> Shapes;
    if (StaticMesh == nullptr || !IsCollisionEnabled())
    {
        return Shapes;
    }
    const FTransform World = Instances[static_cast<std::size_t>(Index)] * GetComponentTransform();
    // The body's frame has no scale, so scale has to go into the geometry and the offsets. With an
    // unrotated component at the origin scaled by 2, an unscaled instance at (100, 0, 0) gets a
    // local offset of (200, 0, 0) and geometry scaled by 2.
    const FTransform Frame(GetComponentQuat().GetNormalized(), GetComponentLocation());
    const FTransform Local =
        FTransform(World.GetRotation().GetNormalized(), World.GetLocation()).GetRelativeTransform(Frame);
    for (const std::shared_ptr<const FImplicitObject>& Element : StaticMesh->CollisionElements)
    {
        // An element that can't be given this scale yields null and is skipped, so an instance may
        // have fewer shapes than the mesh has elements.
        if (auto Scaled = FImplicitObject::ApplyScale(Element, World.GetScale3D()))
        {
            FPhysicsShape Shape = MakeShape(std::move(Scaled), Local);
            Shape.InstanceIndex = Index;
            Shapes.push_back(std::move(Shape));
        }
    }
    return Shapes;
}

// Appends one instance's shapes, creating the body when the first shapes appear. Callers must have
// checked Scene.
void UInstancedStaticMeshComponent::AddInstanceShapes(std::int32_t Index)
{
    std::vector<FPhysicsShape> Shapes = MakeInstanceShapes(Index);
    if (Shapes.empty())
    {
        return;
    }
    if (InstanceBody == nullptr)
    {
        FPhysicsBodySettings Settings;
        Settings.Type = EParticleType::Static;
        Settings.Transform = FTransform(GetComponentQuat().GetNormalized(), GetComponentLocation());
        Settings.OwnerComponent = this;
        InstanceBody = Scene->CreateBody(Settings, std::move(Shapes));
        // Remembered so that OnUpdateTransform can tell a change of scale from a plain move.
        BuiltComponentScale = GetComponentScale();
        return;
    }
    for (FPhysicsShape& Shape : Shapes)
    {
        Scene->AddShape(*InstanceBody, std::move(Shape));
    }
}

void UInstancedStaticMeshComponent::RebuildInstanceBody()
{
    DestroyInstanceBody();
    if (!Scene)
    {
        return;
    }
    std::vector<FPhysicsShape> Shapes;
    for (std::int32_t Index = 0; Index < GetInstanceCount(); ++Index)
    {
        for (FPhysicsShape& Shape : MakeInstanceShapes(Index))
        {
            Shapes.push_back(std::move(Shape));
        }
    }
    // Recorded even when no shapes result, so that later moves at the same scale don't trigger
    // another rebuild.
    BuiltComponentScale = GetComponentScale();
    if (Shapes.empty())
    {
        return;
    }
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Static;
    Settings.Transform = FTransform(GetComponentQuat().GetNormalized(), GetComponentLocation());
    Settings.OwnerComponent = this;
    InstanceBody = Scene->CreateBody(Settings, std::move(Shapes));
}

void UInstancedStaticMeshComponent::DestroyInstanceBody()
{
    if (Scene && InstanceBody != nullptr)
    {
        Scene->DestroyBody(InstanceBody);
    }
    // Cleared in every case, which makes a repeated call harmless.
    InstanceBody = nullptr;
}

void UInstancedStaticMeshComponent::OnRegister()
{
    UStaticMeshComponent::OnRegister();
    Scene = UWorldPhysicsScene::GetScene(GetWorld());
    // Creates collision for instances that were added while there was no scene.
    RebuildInstanceBody();
}

void UInstancedStaticMeshComponent::OnUnregister()
{
    // Must come before Scene is reset, since the body is destroyed through the scene.
    DestroyInstanceBody();
    Scene.reset();
    UStaticMeshComponent::OnUnregister();
}

void UInstancedStaticMeshComponent::BeginDestroy()
{
    // Repeats the teardown of OnUnregister; if that has already run, both steps do nothing.
    DestroyInstanceBody();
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
        // Shape geometry and offsets contain the old scale, so moving the body would not be
        // enough.
        RebuildInstanceBody();
    }
    else if (InstanceBody != nullptr)
    {
        InstanceBody->GameSetTransform(FTransform(GetComponentQuat().GetNormalized(), GetComponentLocation()));
    }
}

void UInstancedStaticMeshComponent::OnCollisionSettingsChanged(bool)
{
    if (Scene)
    {
        // Shapes are made only while collision is enabled, so a rebuild both adds and removes them
        // as the setting changes.
        RebuildInstanceBody();
    }
}
