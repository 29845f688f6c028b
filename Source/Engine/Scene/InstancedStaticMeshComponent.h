// Many copies of one static mesh: per-instance transforms (component space) and custom data floats for the
// renderer, and collision for every instance in the physics scene the moment it is added (one static body for the
// component, one shape per instance and collision element, each carrying its instance index).
#pragma once

#include "Engine/Scene/StaticMeshComponent.h"

#include <memory>
#include <vector>

class FPhysicsBody;
class FPhysicsScene;

class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
    DROVANE_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
    UInstancedStaticMeshComponent() = default;

    // Returns the new instance's index; -1 for a transform that is not finite.
    std::int32_t AddInstance(const FTransform& Transform, bool bWorldSpace = false);
    std::int32_t GetInstanceCount() const { return static_cast<std::int32_t>(Instances.size()); }
    bool GetInstanceTransform(std::int32_t Index, FTransform& OutTransform, bool bWorldSpace = false) const;
    bool UpdateInstanceTransform(std::int32_t Index, const FTransform& Transform, bool bWorldSpace = false,
                                 bool bMarkRenderStateDirty = false, bool bTeleport = false);
    // Later instances move down one index.
    bool RemoveInstance(std::int32_t Index);
    void ClearInstances();

    // Custom data: Count floats per instance. Changing the count keeps each instance's first min(old, new) values
    // and sets added ones to 0.
    void SetNumCustomDataFloats(std::int32_t Count);
    std::int32_t GetNumCustomDataFloats() const { return NumCustomDataFloats; }
    bool SetCustomDataValue(std::int32_t InstanceIndex, std::int32_t DataIndex, float Value,
                            bool bMarkRenderStateDirty = false);
    // 0 for an index out of range.
    float GetCustomDataValue(std::int32_t InstanceIndex, std::int32_t DataIndex) const;
    // All instances' values, NumCustomDataFloats per instance.
    const std::vector<float>& GetCustomData() const { return CustomData; }

    // Draw distances (cm); 0 and 0 mean never culled.
    void SetCullDistances(double Start, double End);
    double GetCullStartDistance() const { return CullStartDistance; }
    double GetCullEndDistance() const { return CullEndDistance; }

    // The collision body holding the instance's shapes, or nullptr.
    FPhysicsBody* GetInstanceBody(std::int32_t Index) const;

    // The component itself has no body; its instances have theirs.
    void BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const override;

protected:
    void OnRegister() override;
    void OnUnregister() override;
    void OnUpdateTransform(ETeleportType Teleport) override;
    void BeginDestroy() override;
    void OnCollisionSettingsChanged(bool bEnabledChanged) override;

private:
    std::vector<FPhysicsShape> MakeInstanceShapes(std::int32_t Index) const;
    void AddInstanceShapes(std::int32_t Index);
    void RebuildInstanceBody();
    void DestroyInstanceBody();

    std::vector<FTransform> Instances; // component space
    std::int32_t NumCustomDataFloats = 0;
    std::vector<float> CustomData;
    double CullStartDistance = 0.0;
    double CullEndDistance = 0.0;
    std::shared_ptr<FPhysicsScene> Scene; // set while registered
    FPhysicsBody* InstanceBody = nullptr;
    FVector BuiltComponentScale = FVector::OneVector; // the scale the instance shapes were made with
};
