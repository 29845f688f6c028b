/*
 * Checks the object system's class lookup, naming, weak pointers, destruction and iteration.
 * Destruction has two phases: MarkAsGarbage takes an object and its inners out of use at once,
 * while CollectGarbage frees the memory later. The test classes record each phase separately, in a
 * destroy log and a free counter. The fixture resets both before a test, then destroys and
 * collects the remaining test objects after it.
 */
#include "Engine/Object/Object.h"
#include "Engine/Object/ObjectRegistry.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Shared by all test objects and reset in SetUp; the log shows the order of destruction, the
// counter how many destructors ran.
std::vector<std::string> GDestroyLog;
std::int32_t GFreed = 0;

// Logs its name when destruction begins and counts itself when its memory is released, so tests
// can tell the two moments apart.
class UTestThing : public UObject
{
    DROVANE_CLASS(UTestThing, UObject)
public:
    ~UTestThing() override { ++GFreed; }

protected:
    void BeginDestroy() override { GDestroyLog.push_back(GetName()); }
};

class UTestDerivedThing : public UTestThing
{
    DROVANE_CLASS(UTestDerivedThing, UTestThing)
};

// The pure virtual method makes this class impossible to construct, which the class test needs.
class UTestAbstract : public UObject
{
    DROVANE_CLASS(UTestAbstract, UObject)
public:
    virtual void Pure() = 0;
};

// Destroys and frees whatever a test left behind.
class ObjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GDestroyLog.clear();
        GFreed = 0;
        // Counts are compared against this baseline because other objects may already be alive.
        BaseLive = FObjectRegistry::NumLiveObjects();
    }
    void TearDown() override
    {
        // The loop walks a returned list, so destroying objects does not disturb it. An inner
        // object may already have gone with its outer; marking it again does nothing, and its
        // memory lasts until the collection below.
        for (UTestThing* Thing : GetObjectsOfClass<UTestThing>())
        {
            Thing->MarkAsGarbage();
        }
        CollectGarbage();
    }
    std::int32_t BaseLive = 0;
};
} // namespace

TEST(ObjectClass, NamesHierarchyAndLookup)
{
    // The registered name drops the leading U.
    EXPECT_EQ(UTestDerivedThing::StaticClass()->GetName(), "TestDerivedThing");
    EXPECT_TRUE(UTestDerivedThing::StaticClass()->IsChildOf(UTestThing::StaticClass()));
    EXPECT_TRUE(UTestDerivedThing::StaticClass()->IsChildOf(UObject::StaticClass()));
    EXPECT_FALSE(UTestThing::StaticClass()->IsChildOf(UTestDerivedThing::StaticClass()));
    EXPECT_EQ(UClass::FindClass("testderivedTHING"), UTestDerivedThing::StaticClass());
    // Lookup ignores case but needs the whole name; a prefix finds nothing.
    EXPECT_EQ(UClass::FindClass("TestDerived"), nullptr);
    EXPECT_FALSE(UTestAbstract::StaticClass()->CanConstruct());
    // Creation reports failure by returning null, both for an abstract class and for an unsuitable
    // one.
    EXPECT_EQ(NewObject<UTestAbstract>(nullptr), nullptr);
    // A class that is not the requested one or derived from it is refused.
    EXPECT_EQ(NewObject<UTestDerivedThing>(nullptr, UTestThing::StaticClass()), nullptr);
}

