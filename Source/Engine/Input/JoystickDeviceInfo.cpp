#include "Engine/Input/JoystickDeviceInfo.h"

#include <cstdio>

namespace
{
// GCC and Clang both have a 128-bit integer; the hash needs its wrap-around multiply.
__extension__ typedef unsigned __int128 FUint128;

// FNV-1a over 128 bits.
FUint128 Hash128(const std::string& Text)
{
    const FUint128 Prime = (static_cast<FUint128>(1) << 88) + 0x13B;
    FUint128 Hash = (static_cast<FUint128>(0x6C62272E07BB0142ull) << 64) | 0x62B821756295C58Dull;
    for (const char Char : Text)
    {
        Hash ^= static_cast<unsigned char>(Char);
        Hash *= Prime;
    }
    return Hash;
}
} // namespace

std::string MakeJoystickDeviceId(const FJoystickIdentity& Identity)
{
    // Fields are tagged and separated so that moving text from one field to the next changes the hash.
    std::string Key = "model=" + Identity.ModelGuid + '\n';
    if (!Identity.Serial.empty())
    {
        Key += "serial=" + Identity.Serial;
    }
    else if (!Identity.PhysicalLocation.empty())
    {
        Key += "location=" + Identity.PhysicalLocation;
    }
    else
    {
        Key += "rank=" + std::to_string(Identity.DuplicateIndex);
    }
    const FUint128 Hash = Hash128(Key);
    const auto High = static_cast<unsigned long long>(Hash >> 64);
    const auto Low = static_cast<unsigned long long>(Hash);
    char Text[40];
    std::snprintf(Text, sizeof(Text), "%08llX-%04llX-%04llX-%04llX-%012llX", High >> 32, (High >> 16) & 0xFFFF,
                  High & 0xFFFF, Low >> 48, Low & 0xFFFFFFFFFFFFull);
    return Text;
}
