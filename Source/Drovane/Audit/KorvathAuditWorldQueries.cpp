/*
 * Answers an audit's questions about a world by scanning its actors, or the object registry for
 * sounds, on each call. Nothing is cached, so an answer holds only for the moment it is asked.
 */
#include "Drovane/Audit/KorvathAuditWorldQueries.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/ObjectRegistry.h"

#include <cstdint>
#include <vector>

namespace
{
template <typename T> T* FindPlaying(const UWorld* World)
{
    if (World == nullptr)
    {
        return nullptr;
    }
    // Actors that have not begun play are passed over; with several playing, the first in the
    // world's order is returned.
    for (T* Actor : World->GetActors<T>())
    {
        if (Actor->HasActorBegunPlay())
        {
            return Actor;
        }
    }
    return nullptr;
}

template <typename T> std::int32_t Count(const UWorld* World)
{
    // Unlike FindPlaying, this also counts actors that have not begun play.
    return World != nullptr ? static_cast<std::int32_t>(World->GetActors<T>().size()) : 0;
}
} // namespace

AKorvathStartScreenController* FindStartScreenController(const UWorld* World)
{
    return FindPlaying<AKorvathStartScreenController>(World);
}

AKorvathVehicle* FindPlayingVehicle(const UWorld* World)
{
    return FindPlaying<AKorvathVehicle>(World);
}

std::int32_t CountVehicles(const UWorld* World)
{
    return Count<AKorvathVehicle>(World);
}

std::int32_t CountEnvironments(const UWorld* World)
{
    return Count<AKorvathEnvironment>(World);
}

std::int32_t CountHuds(const UWorld* World)
{
    return Count<AHUD>(World);
}

bool HasApronFloor(const AKorvathEnvironment& Environment)
{
    std::vector<std::uint64_t> RoadBodies;
    // Zero stands for no floor, so it must be set before the call; the road bodies are gathered
    // only because the call fills both.
    std::uint64_t FloorBody = 0;
    Environment.GatherGroundBodies(RoadBodies, FloorBody);
    return FloorBody != 0;
}

std::int32_t CountPlayingEngineSounds(const UWorld* World, bool bOtherWorlds)
{
    std::int32_t Playing = 0;
    for (const UKorvathEngineSound* Sound : GetObjectsOfClass<UKorvathEngineSound>())
    {
        // The inequality flips the world test: of three playing sounds, two of them in World,
        // false counts 2 and true counts 1.
        if (Sound->IsPlaying() && (Sound->GetWorld() == World) != bOtherWorlds)
        {
            ++Playing;
        }
    }
    return Playing;
}
