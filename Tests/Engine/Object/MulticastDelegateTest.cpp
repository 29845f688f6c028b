/*
 * Exercises a multicast delegate's listener order, removal by handle, changes made during a
 * broadcast, and bindings tied to an object's lifetime. Listeners append to logs, so both the
 * order and the absence of calls can be compared.
 */
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Derives from UObject so that AddUObject can track its lifetime.
class UTestListener : public UObject
{
    DROVANE_CLASS(UTestListener, UObject)
public:
    void OnEvent(int Value) { Seen.push_back(Value); }
    std::vector<int> Seen;
};
} // namespace

TEST(MulticastDelegate, RunsListenersInOrderAndHonoursRemovalByHandle)
{
    TMulticastDelegate<void(int)> Event;
    std::vector<std::string> Log;
    const FDelegateHandle First = Event.Add([&](int V) { Log.push_back("first " + std::to_string(V)); });
    const FDelegateHandle Second = Event.Add([&](int V) { Log.push_back("second " + std::to_string(V)); });
    EXPECT_TRUE(First.IsValid());
    EXPECT_FALSE(First == Second);
    Event.Broadcast(1);
    EXPECT_TRUE(Event.Remove(First));
    EXPECT_FALSE(Event.Remove(First)) << "a handle removes once";
    EXPECT_FALSE(Event.Remove(FDelegateHandle())) << "an empty handle names nothing";
    Event.Broadcast(2);
    EXPECT_EQ(Log, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
    Event.Clear();
    EXPECT_FALSE(Event.IsBound());
}

TEST(MulticastDelegate, ChangesDuringABroadcastTakeEffectSafely)
{
    TMulticastDelegate<void()> Event;
    std::vector<std::string> Log;
    FDelegateHandle Victim;
    FDelegateHandle Self;
    // The lambda captures Self and Victim by reference, because both handles are assigned after it
    // is created but before it runs.
    Self = Event.Add(
        [&]
        {
            Log.push_back("self-removing");
            Event.Remove(Self);
            Event.Remove(Victim);
            Event.Add([&] { Log.push_back("added during broadcast"); });
        });
    Victim = Event.Add([&] { Log.push_back("victim"); });
    Event.Add([&] { Log.push_back("last"); });
    Event.Broadcast();
    Event.Broadcast();
    // The first broadcast skips the removed victim and does not reach the new listener; the second
    // runs "last" and then the addition.
    EXPECT_EQ(Log, (std::vector<std::string>{"self-removing", "last", "last", "added during broadcast"}));
}

TEST(MulticastDelegate, WeakBindingsStopWhenTheirObjectIsDestroyed)
{
    TMulticastDelegate<void(int)> Event;
    UTestListener* Kept = NewObject<UTestListener>(nullptr);
    UTestListener* Doomed = NewObject<UTestListener>(nullptr);
    Event.AddUObject(Kept, &UTestListener::OnEvent);
    Event.AddUObject(Doomed, &UTestListener::OnEvent);
    Event.Broadcast(1);
    Doomed->MarkAsGarbage();
    Event.Broadcast(2);
    EXPECT_EQ(Kept->Seen, (std::vector<int>{1, 2}));
    // Reading Doomed here relies on its memory lasting until CollectGarbage.
    EXPECT_EQ(Doomed->Seen, (std::vector<int>{1}));
    Event.RemoveAll(Kept);
    // Doomed was never unbound explicitly, so a binding to a destroyed object must not count as
    // bound.
    EXPECT_FALSE(Event.IsBound());
    Kept->MarkAsGarbage();
    CollectGarbage();
}
