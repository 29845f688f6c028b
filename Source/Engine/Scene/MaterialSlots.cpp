/*
 * Stores material assignments per component in one process-wide table outside the components.
 * Entries are keyed by component address and checked through a weak pointer on each lookup. Reads
 * can erase stale entries too, and nothing here locks, so calls must not overlap across threads.
 */
#include "Engine/Scene/MaterialSlots.h"

#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Scene/MaterialInterface.h"

#include <unordered_map>
#include <vector>

namespace
{
struct FSlotEntry
{
    TWeakObjectPtr<UPrimitiveComponent> Component; // tells a live component from a new one at a reused address
    std::vector<TWeakObjectPtr<UMaterialInterface>> Materials;
};

std::unordered_map<const UPrimitiveComponent*, FSlotEntry>& Entries()
{
    static std::unordered_map<const UPrimitiveComponent*, FSlotEntry> Map;
    return Map;
}

// Returns the component's entry, or null. If the weak pointer no longer yields this component, the
// entry belonged to a destroyed one at the same address; it is erased so that the new component
// doesn't inherit its materials.
FSlotEntry* FindLive(const UPrimitiveComponent* Component)
{
    auto& Map = Entries();
    const auto Found = Map.find(Component);
    if (Found == Map.end())
    {
        return nullptr;
    }
    if (Found->second.Component.Get() != Component)
    {
        Map.erase(Found);
        return nullptr;
    }
    return &Found->second;
}
} // namespace

void FMaterialSlots::SetMaterial(UPrimitiveComponent* Component, std::int32_t Slot, UMaterialInterface* Material)
{
    if (Component == nullptr || Slot < 0)
    {
        return;
    }
    FSlotEntry* Entry = FindLive(Component);
    if (Entry == nullptr)
    {
        Entry = &Entries()[Component];
        Entry->Component = Component;
    }
    if (Entry->Materials.size() <= static_cast<std::size_t>(Slot))
    {
        // Slots skipped over are empty: setting slot 3 on a new component makes four slots, with 0
        // to 2 null.
        Entry->Materials.resize(static_cast<std::size_t>(Slot) + 1);
    }
    // A null Material empties the slot but doesn't shrink the list.
    Entry->Materials[static_cast<std::size_t>(Slot)] = Material;
}

UMaterialInterface* FMaterialSlots::GetMaterial(const UPrimitiveComponent* Component, std::int32_t Slot)
{
    const FSlotEntry* Entry = Component != nullptr ? FindLive(Component) : nullptr;
    if (Entry == nullptr || Slot < 0 || static_cast<std::size_t>(Slot) >= Entry->Materials.size())
    {
        return nullptr;
    }
    // Held weakly, so a destroyed material reads as null.
    return Entry->Materials[static_cast<std::size_t>(Slot)].Get();
}

std::int32_t FMaterialSlots::GetNumMaterials(const UPrimitiveComponent* Component)
{
    const FSlotEntry* Entry = Component != nullptr ? FindLive(Component) : nullptr;
    // This is the highest slot ever set plus one, counting empty slots.
    return Entry != nullptr ? static_cast<std::int32_t>(Entry->Materials.size()) : 0;
}
