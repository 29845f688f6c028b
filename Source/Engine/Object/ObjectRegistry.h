// The table of live engine objects: the slots that weak pointers name, and iteration over live objects by class.
#pragma once

#include "Engine/Object/Object.h"

#include <cstdint>
#include <functional>
#include <vector>

// Game-thread only, like the objects themselves.
class FObjectRegistry
{
public:
    // The live object in a slot if its serial still matches, else nullptr.
    static UObject* Resolve(std::int32_t SlotIndex, std::uint32_t Serial);
    // The serial of a live object's slot; 0 for null or destroyed objects (serials start at 1).
    static std::uint32_t GetSerial(const UObject* Object);
    static std::int32_t GetSlotIndex(const UObject* Object);

    // Objects that are alive (created and not destroyed).
    static std::int32_t NumLiveObjects();
    // Objects destroyed but not yet freed by CollectGarbage().
    static std::int32_t NumPendingFree();

    // Calls Visit for every live object of Class or a class derived from it, in creation order. Objects created
    // during the walk are not visited; objects destroyed during it are skipped.
    static void ForEachObjectOfClass(const UClass* Class, const std::function<void(UObject*)>& Visit);
};

// The live objects of class T (and derived classes), in creation order.
template <typename T> std::vector<T*> GetObjectsOfClass()
{
    std::vector<T*> Result;
    FObjectRegistry::ForEachObjectOfClass(T::StaticClass(),
                                          [&Result](UObject* Object)
                                          {
                                              if (T* Typed = Cast<T>(Object))
                                              {
                                                  Result.push_back(Typed);
                                              }
                                          });
    return Result;
}
