/*
 * Keeps a process-wide list of subsystem classes and turns it into live subsystem objects when an
 * instance initialises. Registration only edits the class list, so a class added after Init gets
 * no object in that instance until a Shutdown and another Init. Init and Shutdown pair up through
 * bInitialized, and look-ups search the objects in creation order.
 */
#include "Engine/Framework/GameInstance.h"

#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameInstanceSubsystem.h"
#include "Engine/Framework/World.h"

#include <algorithm>

namespace
{
std::vector<const UClass*>& SubsystemClasses()
{
    // Built on first use, so registration from another file's static initialisers still finds a
    // constructed list.
    static std::vector<const UClass*> Classes;
    return Classes;
}
} // namespace

void UGameInstance::Init()
{
    if (bInitialized)
    {
        return;
    }
    bInitialized = true;
    for (const UClass* Class : SubsystemClasses())
    {
        if (UGameInstanceSubsystem* Subsystem = NewObject<UGameInstanceSubsystem>(this, Class))
        {
            Subsystems.push_back(Subsystem);
        }
    }
    // All objects exist by now, so an Initialize may look up a later subsystem, though that one is
    // not initialised yet. The loop runs over a copy, so a change to Subsystems during a call
    // cannot invalidate it.
    const std::vector<UGameInstanceSubsystem*> Created = Subsystems;
    for (UGameInstanceSubsystem* Subsystem : Created)
    {
        Subsystem->Initialize();
    }
}

void UGameInstance::Shutdown()
{
    if (!bInitialized)
    {
        return;
    }
    bInitialized = false;
    // Emptied before Deinitialize runs, so GetSubsystemBase answers null during teardown.
    std::vector<UGameInstanceSubsystem*> Ending = std::move(Subsystems);
    Subsystems.clear();
    for (auto It = Ending.rbegin(); It != Ending.rend(); ++It)
    {
        (*It)->Deinitialize();
    }
    // A second pass, so each Deinitialize runs before this loop marks its first object.
    for (auto It = Ending.rbegin(); It != Ending.rend(); ++It)
    {
        (*It)->MarkAsGarbage();
    }
}

UGameEngine* UGameInstance::GetEngine() const
{
    return GetTypedOuter<UGameEngine>();
}

UWorld* UGameInstance::GetWorld() const
{
    const UGameEngine* Engine = GetEngine();
    return Engine != nullptr ? Engine->GetWorld() : nullptr;
}

APlayerController* UGameInstance::GetFirstLocalPlayerController() const
{
    const UWorld* World = GetWorld();
    return World != nullptr ? World->GetFirstPlayerController() : nullptr;
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(const UClass* Class) const
{
    for (UGameInstanceSubsystem* Subsystem : Subsystems)
    {
        // IsA also accepts derived classes, so asking for a base class gives the first match
        // created.
        if (Subsystem->IsA(Class))
        {
            return Subsystem;
        }
    }
    return nullptr;
}

void UGameInstance::RegisterSubsystemClass(const UClass* Class)
{
    std::vector<const UClass*>& Classes = SubsystemClasses();
    if (Class == nullptr || !Class->CanConstruct() || !Class->IsChildOf(UGameInstanceSubsystem::StaticClass()) ||
        std::find(Classes.begin(), Classes.end(), Class) != Classes.end())
    {
        return;
    }
    Classes.push_back(Class);
}

void UGameInstance::UnregisterSubsystemClass(const UClass* Class)
{
    std::vector<const UClass*>& Classes = SubsystemClasses();
    Classes.erase(std::remove(Classes.begin(), Classes.end(), Class), Classes.end());
}

std::vector<const UClass*> UGameInstance::GetRegisteredSubsystemClasses()
{
    return SubsystemClasses();
}
