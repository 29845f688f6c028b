// Named collision profiles ("BlockAll", "NoCollision", "PhysicsActor", ...): what a component collides as and
// how it responds to every channel.
#pragma once

#include "Engine/Physics/CollisionTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FCollisionProfile
{
    std::string Name;
    ECollisionEnabled CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    ECollisionChannel ObjectType = ECollisionChannel::WorldStatic;
    FCollisionResponseContainer Responses;
};

// The built-in profiles in a fixed order: NoCollision, BlockAll, OverlapAll, BlockAllDynamic, OverlapAllDynamic,
// PhysicsActor, Pawn, Vehicle, InvisibleWall.
const std::vector<FCollisionProfile>& GetCollisionProfiles();

// The profile of that name (ignoring ASCII case); nullopt for an unknown name.
std::optional<FCollisionProfile> FindCollisionProfile(std::string_view Name);
