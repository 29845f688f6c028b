// The run-time description of an engine object class: its name, its base class and how to construct one.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class UObject;

// One per C++ class that carries DROVANE_CLASS; lives for the whole process. Classes are compared by address.
class UClass
{
public:
    using FFactory = UObject* (*)();

    // Name is the C++ class name without its prefix letter ("AKorvathVehicle" -> "KorvathVehicle").
    UClass(std::string_view CppName, const UClass* InSuperClass, FFactory InFactory);
    UClass(const UClass&) = delete;
    UClass& operator=(const UClass&) = delete;

    const std::string& GetName() const { return Name; }
    const UClass* GetSuperClass() const { return SuperClass; }
    // True for this class and every class derived from Base.
    bool IsChildOf(const UClass* Base) const;
    // False for abstract classes, which NewObject refuses.
    bool CanConstruct() const { return Factory != nullptr; }

    // The classes described so far (a class is described when its StaticClass() is first called), in that order.
    static std::vector<const UClass*> GetAllClasses();
    // The first described class whose name matches, ignoring ASCII case; nullptr when none does.
    static const UClass* FindClass(std::string_view ClassName);

private:
    friend UObject* ConstructObjectOfClass(UObject*, const UClass*, std::string_view);

    std::string Name;
    const UClass* SuperClass = nullptr;
    FFactory Factory = nullptr;
};

namespace ObjectPrivate
{
template <typename T> UClass::FFactory MakeFactory()
{
    if constexpr (std::is_abstract_v<T>)
    {
        return nullptr;
    }
    else
    {
        return []() -> UObject* { return new T(); };
    }
}
} // namespace ObjectPrivate

// Placed first in the body of every engine object class: gives it `Super` and its UClass. Instances are made only
// through NewObject (or CreateDefaultSubobject), never with new or on the stack.
#define DROVANE_CLASS(ThisClass, SuperClassType)                                                                       \
public:                                                                                                                \
    using Super = SuperClassType;                                                                                      \
    static const UClass* StaticClass()                                                                                 \
    {                                                                                                                  \
        static const UClass Class(#ThisClass, SuperClassType::StaticClass(), ObjectPrivate::MakeFactory<ThisClass>()); \
        return &Class;                                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:
