/*
 * Keeps one process-wide list of tickable objects and runs a filtered pass over it. The list can
 * change while it is being walked, so PassDepth tells the destructor to blank its slot instead of
 * erasing it, and the outermost pass removes the blanks at its end.
 */
#include "Engine/Framework/TickableGameObject.h"

#include "Engine/Framework/World.h"

#include <algorithm>
#include <vector>

namespace
{
struct FTickableList
{
    std::vector<FTickableGameObject*> Objects; // null where one left during a pass
    std::int32_t PassDepth = 0;
};

FTickableList& Tickables()
{
    // Built on first use, so an object constructed during static initialisation finds a live list.
    static FTickableList List;
    return List;
}
} // namespace

FTickableGameObject::FTickableGameObject()
{
    Tickables().Objects.push_back(this);
}

FTickableGameObject::~FTickableGameObject()
{
    FTickableList& List = Tickables();
    if (List.PassDepth > 0)
    {
        std::replace(List.Objects.begin(), List.Objects.end(), this, static_cast<FTickableGameObject*>(nullptr));
    }
    else
    {
        List.Objects.erase(std::remove(List.Objects.begin(), List.Objects.end(), this), List.Objects.end());
    }
}

void FTickableGameObject::TickObjects(UWorld* World, float DeltaSeconds)
{
    FTickableList& List = Tickables();
    const bool bPaused = World != nullptr && World->IsPaused();
    ++List.PassDepth;
    // The count is taken once and slots are read by index, because an object created by a Tick may
    // append and reallocate the vector.
    const std::size_t Count = List.Objects.size();
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        FTickableGameObject* Object = List.Objects[Index];
        if (Object == nullptr)
        {
            continue;
        }
        // Null for objects that are not UObjects; they have no garbage state to check.
        const UObject* AsObject = dynamic_cast<const UObject*>(Object);
        if (AsObject != nullptr && AsObject->IsGarbage())
        {
            continue;
        }
        const UWorld* OwnWorld = Object->GetTickableGameObjectWorld();
        if (OwnWorld != nullptr && OwnWorld != World)
        {
            continue;
        }
        const ETickableTickType Type = Object->GetTickableTickType();
        if (Type == ETickableTickType::Never || (Type == ETickableTickType::Conditional && !Object->IsTickable()))
        {
            continue;
        }
        if (bPaused && !Object->IsTickableWhenPaused())
        {
            continue;
        }
        Object->Tick(DeltaSeconds);
    }
    if (--List.PassDepth == 0)
    {
        std::erase(List.Objects, nullptr);
    }
}
