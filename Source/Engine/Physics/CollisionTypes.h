// The small enums and records of collision: channels, responses, what a shape takes part in, how a query treats a
// shape, and the object states of a physics body.
#pragma once

#include <array>
#include <cstdint>

// The channels a shape can be of and respond to. The numbering is fixed: a shape's query filter word 0 carries
// bit (1 << channel) for every channel the shape blocks, so PhysicsBody is bit 0x20.
enum class ECollisionChannel : std::uint8_t
{
    WorldStatic = 0,
    WorldDynamic = 1,
    Pawn = 2,
    Visibility = 3,
    Camera = 4,
    PhysicsBody = 5,
    Vehicle = 6,
    Destructible = 7,
};
inline constexpr int CollisionChannelCount = 8;

enum class ECollisionResponse : std::uint8_t
{
    Ignore,
    Overlap,
    Block,
};

// Which halves of the collision system a shape takes part in.
enum class ECollisionEnabled : std::uint8_t
{
    NoCollision,
    QueryOnly,   // traces, sweeps and overlaps only
    PhysicsOnly, // contacts only
    QueryAndPhysics,
};

inline bool CollisionEnabledHasQuery(ECollisionEnabled Enabled)
{
    return Enabled == ECollisionEnabled::QueryOnly || Enabled == ECollisionEnabled::QueryAndPhysics;
}
inline bool CollisionEnabledHasPhysics(ECollisionEnabled Enabled)
{
    return Enabled == ECollisionEnabled::PhysicsOnly || Enabled == ECollisionEnabled::QueryAndPhysics;
}

// A query filter's verdict on one shape: skip it, report it without stopping, or let it end the query.
enum class EQueryHitType : std::uint8_t
{
    None,
    Touch,
    Block,
};

// How the solver currently treats a body.
enum class EObjectStateType : std::uint8_t
{
    Static,
    Kinematic,
    Sleeping,
    Dynamic,
};

// What a body can ever be: never moved, moved by the game, or simulated (Rigid bodies may also sleep).
enum class EParticleType : std::uint8_t
{
    Static,
    Kinematic,
    Rigid,
};

// The response of a shape to each channel.
struct FCollisionResponseContainer
{
    std::array<ECollisionResponse, CollisionChannelCount> Responses{};

    FCollisionResponseContainer() { Responses.fill(ECollisionResponse::Block); }
    explicit FCollisionResponseContainer(ECollisionResponse All) { Responses.fill(All); }

    ECollisionResponse GetResponse(ECollisionChannel Channel) const { return Responses[static_cast<int>(Channel)]; }
    void SetResponse(ECollisionChannel Channel, ECollisionResponse Response)
    {
        Responses[static_cast<int>(Channel)] = Response;
    }
    void SetAllChannels(ECollisionResponse Response) { Responses.fill(Response); }
    bool operator==(const FCollisionResponseContainer& Other) const = default;
};

// The four words a shape carries for query filtering. Word0: blocked channels (bit per channel); Word1: overlapped
// channels; Word2: the shape's own object channel (as a bit); Word3 is free for the owner's use.
struct FCollisionFilterData
{
    std::uint32_t Word0 = 0;
    std::uint32_t Word1 = 0;
    std::uint32_t Word2 = 0;
    std::uint32_t Word3 = 0;
    bool operator==(const FCollisionFilterData& Other) const = default;
};

inline constexpr std::uint32_t CollisionChannelBit(ECollisionChannel Channel)
{
    return 1u << static_cast<std::uint32_t>(Channel);
}

// The filter words for an object of ObjectType with these responses.
inline FCollisionFilterData MakeQueryFilterData(ECollisionChannel ObjectType,
                                                const FCollisionResponseContainer& Responses)
{
    FCollisionFilterData Data;
    for (int Channel = 0; Channel < CollisionChannelCount; ++Channel)
    {
        const ECollisionResponse Response = Responses.Responses[Channel];
        if (Response == ECollisionResponse::Block)
        {
            Data.Word0 |= 1u << Channel;
        }
        else if (Response == ECollisionResponse::Overlap)
        {
            Data.Word1 |= 1u << Channel;
        }
    }
    Data.Word2 = CollisionChannelBit(ObjectType);
    return Data;
}
