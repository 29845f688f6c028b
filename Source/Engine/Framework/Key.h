// An input key by its engine name ("W", "SpaceBar", "LeftMouseButton", "Gamepad_DPad_Up", "MouseWheelAxis").
#pragma once

#include <string>
#include <string_view>

// Names compare ignoring ASCII case; the empty key names nothing.
struct FKey
{
    FKey() = default;
    FKey(std::string_view InName) : Name(InName) {}
    FKey(const char* InName) : Name(InName != nullptr ? InName : "") {}

    const std::string& GetName() const { return Name; }
    bool IsValid() const { return !Name.empty(); }
    // The lower-case form keys are stored under.
    std::string GetLookupName() const
    {
        std::string Lower = Name;
        for (char& Char : Lower)
        {
            if (Char >= 'A' && Char <= 'Z')
            {
                Char = static_cast<char>(Char - 'A' + 'a');
            }
        }
        return Lower;
    }
    friend bool operator==(const FKey& A, const FKey& B) { return A.GetLookupName() == B.GetLookupName(); }

    std::string Name;
};
