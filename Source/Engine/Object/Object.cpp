/*
 * Creates, names, finds and destroys engine objects through one registry shared by the whole
 * process. ConstructObjectOfClass leaves a context that the UObject constructor picks up to fill
 * in outer, class and name and to take a slot. Destruction has two stages: MarkAsGarbage removes
 * an object and its inner objects from the registry at once, while the memory stays until
 * CollectGarbage deletes it. A slot index with its serial outlives the object without dangling,
 * because Resolve checks the serial. The registry has no lock, so callers must keep to one thread
 * at a time.
 */
#include "Engine/Object/Object.h"

#include "Engine/Object/ObjectRegistry.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace
{
std::string ToLowerAscii(std::string_view Text)
{
    std::string Lower(Text);
    for (char& Char : Lower)
    {
        if (Char >= 'A' && Char <= 'Z')
        {
            Char = static_cast<char>(Char - 'A' + 'a');
        }
    }
    return Lower;
}

struct FSlot
{
    UObject* Object = nullptr;
    // Raised at creation and again at destruction, so it is odd while the slot is occupied. The
    // first object has 1, the free slot 2 and the next object 3; a reference holding 1 no longer
    // matches.
    std::uint32_t Serial = 0;
    std::uint64_t CreationNumber = 0;
};

struct FRegistryState
{
    std::vector<FSlot> Slots;
    std::vector<std::int32_t> FreeSlots;
    std::map<std::pair<const UObject*, std::string>, UObject*> Names; // (outer, lower-case name) of live objects
    // Counted per class, not per outer, so automatic names of one class keep rising wherever the
    // objects are placed.
    std::unordered_map<const UClass*, std::int32_t> NextAutoNumber;
    std::vector<UObject*> PendingFree; // destroyed objects, innermost first
    std::int32_t LiveCount = 0;
    std::uint64_t CreationCounter = 0;
};

FRegistryState& State()
{
    static FRegistryState Registry;
    return Registry;
}

// What NewObject hands to the UObject constructor of the object being built.
struct FConstruction
{
    UObject* Outer = nullptr;
    const UClass* Class = nullptr;
    std::string Name;
    bool bPending = false;
};
thread_local FConstruction GConstruction;

std::string MakeUniqueName(const UObject* Outer, const UClass* Class)
{
    FRegistryState& Registry = State();
    std::int32_t& Next = Registry.NextAutoNumber[Class];
    for (;;)
    {
        // The number advances even when the candidate is taken. If someone has named an object
        // "KorvathVehicle_0" in this outer, the next try is "KorvathVehicle_1".
        std::string Candidate = Class->GetName() + "_" + std::to_string(Next++);
        if (Registry.Names.find({Outer, ToLowerAscii(Candidate)}) == Registry.Names.end())
        {
            return Candidate;
        }
    }
}
} // namespace

const UClass* UObject::StaticClass()
{
    static const UClass Class("UObject", nullptr, nullptr);
    return &Class;
}

UObject::UObject()
{
    FRegistryState& Registry = State();
    // The base constructor runs before those of derived classes, so they can already use the
    // outer, class and name set here.
    if (GConstruction.bPending)
    {
        Outer = GConstruction.Outer;
        Class = GConstruction.Class;
        Name = std::move(GConstruction.Name);
        // Cleared at once, so an object built later in a derived constructor does not inherit this
        // context.
        GConstruction = FConstruction{};
    }
    else
    {
        // With no context waiting, the object becomes an outermost one described as a plain
        // UObject.
        Class = StaticClass();
        Name = MakeUniqueName(nullptr, Class);
    }

    if (!Registry.FreeSlots.empty())
    {
        SlotIndex = Registry.FreeSlots.back();
        Registry.FreeSlots.pop_back();
    }
    else
    {
        SlotIndex = static_cast<std::int32_t>(Registry.Slots.size());
        Registry.Slots.push_back(FSlot{});
    }
    FSlot& Slot = Registry.Slots[static_cast<std::size_t>(SlotIndex)];
    Slot.Object = this;
    ++Slot.Serial;
    Slot.CreationNumber = ++Registry.CreationCounter;
    Registry.Names[{Outer, ToLowerAscii(Name)}] = this;
    ++Registry.LiveCount;
    if (Outer != nullptr)
    {
        Outer->Inners.push_back(this);
    }
}

