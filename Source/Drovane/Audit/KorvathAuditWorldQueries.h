// What the audits look for in a world: the start-screen controller and the vehicle that play, the actors that
// should exist once each, and the engine sounds left playing. Game thread only.
#pragma once

#include <cstdint>

class AKorvathEnvironment;
class AKorvathStartScreenController;
class AKorvathVehicle;
class UWorld;

// The first actor of the class in the world's actor order that has begun play, skipping actors being destroyed;
// nullptr when there is none (or no world).
AKorvathStartScreenController* FindStartScreenController(const UWorld* World);
AKorvathVehicle* FindPlayingVehicle(const UWorld* World);

// Actors of the class in the world, whether or not they have begun play; 0 without a world. CountHuds counts
// every HUD class.
std::int32_t CountVehicles(const UWorld* World);
std::int32_t CountEnvironments(const UWorld* World);
std::int32_t CountHuds(const UWorld* World);

// The environment has its open floor body, the apron every track lies on.
bool HasApronFloor(const AKorvathEnvironment& Environment);

// Engine-sound synthesisers that play: those in World (bOtherWorlds false) or those anywhere else (true), so that
// one left over from a previous level shows up in the second count.
std::int32_t CountPlayingEngineSounds(const UWorld* World, bool bOtherWorlds);
