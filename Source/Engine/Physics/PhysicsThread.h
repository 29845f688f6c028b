// The physics thread: runs a scene's fixed steps on a thread of its own, batch by batch, while the game thread waits
// at its hand-off. The step length is 1 / PhysicsHz (switch -PhysicsHz=, default 200, at least 40 so a step never
// exceeds 0.025 s), rounded to a float and widened, as the actors' physics callback receives it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class FPhysicsScene;

class FPhysicsThread
{
public:
    explicit FPhysicsThread(FPhysicsScene& InScene);
    ~FPhysicsThread();
    FPhysicsThread(const FPhysicsThread&) = delete;
    FPhysicsThread& operator=(const FPhysicsThread&) = delete;

    // Seconds; read from the command line once.
    static double GetFixedStepSeconds();

    // Game thread: adds FrameSeconds of game time, runs every whole step that the accumulated time now holds (at
    // most MaxStepsPerFrame; time beyond is dropped) on the physics thread, and returns when they are done. Before
    // each batch BeforeBatch runs on the physics thread. Returns the number of steps run.
    std::int32_t Advance(double FrameSeconds, const std::function<void()>& BeforeBatch = {});
    static constexpr std::int32_t MaxStepsPerFrame = 40;

private:
    void Run();

    FPhysicsScene& Scene;
    double Accumulated = 0.0; // s of game time not yet stepped; game thread only
    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Done;
    std::int32_t PendingSteps = 0; // guarded by Mutex
    const std::function<void()>* PendingBefore = nullptr;
    bool bBusy = false;
    bool bStop = false;
    std::thread Thread;
};