// Nothing is left to unregister here: DetachFromRegistry has already done it by the time
// CollectGarbage deletes an object.
UObject::~UObject() = default;

std::string UObject::GetPathName() const
{
    std::vector<const UObject*> Chain;
    // Collected from the object outwards, then joined in reverse, so the outermost name comes
    // first, as in "Outer.Inner".
    for (const UObject* Current = this; Current != nullptr; Current = Current->Outer)
    {
        Chain.push_back(Current);
    }
    std::string Path;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    {
        if (!Path.empty())
        {
            Path += '.';
        }
        Path += (*It)->Name;
    }
    return Path;
}

void UObject::MarkAsGarbage()
{
    DestroyRecursive(false);
}

void UObject::DestroyRecursive(bool bOuterIsGoing)
{
    if (bGarbage)
    {
        return;
    }
    // Set before BeginDestroy, so a call that comes back to this object during its own destruction
    // returns at once.
    bGarbage = true;
    BeginDestroy();
    // Inner objects go first and newest first, so nothing outlives what it was created inside. BeginDestroy may
    // have added or removed some, so the list is read afresh each time.
    while (!Inners.empty())
    {
        UObject* Inner = Inners.back();
        // Taken off the list before the call, which is why the inner object is told that its outer
        // is going and need not search this list for itself.
        Inners.pop_back();
        Inner->DestroyRecursive(true);
    }
    DetachFromRegistry(bOuterIsGoing);
}

UWorld* UObject::GetWorld() const
{
    return Outer != nullptr ? Outer->GetWorld() : nullptr;
}

void UObject::DetachFromRegistry(bool bOuterIsGoing)
{
    FRegistryState& Registry = State();
    // The name is free again from here on, even though the object's memory has not been released.
    Registry.Names.erase({Outer, ToLowerAscii(Name)});
    FSlot& Slot = Registry.Slots[static_cast<std::size_t>(SlotIndex)];
    Slot.Object = nullptr;
    ++Slot.Serial;
    Registry.FreeSlots.push_back(SlotIndex);
    // An object waiting for collection has no slot, so GetSerial gives 0 for it and GetSlotIndex
    // gives -1.
    SlotIndex = -1;
    --Registry.LiveCount;
    if (Outer != nullptr && !bOuterIsGoing)
    {
        std::vector<UObject*>& Siblings = Outer->Inners;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    Registry.PendingFree.push_back(this);
}

UObject* ConstructObjectOfClass(UObject* Outer, const UClass* Class, std::string_view Name)
{
    // Returns nullptr without creating anything if the class is missing or abstract, if the outer
    // is already destroyed, or if the requested name is taken there, ignoring ASCII case.
    if (Class == nullptr || !Class->CanConstruct() || (Outer != nullptr && Outer->IsGarbage()))
    {
        return nullptr;
    }
    std::string FinalName;
    if (Name.empty())
    {
        FinalName = MakeUniqueName(Outer, Class);
    }
    else
    {
        if (FindObjectInOuter(Outer, Name) != nullptr)
        {
            return nullptr;
        }
        FinalName = std::string(Name);
    }
    // An object constructed inside another's constructor takes its own context; the outer one is already used.
    GConstruction = FConstruction{Outer, Class, std::move(FinalName), true};
    return Class->Factory();
}

UObject* FindObjectInOuter(const UObject* Outer, std::string_view Name)
{
    FRegistryState& Registry = State();
    // A null Outer is a valid key: it searches the outermost objects.
    const auto Found = Registry.Names.find({Outer, ToLowerAscii(Name)});
    return Found != Registry.Names.end() ? Found->second : nullptr;
}

void CollectGarbage()
{
    FRegistryState& Registry = State();
    // Destructors may destroy further objects; keep going until nothing is pending.
    while (!Registry.PendingFree.empty())
    {
        // The batch is moved out first because a destructor may add to PendingFree, which would
        // invalidate a loop over it.
        std::vector<UObject*> Batch = std::move(Registry.PendingFree);
        Registry.PendingFree.clear();
        for (UObject* Object : Batch)
        {
            delete Object;
        }
    }
}

void DestroyAllObjects()
{
    FRegistryState& Registry = State();
    // A BeginDestroy may make objects of its own; they are taken in the next round.
    while (Registry.LiveCount > 0)
    {
        std::vector<const FSlot*> Outermost;
        for (const FSlot& Slot : Registry.Slots)
        {
            if (Slot.Object != nullptr && Slot.Object->GetOuter() == nullptr)
            {
                Outermost.push_back(&Slot);
            }
        }
        // Newest first, as with inner objects, so an object goes before the older ones it may
        // depend on.
        std::sort(Outermost.begin(), Outermost.end(),
                  [](const FSlot* A, const FSlot* B) { return A->CreationNumber > B->CreationNumber; });
        // Live objects without any outermost one among them would keep this loop running for ever.
        if (Outermost.empty())
        {
            break;
        }
        // Object pointers are copied out because a BeginDestroy that creates objects can grow
        // Slots and leave the slot pointers dangling.
        std::vector<UObject*> Roots;
        Roots.reserve(Outermost.size());
        for (const FSlot* Slot : Outermost)
        {
            Roots.push_back(Slot->Object);
        }
        for (UObject* Root : Roots)
        {
            // An earlier root's destruction may have taken this one with it (its memory stays until collected).
            Root->MarkAsGarbage();
        }
        CollectGarbage();
    }
    // Also frees objects that were already waiting when no live object remained and the loop did
    // not run.
    CollectGarbage();
}

UObject* FObjectRegistry::Resolve(std::int32_t SlotIndex, std::uint32_t Serial)
{
    FRegistryState& Registry = State();
    if (SlotIndex < 0 || static_cast<std::size_t>(SlotIndex) >= Registry.Slots.size())
    {
        return nullptr;
    }
    const FSlot& Slot = Registry.Slots[static_cast<std::size_t>(SlotIndex)];
    return Slot.Serial == Serial ? Slot.Object : nullptr;
}

std::uint32_t FObjectRegistry::GetSerial(const UObject* Object)
{
    if (Object == nullptr || Object->SlotIndex < 0)
    {
        return 0;
    }
    return State().Slots[static_cast<std::size_t>(Object->SlotIndex)].Serial;
}

std::int32_t FObjectRegistry::GetSlotIndex(const UObject* Object)
{
    return Object != nullptr ? Object->SlotIndex : -1;
}

std::int32_t FObjectRegistry::NumLiveObjects()
{
    return State().LiveCount;
}

std::int32_t FObjectRegistry::NumPendingFree()
{
    return static_cast<std::int32_t>(State().PendingFree.size());
}

void FObjectRegistry::ForEachObjectOfClass(const UClass* Class, const std::function<void(UObject*)>& Visit)
{
    struct FEntry
    {
        std::uint64_t CreationNumber;
        std::int32_t SlotIndex;
        std::uint32_t Serial;
    };
    // Matches are gathered before the first visit, so Visit may create or destroy objects. New
    // ones are not visited, and those destroyed before their turn fail to resolve and are skipped.
    std::vector<FEntry> Matches;
    {
        const FRegistryState& Registry = State();
        for (std::size_t Index = 0; Index < Registry.Slots.size(); ++Index)
        {
            const FSlot& Slot = Registry.Slots[Index];
            if (Slot.Object != nullptr && Slot.Object->IsA(Class))
            {
                Matches.push_back({Slot.CreationNumber, static_cast<std::int32_t>(Index), Slot.Serial});
            }
        }
    }
    // Slots are reused, so their order says nothing about age; sorting by creation number visits
    // the oldest object first.
    std::sort(Matches.begin(), Matches.end(),
              [](const FEntry& A, const FEntry& B) { return A.CreationNumber < B.CreationNumber; });
    for (const FEntry& Entry : Matches)
    {
        if (UObject* Object = Resolve(Entry.SlotIndex, Entry.Serial))
        {
            Visit(Object);
        }
    }
}
