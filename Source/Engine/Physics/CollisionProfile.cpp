/*
 * Builds the table of built-in collision profiles and looks them up by name. MakeProfile gives
 * every channel the same response, and BuildProfiles then changes single channels where a profile
 * differs. The table is made on the first call to GetCollisionProfiles and shared from then on,
 * while FindCollisionProfile returns a copy that callers can change freely.
 */
#include "Engine/Physics/CollisionProfile.h"

#include <algorithm>
#include <cctype>

namespace
{
FCollisionProfile MakeProfile(std::string Name, ECollisionEnabled Enabled, ECollisionChannel ObjectType,
                              ECollisionResponse All)
{
    FCollisionProfile Profile;
    Profile.Name = std::move(Name);
    Profile.CollisionEnabled = Enabled;
    Profile.ObjectType = ObjectType;
    // Overwrites every channel, so exceptions have to be set on the returned profile.
    Profile.Responses.SetAllChannels(All);
    return Profile;
}

std::vector<FCollisionProfile> BuildProfiles()
{
    using enum ECollisionChannel;
    std::vector<FCollisionProfile> Profiles;
    Profiles.push_back(
        MakeProfile("NoCollision", ECollisionEnabled::NoCollision, WorldStatic, ECollisionResponse::Ignore));
    Profiles.push_back(
        MakeProfile("BlockAll", ECollisionEnabled::QueryAndPhysics, WorldStatic, ECollisionResponse::Block));
    // Query only: such shapes are found by traces, sweeps and overlaps but make no contacts.
    Profiles.push_back(
        MakeProfile("OverlapAll", ECollisionEnabled::QueryOnly, WorldStatic, ECollisionResponse::Overlap));
    Profiles.push_back(
        MakeProfile("BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, WorldDynamic, ECollisionResponse::Block));
    Profiles.push_back(
        MakeProfile("OverlapAllDynamic", ECollisionEnabled::QueryOnly, WorldDynamic, ECollisionResponse::Overlap));
    Profiles.push_back(
        MakeProfile("PhysicsActor", ECollisionEnabled::QueryAndPhysics, PhysicsBody, ECollisionResponse::Block));
    FCollisionProfile PawnProfile =
        MakeProfile("Pawn", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::Pawn, ECollisionResponse::Block);
    // A pawn's capsule lets sight lines through.
    PawnProfile.Responses.SetResponse(Visibility, ECollisionResponse::Ignore);
    // With Visibility (bit 3) ignored, MakeQueryFilterData yields a blocked word of 0xF7 rather
    // than 0xFF.
    Profiles.push_back(PawnProfile);
    Profiles.push_back(MakeProfile("Vehicle", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::Vehicle,
                                   ECollisionResponse::Block));
    FCollisionProfile Wall =
        MakeProfile("InvisibleWall", ECollisionEnabled::QueryAndPhysics, WorldStatic, ECollisionResponse::Block);
    // Ignoring Visibility and Camera clears bits 3 and 4, leaving 0xE7: the wall still stops
    // bodies but not those two channels.
    Wall.Responses.SetResponse(Visibility, ECollisionResponse::Ignore);
    Wall.Responses.SetResponse(Camera, ECollisionResponse::Ignore);
    Profiles.push_back(Wall);
    return Profiles;
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    // The sizes must be compared first, because std::equal reads as many characters from B as A
    // has.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char L, char R) {
                                                  // std::tolower is undefined for negative values
                                                  // other than EOF, which a plain char may hold, hence
                                                  // the casts.
                                                  return std::tolower(static_cast<unsigned char>(L)) ==
                                                         std::tolower(static_cast<unsigned char>(R));
                                              });
}
} // namespace

const std::vector<FCollisionProfile>& GetCollisionProfiles()
{
    // Initialised once, even with concurrent first calls, and never changed, so the returned
    // reference stays valid until program exit.
    static const std::vector<FCollisionProfile> Profiles = BuildProfiles();
    return Profiles;
}

std::optional<FCollisionProfile> FindCollisionProfile(std::string_view Name)
{
    for (const FCollisionProfile& Profile : GetCollisionProfiles())
    {
        if (EqualsIgnoreCase(Profile.Name, Name))
        {
            return Profile;
        }
    }
    return std::nullopt;
}
