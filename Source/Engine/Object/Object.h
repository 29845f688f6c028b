// The base of every engine object: a name unique within its outer, the outer that owns it, its class, and the
// liveness that weak pointers and iteration observe. Objects are made and destroyed on the game thread only.
#pragma once

#include "Engine/Object/Class.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UWorld;

class UObject
{
public:
    static const UClass* StaticClass();

    virtual ~UObject();
    UObject(const UObject&) = delete;
    UObject& operator=(const UObject&) = delete;

    const std::string& GetName() const { return Name; }
    UObject* GetOuter() const { return Outer; }
    const UClass* GetClass() const { return Class; }
    bool IsA(const UClass* Base) const { return Class->IsChildOf(Base); }
    template <typename T> bool IsA() const { return IsA(T::StaticClass()); }
    // The names of the outer chain and this object joined by '.', outermost first.
    std::string GetPathName() const;
    // The nearest outer of class T, or nullptr.
    template <typename T> T* GetTypedOuter() const;
    // The objects whose outer this is, in creation order; destroyed ones leave the list at once.
    const std::vector<UObject*>& GetInnerObjects() const { return Inners; }

    // Set once destruction has begun: weak pointers and iteration no longer see the object and its name is free
    // for reuse; the memory stays valid until the next CollectGarbage().
    bool IsGarbage() const { return bGarbage; }
    // Destroys this object and, before it, every object inside it (innermost first). Calling it again does nothing.
    void MarkAsGarbage();

    // The world this object lives in: the nearest world among its outers; nullptr outside any world.
    virtual UWorld* GetWorld() const;

protected:
    // Reads the outer, class and name that NewObject prepared for this construction.
    UObject();
    // Called once when destruction begins, before the inner objects are destroyed.
    virtual void BeginDestroy() {}

private:
    friend class FObjectRegistry;
    void DestroyRecursive(bool bOuterIsGoing);
    void DetachFromRegistry(bool bOuterIsGoing);

    std::string Name;
    UObject* Outer = nullptr;
    const UClass* Class = nullptr;
    std::vector<UObject*> Inners;
    std::int32_t SlotIndex = -1; // in the object registry; -1 once garbage
    bool bGarbage = false;
};

// Constructs an object of Class inside Outer (nullptr for none). An empty Name gives the object the first free
// "ClassName_N". Returns nullptr when Class is null or abstract, or when Outer already holds a live object of
// that name (names compare ignoring ASCII case).
UObject* ConstructObjectOfClass(UObject* Outer, const UClass* Class, std::string_view Name = {});

// Cast for engine objects: nullptr for null, for objects of other classes and for destroyed objects.
template <typename T> T* Cast(UObject* Object)
{
    return Object != nullptr && !Object->IsGarbage() ? dynamic_cast<T*>(Object) : nullptr;
}
template <typename T> const T* Cast(const UObject* Object)
{
    return Object != nullptr && !Object->IsGarbage() ? dynamic_cast<const T*>(Object) : nullptr;
}

// An object of Class (which must be T or derived from it) inside Outer; nullptr as ConstructObjectOfClass says.
template <typename T> T* NewObject(UObject* Outer, const UClass* Class, std::string_view Name = {})
{
    if (Class == nullptr || !Class->IsChildOf(T::StaticClass()))
    {
        return nullptr;
    }
    return Cast<T>(ConstructObjectOfClass(Outer, Class, Name));
}
template <typename T> T* NewObject(UObject* Outer = nullptr, std::string_view Name = {})
{
    return NewObject<T>(Outer, T::StaticClass(), Name);
}

// Not null and not destroyed.
inline bool IsValid(const UObject* Object)
{
    return Object != nullptr && !Object->IsGarbage();
}

// The live object named Name (ignoring ASCII case) directly inside Outer (nullptr: among objects without outer).
UObject* FindObjectInOuter(const UObject* Outer, std::string_view Name);

// Frees the memory of every object destroyed since the last call, innermost first. The frame loop calls it at the
// end of each frame, when no code holds raw pointers to destroyed objects any more.
void CollectGarbage();

// Destroys every object still alive, outermost objects newest first (each with its inner objects), and frees them
// with everything pending: the end of a program, so that the objects made for the process's lifetime (loaded
// materials and textures, sound waves) go with it rather than being left for the system to reclaim. Objects made
// afterwards are ordinary objects again.
void DestroyAllObjects();

template <typename T> T* UObject::GetTypedOuter() const
{
    for (UObject* Current = Outer; Current != nullptr; Current = Current->Outer)
    {
        if (T* Typed = Cast<T>(Current))
        {
            return Typed;
        }
    }
    return nullptr;
}
