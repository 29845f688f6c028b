/*
 * Links a tick to at most one world and to the ticks it must follow. Registering puts it in the
 * world's list, and unregistering or destruction takes it out; the prerequisites are only recorded
 * here and are read when the world orders a frame.
 */
#include "Engine/Framework/TickFunction.h"

#include "Engine/Framework/World.h"

#include <algorithm>

FTickFunction::~FTickFunction()
{
    UnRegisterTickFunction();
}

void FTickFunction::AddPrerequisite(const UObject* TargetOwner, FTickFunction& Target)
{
    if (&Target == this)
    {
        return;
    }
    // Function and owner together identify an entry, so adding the same pair twice records it
    // once.
    for (const FPrerequisite& Existing : Prerequisites)
    {
        if (Existing.Function == &Target && Existing.Owner.Get() == TargetOwner)
        {
            return;
        }
    }
    Prerequisites.push_back({TWeakObjectPtr<UObject>(TargetOwner), &Target});
}

void FTickFunction::RemovePrerequisite(const UObject* TargetOwner, FTickFunction& Target)
{
    std::erase_if(Prerequisites, [&](const FPrerequisite& Entry)
                  { return Entry.Function == &Target && Entry.Owner.Get() == TargetOwner; });
}

void FTickFunction::RegisterTickFunction(UWorld* World)
{
    if (World == nullptr || RegisteredWorld == World)
    {
        return;
    }
    UnRegisterTickFunction();
    RegisteredWorld = World;
    World->AddTickFunction(this);
}

void FTickFunction::UnRegisterTickFunction()
{
    if (RegisteredWorld != nullptr)
    {
        RegisteredWorld->RemoveTickFunction(this);
        RegisteredWorld = nullptr;
    }
}
