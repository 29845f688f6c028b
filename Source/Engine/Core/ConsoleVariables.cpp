/*
 * Keeps named settings whose values enter as text, are stored by type and can be read back as
 * another type. The typed setters format their argument and, like ResetToDefault, go through Set,
 * which parses in StoreText and then calls NotifyChanged if the value changed. The registry's
 * mutex guards only its map, while each variable has its own mutex for its value and callbacks.
 * Neither is held here when a callback runs, so callbacks can use both the variable and the
 * registry.
 */
#include "Engine/Core/ConsoleVariables.h"

#include "Engine/Core/Parse.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// Works on bytes without a locale, so registry keys do not depend on system settings and non-ASCII
// bytes pass unchanged.
std::string ToLowerAscii(std::string_view Text)
{
    std::string Lower(Text);
    for (char& C : Lower)
    {
        if (C >= 'A' && C <= 'Z')
        {
            C = static_cast<char>(C - 'A' + 'a');
        }
    }
    return Lower;
}

// to_chars without a precision writes the shortest text that identifies the float, so 0.1f becomes
// "0.1" and not the long digits of its double value.
std::string FloatText(float Value)
{
    char Buffer[32];
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
    return Error == std::errc() ? std::string(Buffer, End) : std::string("0");
}

// Rejects NaN, infinities and magnitudes beyond float before the cast, which would be undefined
// for an out-of-range finite value.
std::optional<float> ToFloat(double Value)
{
    if (!std::isfinite(Value) || std::fabs(Value) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        return std::nullopt;
    }
    return static_cast<float>(Value);
}
} // namespace

// Parses through StoreText instead of Set, so construction never notifies. A refused default
// leaves the field initialisers in place. The body reads the member DefaultText because the
// parameter has already been moved from.
FConsoleVariable::FConsoleVariable(std::string InName, EConsoleVariableType InType, std::string InDefaultText,
                                   std::string InHelp)
    : Name(std::move(InName)), Type(InType), DefaultText(std::move(InDefaultText)), Help(std::move(InHelp))
{
    (void)StoreText(DefaultText);
}

// Parses and stores under the lock but only reports the outcome. Notifying from here would
// deadlock as soon as a callback read the variable, because std::mutex is not recursive.
FConsoleVariable::EStoreResult FConsoleVariable::StoreText(std::string_view Text)
{
    // Compares with the old value first, so setting 5 over 5 gives Unchanged and no callback runs.
    const auto Store = [](auto& Field, auto Value)
    {
        const bool bChanged = Field != Value;
        Field = Value;
        return bChanged ? EStoreResult::Changed : EStoreResult::Unchanged;
    };
    std::lock_guard Lock(Mutex);
    switch (Type)
    {
    case EConsoleVariableType::Int:
    {
        // Integer text is tried first; other numbers take the detour through double, so "2.7" is
        // stored as 2.
        std::optional<std::int32_t> Value = FParse::Int32(Text);
        if (!Value)
        {
            const std::optional<double> Number = FParse::Number(Text);
            Value = Number ? FParse::SaturateToInt32(*Number) : std::nullopt;
        }
        return Value ? Store(IntValue, static_cast<std::int64_t>(*Value)) : EStoreResult::Refused;
    }
    case EConsoleVariableType::Float:
    {
        const std::optional<double> Number = FParse::Number(Text);
        const std::optional<float> Value = Number ? ToFloat(*Number) : std::nullopt;
        return Value ? Store(FloatValue, *Value) : EStoreResult::Refused;
    }
    case EConsoleVariableType::Bool:
    {
        // Bool words come first, then numbers, where "0.5" counts as true. The result is kept in
        // IntValue as 0 or 1, which lets GetInt and GetFloat treat Bool like Int.
        std::optional<bool> Value = FParse::Bool(Text);
        if (!Value)
        {
            if (const std::optional<double> Number = FParse::Number(Text))
            {
                Value = *Number != 0.0;
            }
        }
        return Value ? Store(IntValue, static_cast<std::int64_t>(*Value ? 1 : 0)) : EStoreResult::Refused;
    }
    case EConsoleVariableType::String:
        return Store(StringValue, std::string(Text));
    }
    return EStoreResult::Refused;
}

