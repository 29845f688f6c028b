// The materials a primitive component is drawn with, by slot (a procedural mesh's section index is its slot).
// Kept beside the components so the mesh components' own files need not carry render state.
#pragma once

#include <cstdint>

class UMaterialInterface;
class UPrimitiveComponent;

class FMaterialSlots
{
public:
    // Slot >= 0; null clears the slot. Game thread.
    static void SetMaterial(UPrimitiveComponent* Component, std::int32_t Slot, UMaterialInterface* Material);
    // Nullptr for an empty slot, a slot never set or a destroyed component.
    static UMaterialInterface* GetMaterial(const UPrimitiveComponent* Component, std::int32_t Slot);
    // One past the highest slot set.
    static std::int32_t GetNumMaterials(const UPrimitiveComponent* Component);
};
