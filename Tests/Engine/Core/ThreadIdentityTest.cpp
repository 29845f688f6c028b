/*
 * Checks that the game and physics roles belong to the thread that claimed them and that a cleared
 * role belongs to no later thread.
 */
#include "Engine/Core/ThreadIdentity.h"

#include <gtest/gtest.h>
#include <thread>

TEST(ThreadIdentity, EachRoleBelongsToTheThreadThatClaimedIt)
{
    FThreadIdentity::MarkGameThread();
    // Starts as the opposite of the expected result, so a worker that never wrote it would fail
    // the test.
    bool bWorkerIsGame = true;
    bool bWorkerIsPhysics = false;
    bool bPhysicsIsPhysics = false;
    std::thread Physics(
        [&]
        {
            FThreadIdentity::MarkPhysicsThread();
            bPhysicsIsPhysics = FThreadIdentity::IsInPhysicsThread();
            bWorkerIsGame = FThreadIdentity::IsInGameThread();
        });
    // Joining makes the worker's writes visible before the flags are read.
    Physics.join();
    EXPECT_TRUE(bPhysicsIsPhysics);
    EXPECT_FALSE(bWorkerIsGame);
    EXPECT_TRUE(FThreadIdentity::IsInGameThread());
    EXPECT_FALSE(FThreadIdentity::IsInPhysicsThread());

    // A new thread may be given the id of a joined one, so the role is cleared before Other
    // starts.
    FThreadIdentity::ClearPhysicsThread();
    std::thread Other([&] { bWorkerIsPhysics = FThreadIdentity::IsInPhysicsThread(); });
    Other.join();
    EXPECT_FALSE(bWorkerIsPhysics);
}
