/*
 * Runs the life of a game world: its actors are spawned and listed here, told to begin and end
 * play, and ticked frame by frame. CreateWorld comes first, then BeginPlay, Tick for each frame,
 * and DestroyWorld, after which nothing more can be spawned. Tick advances the clocks and hands
 * over to RunTickGroups, which orders the registered ticks by group and prerequisite and announces
 * the physics hand-off among them. The async physics actors are a separate list behind a mutex.
 */
#include "Engine/Framework/World.h"

#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/TickFunction.h"

#include <algorithm>
#include <unordered_map>

namespace
{
char LowerAscii(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    // The lengths must match first, as std::equal reads as many characters of B as A has.
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

std::vector<std::string> SplitOptions(std::string_view Text)
{
    std::vector<std::string> Result;
    std::size_t Start = 0;
    while (Start <= Text.size())
    {
        const std::size_t End = std::min(Text.find('?', Start), Text.size());
        if (End > Start)
        {
            Result.emplace_back(Text.substr(Start, End - Start));
        }
        Start = End + 1;
    }
    return Result;
}
} // namespace

UWorld* UWorld::CreateWorld(EWorldType Type, UGameInstance* GameInstance, std::string_view MapPath,
                            std::string_view Options)
{
    UWorld* World = NewObject<UWorld>(nullptr);
    World->WorldType = Type;
    World->OwningGameInstance = GameInstance;
    World->MapPath = std::string(MapPath);
    World->Options = SplitOptions(Options);
    return World;
}

// Takes what lies between the last slash and the first dot after it: "/Maps/Arena.Arena" gives
// "Arena".
std::string UWorld::GetMapName() const
{
    std::string_view Path = MapPath;
    const std::size_t Slash = Path.rfind('/');
    if (Slash != std::string_view::npos)
    {
        Path.remove_prefix(Slash + 1);
    }
    const std::size_t Dot = Path.find('.');
    if (Dot != std::string_view::npos)
    {
        Path = Path.substr(0, Dot);
    }
    return std::string(Path);
}

std::optional<std::string> UWorld::GetOption(std::string_view Name) const
{
    // The first match wins. "listen" has no '=', so its whole text is the key and the value is
    // empty; "name=a=b" is split at the first '=' and gives "a=b".
    for (const std::string& Option : Options)
    {
        const std::size_t Equals = Option.find('=');
        const std::string_view Key = std::string_view(Option).substr(0, Equals);
        if (EqualsIgnoreCase(Key, Name))
        {
            return Equals == std::string::npos ? std::string() : Option.substr(Equals + 1);
        }
    }
    return std::nullopt;
}

bool UWorld::HasOption(std::string_view Name) const
{
    return GetOption(Name).has_value();
}

AActor* UWorld::SpawnActor(const UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters)
{
    if (Class == nullptr || !Class->IsChildOf(AActor::StaticClass()) || bTearingDown || IsGarbage())
    {
        return nullptr;
    }
    AActor* Actor = NewObject<AActor>(this, Class, Parameters.Name);
    if (Actor == nullptr)
    {
        return nullptr;
    }
    Actor->SetOwner(Parameters.Owner);
    Actors.push_back(Actor);
    // The owner is set and the actor listed before FinishSpawning runs, so code run by it can
    // already find both. With deferred construction Transform is not used here, and the caller has
    // to finish the spawn.
    if (!Parameters.bDeferConstruction)
    {
        Actor->FinishSpawning(Transform);
    }
    return Actor;
}

std::vector<AActor*> UWorld::GetActorsOfClass(const UClass* Class) const
{
    std::vector<AActor*> Result;
    for (AActor* Actor : Actors)
    {
        // Actors being destroyed can still be listed until RemoveActor, so they are filtered out.
        if (!Actor->IsActorBeingDestroyed() && Actor->IsA(Class))
        {
            Result.push_back(Actor);
        }
    }
    return Result;
}

AActor* UWorld::FindFirstActorOfClass(const UClass* Class) const
{
    for (AActor* Actor : Actors)
    {
        if (!Actor->IsActorBeingDestroyed() && Actor->IsA(Class))
        {
            return Actor;
        }
    }
    return nullptr;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
    return FindFirstActor<APlayerController>();
}

void UWorld::BeginPlay()
{
    if (bBegunPlay || bTearingDown)
    {
        return;
    }
    if (GameMode != nullptr && IsValid(GameMode))
    {
        GameMode->StartPlay();
    }
    // If StartPlay has already dispatched, bBegunPlay makes this call return at once, and the
    // broadcast still follows.
    DispatchBeginPlayToActors();
    OnWorldBeginPlay.Broadcast();
}

void UWorld::DispatchBeginPlayToActors()
{
    if (bBegunPlay)
    {
        return;
    }
    bBegunPlay = true;
    // Actors spawned by these BeginPlays begin play as they finish spawning, so a snapshot is enough.
    const std::vector<AActor*> Snapshot = Actors;
    // Weak pointers, because one actor's BeginPlay may destroy another that is still waiting its
    // turn.
    std::vector<TWeakObjectPtr<AActor>> Alive(Snapshot.begin(), Snapshot.end());
    for (const TWeakObjectPtr<AActor>& Weak : Alive)
    {
        if (AActor* Actor = Weak.Get())
        {
            Actor->DispatchBeginPlay();
        }
    }
}

void UWorld::EndPlay(EEndPlayReason Reason)
{
    // Ending play may remove actors from Actors, so the loop walks a copy.
    const std::vector<AActor*> Snapshot = Actors;
    std::vector<TWeakObjectPtr<AActor>> Alive(Snapshot.begin(), Snapshot.end());
    for (const TWeakObjectPtr<AActor>& Weak : Alive)
    {
        if (AActor* Actor = Weak.Get())
        {
            Actor->RouteEndPlay(Reason);
        }
    }
    bBegunPlay = false;
}

void UWorld::DestroyWorld(EEndPlayReason Reason)
{
    if (IsGarbage())
    {
        return;
    }
    // Actors end play before the teardown flag goes up; from then on SpawnActor returns null and
    // BeginPlay does nothing.
    EndPlay(Reason);
    bTearingDown = true;
    MarkAsGarbage();
}

void UWorld::RemoveActor(AActor* Actor)
{
    Actors.erase(std::remove(Actors.begin(), Actors.end(), Actor), Actors.end());
    if (GameMode == Actor)
    {
        GameMode = nullptr;
    }
}

void UWorld::AddTickFunction(FTickFunction* Function)
{
    TickFunctions.push_back(Function);
}

void UWorld::RemoveTickFunction(FTickFunction* Function)
{
    TickFunctions.erase(std::remove(TickFunctions.begin(), TickFunctions.end(), Function), TickFunctions.end());
}

void UWorld::Tick(float InDeltaSeconds)
{
    // The clocks move before the ticks run, so a tick reads this frame's times.
    ++FrameNumber;
    DeltaSeconds = InDeltaSeconds;
    RealTimeSeconds += InDeltaSeconds;
    if (!bIsPaused)
    {
        TimeSeconds += InDeltaSeconds;
    }
    RunTickGroups(InDeltaSeconds);
}

void UWorld::RunTickGroups(float Delta)
{
    // The frame's plan is fixed at its start: which ticks run (enabled, and allowed by the pause state) and in
    // which group and order.
    const bool bPausedFrame = bIsPaused;
    std::vector<FTickFunction*> Candidates;
    // Maps a tick to its place in Candidates; a prerequisite missing from it is not running this
    // frame and holds nothing back.
    std::unordered_map<const FTickFunction*, std::size_t> IndexOf;
    for (FTickFunction* Function : TickFunctions)
    {
        if (Function->IsTickFunctionEnabled() && (!bPausedFrame || Function->bTickEvenWhenPaused))
        {
            IndexOf[Function] = Candidates.size();
            Candidates.push_back(Function);
        }
    }
    const std::size_t Count = Candidates.size();
    auto LivePrerequisites = [&](const FTickFunction* Function)
    {
        std::vector<std::size_t> Result;
        for (const FTickFunction::FPrerequisite& Prerequisite : Function->Prerequisites)
        {
            if (!Prerequisite.Owner.IsValid())
            {
                continue;
            }
            const auto Found = IndexOf.find(Prerequisite.Function);
            if (Found != IndexOf.end())
            {
                Result.push_back(Found->second);
            }
        }
        return Result;
    };

    // A prerequisite in a later group holds its dependants back to that group. Cycles are cut where found.
    std::vector<int> Group(Count, -1);
    std::vector<char> Resolving(Count, 0);
    // Gives a tick the highest group among its own and its prerequisites', found recursively: a
    // tick of group 0 that follows one of group 2 runs in group 2. The lambda is handed itself as
    // Self because it cannot name itself. Resolving marks the ticks on the current path, so a
    // cycle stops there with that tick's own group.
    auto ResolveGroup = [&](auto& Self, std::size_t Index) -> int
    {
        if (Group[Index] >= 0)
        {
            return Group[Index];
        }
        int Result = static_cast<int>(Candidates[Index]->TickGroup);
        if (Resolving[Index])
        {
            return Result;
        }
        Resolving[Index] = 1;
        for (std::size_t Prerequisite : LivePrerequisites(Candidates[Index]))
        {
            Result = std::max(Result, Self(Self, Prerequisite));
        }
        Resolving[Index] = 0;
        Group[Index] = Result;
        return Result;
    };
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        ResolveGroup(ResolveGroup, Index);
    }