// StoreText has released the lock before the callbacks start. Another thread may set the variable
// in between, so a callback that reads it can see a newer value than the one that triggered it. An
// unchanged value still returns true.
bool FConsoleVariable::Set(std::string_view Text)
{
    const EStoreResult Result = StoreText(Text);
    if (Result == EStoreResult::Changed)
    {
        NotifyChanged();
    }
    return Result != EStoreResult::Refused;
}

// Converts to the variable's own kind first: a Bool takes 7 as true, and a Float takes the nearest
// float, so 16777217 becomes 16777216. Int and String receive the decimal digits.
void FConsoleVariable::SetInt(std::int32_t Value)
{
    switch (Type)
    {
    case EConsoleVariableType::Float:
        SetFloat(static_cast<float>(Value));
        return;
    case EConsoleVariableType::Bool:
        SetBool(Value != 0);
        return;
    default:
        (void)Set(std::to_string(Value));
        return;
    }
}

// StoreText decides what the text means for the type: 2.7f sets an Int to 2, a Bool to true and a
// String to "2.7".
void FConsoleVariable::SetFloat(float Value)
{
    if (!std::isfinite(Value))
    {
        return;
    }
    (void)Set(FloatText(Value));
}

// Bool and String get the words, while Int gets "1" or "0" because it is parsed as a number.
void FConsoleVariable::SetBool(bool Value)
{
    if (Type == EConsoleVariableType::Float)
    {
        SetFloat(Value ? 1.0f : 0.0f);
        return;
    }
    (void)Set(Type == EConsoleVariableType::Bool || Type == EConsoleVariableType::String ? (Value ? "true" : "false")
                                                                                         : (Value ? "1" : "0"));
}

std::int32_t FConsoleVariable::GetInt() const
{
    std::lock_guard Lock(Mutex);
    switch (Type)
    {
    case EConsoleVariableType::Int:
    case EConsoleVariableType::Bool:
        // Loses nothing, since StoreText only puts 32-bit values, 0 or 1 into IntValue.
        return static_cast<std::int32_t>(IntValue);
    case EConsoleVariableType::Float:
        return FParse::SaturateToInt32(FloatValue).value_or(0);
    case EConsoleVariableType::String:
    {
        // Same order as for storing an Int: "12" parses directly, "12.9" goes through double and
        // reads as 12, and text that is no number reads as 0.
        if (const std::optional<std::int32_t> Value = FParse::Int32(StringValue))
        {
            return *Value;
        }
        const std::optional<double> Number = FParse::Number(StringValue);
        return Number ? FParse::SaturateToInt32(*Number).value_or(0) : 0;
    }
    }
    return 0;
}

float FConsoleVariable::GetFloat() const
{
    std::lock_guard Lock(Mutex);
    switch (Type)
    {
    case EConsoleVariableType::Int:
    case EConsoleVariableType::Bool:
        return static_cast<float>(IntValue);
    case EConsoleVariableType::Float:
        return FloatValue;
    case EConsoleVariableType::String:
    {
        const std::optional<double> Number = FParse::Number(StringValue);
        // A number too large for float reads as 0, not as infinity.
        return Number ? ToFloat(*Number).value_or(0.0f) : 0.0f;
    }
    }
    return 0.0f;
}

bool FConsoleVariable::GetBool() const
{
    // Locks only in this branch, because GetFloat and GetInt take the same non-recursive mutex
    // themselves. Type is const and needs no lock.
    if (Type == EConsoleVariableType::String)
    {
        std::lock_guard Lock(Mutex);
        if (const std::optional<bool> Value = FParse::Bool(StringValue))
        {
            return *Value;
        }
        const std::optional<double> Number = FParse::Number(StringValue);
        return Number && *Number != 0.0;
    }
    return Type == EConsoleVariableType::Float ? GetFloat() != 0.0f : GetInt() != 0;
}

std::string FConsoleVariable::GetString() const
{
    std::lock_guard Lock(Mutex);
    switch (Type)
    {
    case EConsoleVariableType::Int:
        return std::to_string(IntValue);
    case EConsoleVariableType::Bool:
        return IntValue != 0 ? "true" : "false";
    case EConsoleVariableType::Float:
        return FloatText(FloatValue);
    case EConsoleVariableType::String:
        return StringValue;
    }
    return {};
}

void FConsoleVariable::ResetToDefault()
{
    (void)Set(DefaultText);
}