TEST_F(ObjectFixture, NamesAreUniqueWithinTheOuterAndFreeAgainAfterDestroy)
{
    UTestThing* Outer = NewObject<UTestThing>(nullptr, "Outer");
    UTestThing* OtherOuter = NewObject<UTestThing>(nullptr, "OtherOuter");
    ASSERT_NE(Outer, nullptr);
    UTestThing* First = NewObject<UTestThing>(Outer, "SteelFixtures");
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetPathName(), "Outer.SteelFixtures");
    EXPECT_EQ(NewObject<UTestThing>(Outer, "steelfixtures"), nullptr) << "names compare ignoring case";
    EXPECT_NE(NewObject<UTestThing>(OtherOuter, "SteelFixtures"), nullptr) << "another outer has its own names";
    EXPECT_EQ(FindObjectInOuter(Outer, "STEELFIXTURES"), First);

    // Every rebuild destroys and recreates the same names within one frame.
    for (int Rebuild = 0; Rebuild < 3; ++Rebuild)
    {
        UObject* Current = FindObjectInOuter(Outer, "SteelFixtures");
        ASSERT_NE(Current, nullptr) << "rebuild " << Rebuild;
        Current->MarkAsGarbage();
        // The name is released by the destruction itself, without waiting for a collection;
        // otherwise the creation below would return null.
        EXPECT_EQ(FindObjectInOuter(Outer, "SteelFixtures"), nullptr) << "rebuild " << Rebuild;
        UTestThing* Again = NewObject<UTestThing>(Outer, "SteelFixtures");
        ASSERT_NE(Again, nullptr) << "rebuild " << Rebuild;
        EXPECT_EQ(Again->GetName(), "SteelFixtures");
    }

    UTestThing* AutoA = NewObject<UTestThing>(Outer);
    UTestThing* AutoB = NewObject<UTestThing>(Outer);
    ASSERT_NE(AutoA, nullptr);
    ASSERT_NE(AutoB, nullptr);
    EXPECT_NE(AutoA->GetName(), AutoB->GetName());
    // Generated names start with the class name and an underscore; rfind from position 0 acts as a
    // starts-with test.
    EXPECT_EQ(AutoA->GetName().rfind("TestThing_", 0), 0u) << AutoA->GetName();
}

TEST_F(ObjectFixture, WeakPointersReadNullOnceTheObjectIsDestroyed)
{
    // Each row picks how the target dies, and whether a collection and a new object follow before
    // the weak pointers are read.
    struct FCase
    {
        const char* Name;
        bool bDestroyOuterInstead;
        bool bReuseSlot;
    };
    const FCase Cases[] = {
        {"object destroyed", false, false},
        {"outer destroyed", true, false},
        {"slot reused by a new object", false, true},
    };
    for (const FCase& Case : Cases)
    {
        UTestThing* Outer = NewObject<UTestThing>(nullptr);
        UTestThing* Thing = NewObject<UTestThing>(Outer, "Target");
        TWeakObjectPtr<UTestThing> Weak(Thing);
        // The same object is also tracked through its base class, which must give the same answer.
        TWeakObjectPtr<UObject> WeakBase(Thing);
        ASSERT_EQ(Weak.Get(), Thing) << Case.Name;
        (Case.bDestroyOuterInstead ? static_cast<UObject*>(Outer) : Thing)->MarkAsGarbage();
        // The raw pointer may be inspected here because the memory has not yet been collected.
        EXPECT_FALSE(IsValid(Thing)) << Case.Name;
        EXPECT_EQ(Cast<UTestThing>(Thing), nullptr) << Case.Name;
        if (Case.bReuseSlot)
        {
            // Collecting first lets the new object take over the freed slot. The weak pointers
            // must not mistake it for the old target, even though its name and outer match.
            CollectGarbage();
            NewObject<UTestThing>(Outer, "Target");
        }
        EXPECT_EQ(Weak.Get(), nullptr) << Case.Name;
        EXPECT_FALSE(WeakBase.IsValid()) << Case.Name;
        // Stale means the pointer once had a target; the default-constructed one below is null but
        // not stale.
        EXPECT_TRUE(Weak.IsStale()) << Case.Name;
        // Clears the case's remaining objects, including a replacement target; in the row that
        // already destroyed the outer, this has no further effect.
        Outer->MarkAsGarbage();
        CollectGarbage();
    }
    EXPECT_FALSE(TWeakObjectPtr<UTestThing>().IsStale());
}

