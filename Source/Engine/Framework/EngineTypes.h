// The small enums and rule records shared by actors, components and worlds.
#pragma once

#include <cstdint>

// When in the frame a tick function runs. The physics hand-off of the frame sits between DuringPhysics and
// PostPhysics, so PostPhysics ticks see the bodies where the last physics steps left them.
enum class ETickingGroup : std::uint8_t
{
    PrePhysics,
    DuringPhysics,
    PostPhysics,
    PostUpdateWork,
};

enum class EEndPlayReason : std::uint8_t
{
    Destroyed,       // the actor or component was destroyed
    LevelTransition, // the world ended for a level travel
    Quit,            // the application is shutting down
};

enum class EComponentMobility : std::uint8_t
{
    Static,
    Stationary,
    Movable,
};

enum class EWorldType : std::uint8_t
{
    None,
    Game,
    Editor,
    PIE,
    EditorPreview,
    GamePreview,
    GameRPC,
    Inactive,
};

// The kinds that play the game: the game itself and the play-in-editor, game-preview and RPC kinds.
inline bool IsGameWorldType(EWorldType Type)
{
    return Type == EWorldType::Game || Type == EWorldType::PIE || Type == EWorldType::GamePreview ||
           Type == EWorldType::GameRPC;
}

enum class ETravelFailure : std::uint8_t
{
    LoadMapFailure, // the map exists but could not be loaded
    PackageMissing, // no map of that name
};

// Whether a move carries velocity into the physics body (None) or jumps it there (TeleportPhysics).
enum class ETeleportType : std::uint8_t
{
    None,
    TeleportPhysics,
};

enum class EAttachmentRule : std::uint8_t
{
    KeepRelative, // the relative value stays; the world value follows the new parent
    KeepWorld,    // the world value stays; the relative value is recomputed
    SnapToTarget, // the relative value is reset (location and rotation zero, scale one)
};

struct FAttachmentTransformRules
{
    EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
    EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
    EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
    // Simulated child bodies become part of the parent's body (the physics module acts on it).
    bool bWeldSimulatedBodies = false;

    static const FAttachmentTransformRules KeepRelativeTransform;
    static const FAttachmentTransformRules KeepWorldTransform;
    static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
    static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

inline const FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform{
    EAttachmentRule::KeepRelative, EAttachmentRule::KeepRelative, EAttachmentRule::KeepRelative, false};
inline const FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform{
    EAttachmentRule::KeepWorld, EAttachmentRule::KeepWorld, EAttachmentRule::KeepWorld, false};
inline const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale{
    EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false};
inline const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale{
    EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, false};

enum class EDetachmentRule : std::uint8_t
{
    KeepRelative,
    KeepWorld,
};

struct FDetachmentTransformRules
{
    EDetachmentRule LocationRule = EDetachmentRule::KeepWorld;
    EDetachmentRule RotationRule = EDetachmentRule::KeepWorld;
    EDetachmentRule ScaleRule = EDetachmentRule::KeepWorld;

    static const FDetachmentTransformRules KeepRelativeTransform;
    static const FDetachmentTransformRules KeepWorldTransform;
};

inline const FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform{
    EDetachmentRule::KeepRelative, EDetachmentRule::KeepRelative, EDetachmentRule::KeepRelative};
inline const FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform{
    EDetachmentRule::KeepWorld, EDetachmentRule::KeepWorld, EDetachmentRule::KeepWorld};
