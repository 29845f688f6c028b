// A reference to an engine object that does not keep it alive and reads null once the object is destroyed.
#pragma once

#include "Engine/Object/ObjectRegistry.h"

#include <cstdint>

// Names the object's registry slot and the slot's serial at the time of assignment; a destroyed object's slot
// changes serial, so the pointer stops resolving even if the slot is reused. Game-thread only.
template <typename T> class TWeakObjectPtr
{
public:
    TWeakObjectPtr() = default;
    TWeakObjectPtr(const T* Object) { Assign(Object); }
    TWeakObjectPtr& operator=(const T* Object)
    {
        Assign(Object);
        return *this;
    }

    // The object while it is alive, else nullptr.
    T* Get() const
    {
        return SlotIndex >= 0 ? static_cast<T*>(static_cast<UObject*>(FObjectRegistry::Resolve(SlotIndex, Serial)))
                              : nullptr;
    }
    bool IsValid() const { return Get() != nullptr; }
    // True when the pointer was set to an object that has since been destroyed (false for one never set).
    bool IsStale() const { return SlotIndex >= 0 && Get() == nullptr; }
    void Reset()
    {
        SlotIndex = -1;
        Serial = 0;
    }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return IsValid(); }

    // Equal when they were set to the same object (or both to none), alive or not.
    friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr& B)
    {
        return A.SlotIndex == B.SlotIndex && A.Serial == B.Serial;
    }

private:
    void Assign(const T* Object)
    {
        const UObject* Base = Object;
        if (Base == nullptr || Base->IsGarbage())
        {
            Reset();
            return;
        }
        SlotIndex = FObjectRegistry::GetSlotIndex(Base);
        Serial = FObjectRegistry::GetSerial(Base);
    }

    std::int32_t SlotIndex = -1;
    std::uint32_t Serial = 0;
};