    std::vector<FTickFunction*> Ordered;
    Ordered.reserve(Count);
    std::vector<int> OrderedGroup;
    std::vector<char> State(Count, 0); // 0 new, 1 visiting, 2 placed
    // Appends a tick after its prerequisites of the same group; those in earlier groups are
    // already placed. Ticks registered as 1, 2, 3, with 1 following 3, come out as 3, 1, 2. A tick
    // still being visited is passed over, which is where a cycle is cut.
    auto Place = [&](auto& Self, std::size_t Index, int InGroup) -> void
    {
        if (State[Index] != 0 || Group[Index] != InGroup)
        {
            return;
        }
        State[Index] = 1;
        for (std::size_t Prerequisite : LivePrerequisites(Candidates[Index]))
        {
            Self(Self, Prerequisite, InGroup);
        }
        State[Index] = 2;
        Ordered.push_back(Candidates[Index]);
        OrderedGroup.push_back(InGroup);
    };
    constexpr int GroupCount = static_cast<int>(ETickingGroup::PostUpdateWork) + 1;
    for (int InGroup = 0; InGroup < GroupCount; ++InGroup)
    {
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            Place(Place, Index, InGroup);
        }
    }

    const int PhysicsHandOffBefore = static_cast<int>(ETickingGroup::PostPhysics);
    bool bHandedOff = false;
    for (std::size_t Index = 0; Index < Ordered.size(); ++Index)
    {
        // The hand-off goes out once per frame, before the first tick of PostPhysics or later; if
        // there is none, it goes out after the loop.
        if (!bHandedOff && OrderedGroup[Index] >= PhysicsHandOffBefore)
        {
            bHandedOff = true;
            OnPhysicsHandOff.Broadcast(this, Delta);
        }
        FTickFunction* Function = Ordered[Index];
        // An earlier tick of this frame may have ended or disabled this one; its memory lives until the frame's end.
        if (Function->RegisteredWorld == this && Function->IsTickFunctionEnabled())
        {
            Function->ExecuteTick(Delta);
        }
    }
    if (!bHandedOff)
    {
        OnPhysicsHandOff.Broadcast(this, Delta);
    }
}

