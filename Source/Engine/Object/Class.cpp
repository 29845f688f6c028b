/*
 * Keeps the process-wide list of UClass objects. Each one adds itself when constructed and is not
 * taken out again, and lookups walk the list under its mutex.
 */
#include "Engine/Object/Class.h"

#include <mutex>

namespace
{
struct FClassList
{
    std::mutex Mutex;
    std::vector<const UClass*> Classes;
};

FClassList& GetClassList()
{
    // Built on first use, so it is ready for a class described during static initialisation,
    // whatever the order of the source files.
    static FClassList List;
    return List;
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t Index = 0; Index < A.size(); ++Index)
    {
        char CharA = A[Index];
        char CharB = B[Index];
        if (CharA >= 'A' && CharA <= 'Z')
        {
            CharA = static_cast<char>(CharA - 'A' + 'a');
        }
        if (CharB >= 'A' && CharB <= 'Z')
        {
            CharB = static_cast<char>(CharB - 'A' + 'a');
        }
        if (CharA != CharB)
        {
            return false;
        }
    }
    return true;
}
} // namespace

UClass::UClass(std::string_view CppName, const UClass* InSuperClass, FFactory InFactory)
    : Name(CppName.size() > 1 ? CppName.substr(1) : CppName), SuperClass(InSuperClass), Factory(InFactory)
{
    FClassList& List = GetClassList();
    std::lock_guard<std::mutex> Guard(List.Mutex);
    List.Classes.push_back(this);
}

bool UClass::IsChildOf(const UClass* Base) const
{
    // The walk starts at this class, so a class is a child of itself. A null Base gives false.
    for (const UClass* Class = this; Class != nullptr; Class = Class->SuperClass)
    {
        if (Class == Base)
        {
            return true;
        }
    }
    return false;
}

std::vector<const UClass*> UClass::GetAllClasses()
{
    FClassList& List = GetClassList();
    std::lock_guard<std::mutex> Guard(List.Mutex);
    // Returns a copy, so the caller can walk it without the lock while further classes are added.
    return List.Classes;
}

const UClass* UClass::FindClass(std::string_view ClassName)
{
    FClassList& List = GetClassList();
    std::lock_guard<std::mutex> Guard(List.Mutex);
    for (const UClass* Class : List.Classes)
    {
        if (EqualsIgnoreCase(Class->GetName(), ClassName))
        {
            return Class;
        }
    }
    return nullptr;
}
