// Events with many listeners: each binding returns a handle that removes it, and bindings tied to an engine
// object are skipped once that object is destroyed.
#pragma once

#include "Engine/Object/WeakObjectPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Names one binding; a default handle names none.
class FDelegateHandle
{
public:
    FDelegateHandle() = default;
    bool IsValid() const { return Id != 0; }
    void Reset() { Id = 0; }
    friend bool operator==(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id == B.Id; }

    // A handle no other binding of the process has.
    static FDelegateHandle MakeNew()
    {
        static std::atomic<std::uint64_t> Counter{0};
        FDelegateHandle Handle;
        Handle.Id = ++Counter;
        return Handle;
    }

private:
    std::uint64_t Id = 0;
};

template <typename Signature> class TMulticastDelegate;

// Listeners run in the order they were added. A listener added during a broadcast first runs in the next one; a
// listener removed during a broadcast, before its turn, does not run. Broadcasts may nest. Game-thread only.
template <typename... ArgTypes> class TMulticastDelegate<void(ArgTypes...)>
{
public:
    using FFunction = std::function<void(ArgTypes...)>;

    FDelegateHandle Add(FFunction Function) { return AddEntry(std::move(Function), nullptr, false); }
    // Runs only while Object is alive; the binding is dropped once it is not.
    FDelegateHandle AddWeak(const UObject* Object, FFunction Function)
    {
        return AddEntry(std::move(Function), Object, true);
    }
    // A member function of an engine object, bound weakly.
    template <typename T> FDelegateHandle AddUObject(T* Object, void (T::*Method)(ArgTypes...))
    {
        return AddWeak(Object, [Object, Method](ArgTypes... Args) { (Object->*Method)(Args...); });
    }

    // True when the handle named a binding of this delegate, which is now removed.
    bool Remove(FDelegateHandle Handle)
    {
        for (FEntry& Entry : Entries)
        {
            if (Entry.Handle == Handle && Entry.Function)
            {
                Entry.Function = nullptr;
                Compact();
                return true;
            }
        }
        return false;
    }
    // Removes every binding tied to Object.
    void RemoveAll(const UObject* Object)
    {
        const TWeakObjectPtr<UObject> Target(Object);
        for (FEntry& Entry : Entries)
        {
            if (Entry.bWeak && Entry.Owner == Target)
            {
                Entry.Function = nullptr;
            }
        }
        Compact();
    }
    void Clear()
    {
        for (FEntry& Entry : Entries)
        {
            Entry.Function = nullptr;
        }
        Compact();
    }

    // True when a binding would run.
    bool IsBound() const
    {
        for (const FEntry& Entry : Entries)
        {
            if (Entry.Function && (!Entry.bWeak || Entry.Owner.IsValid()))
            {
                return true;
            }
        }
        return false;
    }

    void Broadcast(ArgTypes... Args)
    {
        ++BroadcastDepth;
        const std::size_t Count = Entries.size();
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            if (!Entries[Index].Function)
            {
                continue;
            }
            if (Entries[Index].bWeak && !Entries[Index].Owner.IsValid())
            {
                Entries[Index].Function = nullptr;
                continue;
            }
            // A copy, so that the listener may remove itself (or add others) while it runs.
            FFunction Function = Entries[Index].Function;
            Function(Args...);
        }
        --BroadcastDepth;
        Compact();
    }

private:
    struct FEntry
    {
        FFunction Function;
        TWeakObjectPtr<UObject> Owner;
        bool bWeak = false;
        FDelegateHandle Handle;
    };

    FDelegateHandle AddEntry(FFunction Function, const UObject* Owner, bool bWeak)
    {
        if (!Function)
        {
            return FDelegateHandle();
        }
        FEntry Entry;
        Entry.Function = std::move(Function);
        Entry.Owner = Owner;
        Entry.bWeak = bWeak;
        Entry.Handle = FDelegateHandle::MakeNew();
        Entries.push_back(std::move(Entry));
        return Entries.back().Handle;
    }

    // Drops removed bindings, but never while a broadcast is walking the list.
    void Compact()
    {
        if (BroadcastDepth != 0)
        {
            return;
        }
        std::erase_if(Entries, [](const FEntry& Entry) { return !Entry.Function; });
    }

    std::vector<FEntry> Entries;
    std::int32_t BroadcastDepth = 0;
};