void UWorld::RunAsyncPhysicsTick(float DeltaTime, float SimTime)
{
    // The lock is held for the whole pass, so AsyncPhysicsTickActor must not add or remove async
    // actors on this thread: std::mutex is not recursive.
    std::lock_guard<std::mutex> Guard(AsyncPhysicsMutex);
    for (AActor* Actor : AsyncPhysicsActors)
    {
        Actor->AsyncPhysicsTickActor(DeltaTime, SimTime);
    }
}

void UWorld::AddAsyncPhysicsActor(AActor* Actor)
{
    std::lock_guard<std::mutex> Guard(AsyncPhysicsMutex);
    if (std::find(AsyncPhysicsActors.begin(), AsyncPhysicsActors.end(), Actor) == AsyncPhysicsActors.end())
    {
        AsyncPhysicsActors.push_back(Actor);
    }
}

void UWorld::RemoveAsyncPhysicsActor(AActor* Actor)
{
    // Waits for a running pass to finish, so once this returns that pass no longer touches the
    // actor.
    std::lock_guard<std::mutex> Guard(AsyncPhysicsMutex);
    AsyncPhysicsActors.erase(std::remove(AsyncPhysicsActors.begin(), AsyncPhysicsActors.end(), Actor),
                             AsyncPhysicsActors.end());
}