// Handles count up from 1 and are not reused after removal, so 0 is never issued and an old handle
// cannot remove a later callback.
std::uint64_t FConsoleVariable::AddOnChanged(FChangeCallback Callback)
{
    std::lock_guard Lock(Mutex);
    const std::uint64_t Handle = NextCallbackHandle++;
    Callbacks.emplace_back(Handle, std::make_shared<FChangeCallback>(std::move(Callback)));
    return Handle;
}

// An unknown handle does nothing. A notification that has already taken its snapshot still calls
// the removed callback.
void FConsoleVariable::RemoveOnChanged(std::uint64_t Handle)
{
    std::lock_guard Lock(Mutex);
    for (auto It = Callbacks.begin(); It != Callbacks.end(); ++It)
    {
        if (It->first == Handle)
        {
            Callbacks.erase(It);
            return;
        }
    }
}

void FConsoleVariable::NotifyChanged()
{
    // A copy, so that a callback may add or remove callbacks or set this variable again.
    std::vector<std::shared_ptr<FChangeCallback>> Snapshot;
    {
        std::lock_guard Lock(Mutex);
        Snapshot.reserve(Callbacks.size());
        for (const auto& Entry : Callbacks)
        {
            // Sharing ownership keeps the function object alive while it runs, even if it removes
            // itself.
            Snapshot.push_back(Entry.second);
        }
    }
    for (const auto& Callback : Snapshot)
    {
        // Calling an empty std::function would throw, so such entries are skipped.
        if (*Callback)
        {
            (*Callback)(*this);
        }
    }
}

FConsoleVariables& FConsoleVariables::Get()
{
    // Created on first use with thread-safe initialisation, so static initialisers elsewhere can
    // register variables whatever their order.
    static FConsoleVariables Registry;
    return Registry;
}

FConsoleVariable* FConsoleVariables::Register(std::string_view Name, EConsoleVariableType Type, std::string DefaultText,
                                              std::string_view Help)
{
    if (Name.empty())
    {
        return nullptr;
    }
    std::string Key = ToLowerAscii(Name);
    // Held across the lookup and the insertion, so two threads registering the same name end up
    // with one variable.
    std::lock_guard Lock(Mutex);
    const auto Found = Variables.find(Key);
    if (Found != Variables.end())
    {
        return Found->second->GetType() == Type ? Found->second.get() : nullptr;
    }
    auto Variable =
        std::make_unique<FConsoleVariable>(std::string(Name), Type, std::move(DefaultText), std::string(Help));
    // Taken before the unique_ptr moves into the map. The variable itself stays where it is on the
    // heap, so the pointer remains valid.
    FConsoleVariable* Result = Variable.get();
    Variables.emplace(std::move(Key), std::move(Variable));
    return Result;
}

FConsoleVariable* FConsoleVariables::RegisterInt(std::string_view Name, std::int32_t Default, std::string_view Help)
{
    return Register(Name, EConsoleVariableType::Int, std::to_string(Default), Help);
}

FConsoleVariable* FConsoleVariables::RegisterFloat(std::string_view Name, float Default, std::string_view Help)
{
    // StoreText would refuse a non-finite default, so it is replaced by 0 and the default text
    // matches the stored value.
    return Register(Name, EConsoleVariableType::Float, FloatText(std::isfinite(Default) ? Default : 0.0f), Help);
}

FConsoleVariable* FConsoleVariables::RegisterString(std::string_view Name, std::string_view Default,
                                                    std::string_view Help)
{
    return Register(Name, EConsoleVariableType::String, std::string(Default), Help);
}

FConsoleVariable* FConsoleVariables::RegisterBool(std::string_view Name, bool Default, std::string_view Help)
{
    return Register(Name, EConsoleVariableType::Bool, Default ? "true" : "false", Help);
}

FConsoleVariable* FConsoleVariables::Find(std::string_view Name) const
{
    const std::string Key = ToLowerAscii(Name);
    std::lock_guard Lock(Mutex);
    const auto Found = Variables.find(Key);
    return Found == Variables.end() ? nullptr : Found->second.get();
}

// The list is a copy made under the lock, so callers can walk it while other threads register more
// variables.
std::vector<FConsoleVariable*> FConsoleVariables::GetAll() const
{
    std::lock_guard Lock(Mutex);
    std::vector<FConsoleVariable*> All;
    All.reserve(Variables.size());
    for (const auto& Entry : Variables)
    {
        All.push_back(Entry.second.get());
    }
    return All;
}
