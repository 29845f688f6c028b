// Objects that are not actors but tick once per frame on the game thread, after the world's tick groups.
#pragma once

#include <cstdint>

class UWorld;

enum class ETickableTickType : std::uint8_t
{
    Conditional, // IsTickable() is asked every frame
    Always,
    Never,
};

// A mix-in: registers itself on construction and leaves on destruction. Game-thread only.
class FTickableGameObject
{
public:
    FTickableGameObject();
    virtual ~FTickableGameObject();
    FTickableGameObject(const FTickableGameObject&) = delete;
    FTickableGameObject& operator=(const FTickableGameObject&) = delete;

    virtual void Tick(float DeltaSeconds) = 0;
    virtual bool IsTickable() const { return true; }
    virtual bool IsTickableWhenPaused() const { return false; }
    virtual bool IsTickableInEditor() const { return false; }
    virtual ETickableTickType GetTickableTickType() const { return ETickableTickType::Conditional; }
    // The world whose frame ticks this object and whose pause holds it; nullptr: ticked with every frame.
    virtual UWorld* GetTickableGameObjectWorld() const { return nullptr; }

    // Ticks, in registration order, every object whose world is World or none: skipped are those of tick type
    // Never, conditional ones that are not tickable, engine objects being destroyed, and (while World is paused)
    // those not tickable when paused. Objects created during the pass tick from the next one.
    static void TickObjects(UWorld* World, float DeltaSeconds);
};
