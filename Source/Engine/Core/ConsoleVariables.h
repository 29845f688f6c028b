// The registry of named engine settings ("r.ScreenPercentage", ...) that code and quality presets set from text
// and read back typed, with callbacks for the systems that must react to a change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class EConsoleVariableType
{
    Int,
    Float,
    String,
    Bool,
};

// One variable. Its value may be read and set from any thread; change callbacks run on the thread that set it,
// after the new value is in place, without any registry lock held.
class FConsoleVariable
{
public:
    using FChangeCallback = std::function<void(FConsoleVariable&)>;

    // A default text that does not fit the type leaves the value at 0, 0.0, false or empty.
    FConsoleVariable(std::string Name, EConsoleVariableType Type, std::string DefaultText, std::string Help);
    FConsoleVariable(const FConsoleVariable&) = delete;
    FConsoleVariable& operator=(const FConsoleVariable&) = delete;

    const std::string& GetName() const { return Name; }
    const std::string& GetHelp() const { return Help; }
    EConsoleVariableType GetType() const { return Type; }

    // Sets the value from text by the variable's type, with FParse's spellings (Parse.h): an Int takes an integer
    // or any number truncated toward zero (saturated), a Float any number within the float range, a Bool a bool
    // word or a number (non-zero is true), a String any text. False, and no change, when the text does not fit.
    // Callbacks run only when the stored value changed.
    [[nodiscard]] bool Set(std::string_view Text);
    void SetInt(std::int32_t Value);
    void SetFloat(float Value); // a non-finite value is refused (no change)
    void SetBool(bool Value);

    // Reads convert between types: a Float reads as int truncated toward zero (saturated), a Bool as 0 or 1, a
    // String as its parsed number or 0; GetString gives the decimal text of a number ("1", "0.5"; floats in their
    // shortest round-trip form) and "true"/"false" for a Bool.
    std::int32_t GetInt() const;
    float GetFloat() const;
    bool GetBool() const;
    std::string GetString() const;

    // The value the variable was registered with, as text, and a return to it (callbacks run when it changes).
    const std::string& GetDefaultText() const { return DefaultText; }
    void ResetToDefault();

    // Returns a handle for RemoveOnChanged.
    std::uint64_t AddOnChanged(FChangeCallback Callback);
    void RemoveOnChanged(std::uint64_t Handle);

private:
    enum class EStoreResult
    {
        Refused,
        Unchanged,
        Changed,
    };
    EStoreResult StoreText(std::string_view Text); // parses and stores under the lock
    void NotifyChanged();

    const std::string Name;
    const EConsoleVariableType Type;
    const std::string DefaultText;
    const std::string Help;

    mutable std::mutex Mutex;  // guards the fields below
    std::int64_t IntValue = 0; // Int and Bool
    float FloatValue = 0.0f;   // Float
    std::string StringValue;   // String
    std::vector<std::pair<std::uint64_t, std::shared_ptr<FChangeCallback>>> Callbacks;
    std::uint64_t NextCallbackHandle = 1;
};

// Names are unique ignoring ASCII case. Variables live as long as their registry; pointers to them stay valid.
class FConsoleVariables
{
public:
    // The process-wide registry.
    static FConsoleVariables& Get();

    // Registers a variable with its default, or returns the variable already registered under that name when it
    // has the same type (its value is left alone). Nullptr when the name is empty or taken by another type.
    FConsoleVariable* RegisterInt(std::string_view Name, std::int32_t Default, std::string_view Help = {});
    FConsoleVariable* RegisterFloat(std::string_view Name, float Default, std::string_view Help = {});
    FConsoleVariable* RegisterString(std::string_view Name, std::string_view Default, std::string_view Help = {});
    FConsoleVariable* RegisterBool(std::string_view Name, bool Default, std::string_view Help = {});

    // Nullptr when no variable has that name (ignoring ASCII case).
    FConsoleVariable* Find(std::string_view Name) const;

    // Every variable, ordered by lower-case name.
    std::vector<FConsoleVariable*> GetAll() const;

private:
    FConsoleVariable* Register(std::string_view Name, EConsoleVariableType Type, std::string DefaultText,
                               std::string_view Help);

    mutable std::mutex Mutex;                                           // guards Variables
    std::map<std::string, std::unique_ptr<FConsoleVariable>> Variables; // by lower-case name
};