TEST_F(ObjectFixture, DestroyGoesInnermostFirstAndFreesAtCollection)
{
    UTestThing* Root = NewObject<UTestThing>(nullptr, "Root");
    UTestThing* A = NewObject<UTestThing>(Root, "A");
    NewObject<UTestThing>(A, "A1");
    NewObject<UTestThing>(Root, "B");
    EXPECT_EQ(FObjectRegistry::NumLiveObjects(), BaseLive + 4);

    Root->MarkAsGarbage();
    // A repeated call must change nothing: the log below holds four entries, not eight.
    Root->MarkAsGarbage();
    // BeginDestroy runs outer to inner; newest sibling first.
    EXPECT_EQ(GDestroyLog, (std::vector<std::string>{"Root", "B", "A", "A1"}));
    EXPECT_EQ(FObjectRegistry::NumLiveObjects(), BaseLive);
    EXPECT_EQ(GFreed, 0) << "memory stays valid until the collection";
    // A destroyed object can still be read until it is collected.
    EXPECT_EQ(Root->GetName(), "Root");
    CollectGarbage();
    EXPECT_EQ(GFreed, 4);
    // Pending objects are those destroyed but not yet freed.
    EXPECT_EQ(FObjectRegistry::NumPendingFree(), 0);
}

TEST_F(ObjectFixture, DestroyAllTakesEveryObjectNewestRootFirstAndFreesThem)
{
    UTestThing* Older = NewObject<UTestThing>(nullptr, "Older");
    NewObject<UTestThing>(Older, "OlderInner");
    UTestThing* Newer = NewObject<UTestThing>(nullptr, "Newer");
    NewObject<UTestThing>(Newer, "NewerInner");
    UTestThing* Pending = NewObject<UTestThing>(nullptr, "Pending");
    Pending->MarkAsGarbage();
    const TWeakObjectPtr<UTestThing> Weak(Older);
    // Drops the "Pending" entry, so the log covers DestroyAllObjects alone.
    GDestroyLog.clear();

    DestroyAllObjects();
    EXPECT_EQ(GDestroyLog, (std::vector<std::string>{"Newer", "NewerInner", "Older", "OlderInner"}));
    // The count is compared with 0, not BaseLive, because objects from outside the test are
    // destroyed too.
    EXPECT_EQ(FObjectRegistry::NumLiveObjects(), 0);
    EXPECT_EQ(FObjectRegistry::NumPendingFree(), 0);
    // Four objects destroyed by the call plus the one already pending.
    EXPECT_EQ(GFreed, 5) << "the object already destroyed is freed too";
    EXPECT_TRUE(Weak.IsStale());

    // The object system goes on as before: the name is free again.
    UTestThing* Again = NewObject<UTestThing>(nullptr, "Older");
    ASSERT_NE(Again, nullptr);
    // Nothing else survived, so the new object is the only one alive.
    EXPECT_EQ(FObjectRegistry::NumLiveObjects(), 1);
}

TEST_F(ObjectFixture, IterationByClassSeesLiveObjectsInCreationOrder)
{
    UTestThing* Plain = NewObject<UTestThing>(nullptr, "Plain");
    UTestDerivedThing* Derived = NewObject<UTestDerivedThing>(nullptr, "Derived");
    UTestThing* Doomed = NewObject<UTestThing>(nullptr, "Doomed");
    Doomed->MarkAsGarbage();
    // A slot freed by the collection is reused; creation order must still hold.
    CollectGarbage();
    UTestThing* Late = NewObject<UTestThing>(nullptr, "Late");

    // A query for the base class includes derived objects, so Derived appears in both lists.
    EXPECT_EQ(GetObjectsOfClass<UTestThing>(), (std::vector<UTestThing*>{Plain, Derived, Late}));
    EXPECT_EQ(GetObjectsOfClass<UTestDerivedThing>(), (std::vector<UTestDerivedThing*>{Derived}));

    std::vector<std::string> Visited;
    // The first visit changes the set being walked. Derived is destroyed before its turn and must
    // be skipped, and the object created meanwhile must not be visited, yet the walk still reaches
    // Late.
    FObjectRegistry::ForEachObjectOfClass(UTestThing::StaticClass(),
                                          [&](UObject* Object)
                                          {
                                              Visited.push_back(Object->GetName());
                                              if (Object == Plain)
                                              {
                                                  Derived->MarkAsGarbage();
                                                  NewObject<UTestThing>(nullptr, "BornDuringWalk");
                                              }
                                          });
    EXPECT_EQ(Visited, (std::vector<std::string>{"Plain", "Late"}));
}
