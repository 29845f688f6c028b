/*
 * Checks which tickable objects a TickObjects pass calls, depending on their tick type,
 * IsTickable, their world and the pause state, and what happens when objects end during a pass.
 * Tickables register themselves on construction and drop out on destruction, so a test only has to
 * create them. The passes run on one world, and a second world exists to show that its objects are
 * left alone.
 */
#include "FrameworkTestTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each answer the pass asks for comes from a public field, so one class covers every row of the
// table.
class FTestTickable : public FTickableGameObject
{
public:
    void Tick(float DeltaSeconds) override { ++Ticks; }
    bool IsTickable() const override { return bTickable; }
    bool IsTickableWhenPaused() const override { return bWhenPaused; }
    ETickableTickType GetTickableTickType() const override { return Type; }
    UWorld* GetTickableGameObjectWorld() const override { return World; }

    bool bTickable = true;
    bool bWhenPaused = false;
    ETickableTickType Type = ETickableTickType::Conditional;
    UWorld* World = nullptr;
    int Ticks = 0;
};

// Combines an engine object with a tickable, so it can be marked as garbage while it is still
// registered.
class UTestTickableObject : public UObject, public FTickableGameObject
{
    DROVANE_CLASS(UTestTickableObject, UObject)
public:
    void Tick(float DeltaSeconds) override { ++Ticks; }
    int Ticks = 0;
};
} // namespace

TEST(TickableGameObject, TicksOnlyWhatItsSettingsAndThePauseAllow)
{
    UWorld* Ticking = UWorld::CreateWorld(EWorldType::Game);
    UWorld* Other = UWorld::CreateWorld(EWorldType::Game);
    struct FCase
    {
        const char* Name;
        bool bTickable;
        bool bWhenPaused;
        ETickableTickType Type;
        bool bOwnWorld; // false: the other world
        bool bNoWorld;
        bool bPaused;
        int ExpectedTicks;
    };
    // The "never" row sets both flags to true to show that the type overrules them, and "always"
    // does the same for a false IsTickable. An object without a world is ticked by a pass for any
    // world.
    const FCase Cases[] = {
        {"plain", true, false, ETickableTickType::Conditional, true, false, false, 1},
        {"conditional and not tickable", false, false, ETickableTickType::Conditional, true, false, false, 0},
        {"always ignores IsTickable", false, false, ETickableTickType::Always, true, false, false, 1},
        {"never", true, true, ETickableTickType::Never, true, false, false, 0},
        {"paused", true, false, ETickableTickType::Conditional, true, false, true, 0},
        {"tickable when paused", true, true, ETickableTickType::Conditional, true, false, true, 1},
        {"another world's", true, false, ETickableTickType::Conditional, false, false, false, 0},
        {"no world", true, false, ETickableTickType::Conditional, false, true, false, 1},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh object per case starts at zero ticks and unregisters at the end of the round, so
        // no case sees the object of another.
        FTestTickable Tickable;
        Tickable.bTickable = Case.bTickable;
        Tickable.bWhenPaused = Case.bWhenPaused;
        Tickable.Type = Case.Type;
        Tickable.World = Case.bNoWorld ? nullptr : (Case.bOwnWorld ? Ticking : Other);
        // Set in every round because the world and its pause state are shared by the cases.
        Ticking->SetPaused(Case.bPaused);
        FTickableGameObject::TickObjects(Ticking, 0.1f);
        EXPECT_EQ(Tickable.Ticks, Case.ExpectedTicks) << Case.Name;
    }
    Ticking->SetPaused(false);

    // An engine object stops ticking as soon as it is destroyed; one that ends during a pass is skipped safely.
    struct FKiller : FTickableGameObject
    {
        void Tick(float) override
        {
            // Marking does not free the object, so it is still registered when the pass reaches it
            // and has to be skipped by its garbage state. Resetting Later deletes its object at
            // once, so the pass must notice that the entry is gone before using it.
            Doomed->MarkAsGarbage();
            Later.reset();
        }
        UTestTickableObject* Doomed = nullptr;
        std::unique_ptr<FTestTickable> Later;
    };
    // Registered first, so it runs before the two it ends.
    FKiller Killer;
    UTestTickableObject* Doomed = NewObject<UTestTickableObject>(nullptr);
    Killer.Doomed = Doomed;
    Killer.Later = std::make_unique<FTestTickable>();
    FTickableGameObject::TickObjects(Ticking, 0.1f);
    // Zero because Killer's tick came first in the same pass. The count has to be read before the
    // collection below frees the object.
    EXPECT_EQ(Doomed->Ticks, 0);
    CollectGarbage();
    Ticking->DestroyWorld(EEndPlayReason::Quit);
    Other->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}
