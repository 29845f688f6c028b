// Which thread is the game thread and which the physics thread, so code can check where it runs.
#pragma once

struct FThreadIdentity
{
    // Marks the calling thread; a later mark moves the role to the new caller.
    static void MarkGameThread();
    static void MarkPhysicsThread();
    // Forgets the physics thread (its thread ends when a world's physics stops).
    static void ClearPhysicsThread();

    // False until a thread has been marked for the role.
    static bool IsInGameThread();
    static bool IsInPhysicsThread();
};
