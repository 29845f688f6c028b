// The physics of one world: its physics scene and physics thread, the frame's hand-off that runs the fixed steps
// (calling AsyncPhysicsTickActor of every actor that enables it before each step), and afterwards, on the game
// thread, the simulated components' transforms and the hit events.
#pragma once

#include "Engine/Object/Object.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class AActor;
class FPhysicsScene;
class FPhysicsThread;
class UPrimitiveComponent;
class UWorld;

class UWorldPhysicsScene : public UObject
{
    DROVANE_CLASS(UWorldPhysicsScene, UObject)

public:
    UWorldPhysicsScene();
    ~UWorldPhysicsScene() override;

    // The world's physics, made on first use; nullptr without a world.
    static UWorldPhysicsScene* Get(UWorld* World);
    static std::shared_ptr<FPhysicsScene> GetScene(UWorld* World);

    const std::shared_ptr<FPhysicsScene>& GetScene() const { return Scene; }
    // Steps run so far.
    std::uint64_t GetStepCount() const;

    // The frame's physics: runs the steps the frame's time holds (nothing while the world is paused), then moves
    // simulated components to their bodies and raises hit events. The world calls it between its DuringPhysics
    // and PostPhysics tick groups.
    void HandOff(UWorld* World, float DeltaSeconds);

protected:
    void BeginDestroy() override;

private:
    friend class UPrimitiveComponent;
    void Initialise(UWorld* World);
    void AddSimulatedComponent(UPrimitiveComponent* Component);
    void DispatchHitEvents();

    std::shared_ptr<FPhysicsScene> Scene;
    std::unique_ptr<FPhysicsThread> Thread;
    std::vector<TWeakObjectPtr<UPrimitiveComponent>> SimulatedComponents;
    std::vector<AActor*> AsyncTickActors; // this batch's actors; read by the physics thread while the game waits
    std::int32_t CallbackHandle = 0;
    TWeakObjectPtr<UWorld> OwnerWorld;
};
