/*
 * Builds map definitions in code and registers them by name; a driving map's world is filled when
 * its Build callback spawns the environment actor for the track id it captured.
 */
#include "Drovane/KorvathMaps.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/KorvathGameMode.h"
#include "Drovane/KorvathStartScreenGameMode.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"

#include <string>

namespace
{
FMapDefinition MakeTrackMap(const char* TrackId)
{
    FMapDefinition Map;
    Map.GameModeClass = AKorvathGameMode::StaticClass();
    // The lambda keeps the bare pointer, so TrackId must outlive the registration; the string
    // literals passed below do.
    Map.Build = [TrackId](UWorld& World)
    {
        FActorSpawnParameters Parameters;
        Parameters.Name = "Environment";
        // Deferred so that TrackIdentifier is set before FinishSpawning completes the actor.
        Parameters.bDeferConstruction = true;
        if (AKorvathEnvironment* Environment = World.SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters))
        {
            Environment->TrackIdentifier = TrackId;
            Environment->FinishSpawning(FTransform::Identity);
        }
    };
    return Map;
}
} // namespace

void RegisterKorvathMaps()
{
    FMapRegistry::RegisterMap(KorvathMaps::Exhibition, MakeTrackMap("exhibition"));
    FMapRegistry::RegisterMap(KorvathMaps::BasicTest, MakeTrackMap("basic-test"));
    FMapRegistry::RegisterMap(KorvathMaps::ObstacleCourse, MakeTrackMap("obstacle-course"));
    if (!FMapRegistry::DoesMapExist(KorvathMaps::MainScreen))
    {
        FMapDefinition StartMap;
        StartMap.GameModeClass = AKorvathStartScreenGameMode::StaticClass();
        FMapRegistry::RegisterMap(KorvathMaps::MainScreen, StartMap);
    }
}
