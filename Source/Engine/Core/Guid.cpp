/*
 * Creates, prints, parses and hashes 128-bit identifiers held as four 32-bit words. New ones are
 * filled by FillRandom, which asks the kernel and otherwise mixes the clock with a counter.
 * ToString and Parse are inverses for each of the four formats, so a change to one layout has to
 * be made in both. SplitMix64 serves both the fallback and the hash.
 */
#include "Engine/Core/Guid.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/random.h>

namespace
{
// Advances State by a fixed step and returns a scrambled copy of it, so successive calls on the
// same State give different results.
uint64_t SplitMix64(uint64_t& State)
{
    State += 0x9E3779B97F4A7C15ull;
    uint64_t Z = State;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
}

// Fills the buffer from the kernel's random source; when that is unavailable, from a mix of the clock and a
// process-wide counter, which is still unique within the process.
void FillRandom(uint32_t (&Words)[4])
{
    size_t Filled = 0;
    auto* Bytes = reinterpret_cast<unsigned char*>(Words);
    // getrandom may be interrupted or deliver only part of the bytes, so the loop keeps asking for
    // the remainder.
    while (Filled < sizeof(Words))
    {
        const ssize_t Count = getrandom(Bytes + Filled, sizeof(Words) - Filled, 0);
        if (Count > 0)
        {
            Filled += static_cast<size_t>(Count);
        }
        else if (Count < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            break;
        }
    }
    if (Filled == sizeof(Words))
    {
        return;
    }
    static std::atomic<uint64_t> Counter{0};
    // The counter tells apart calls that fall on the same clock tick; shifted by 40, it changes
    // bits well above those that move from tick to tick. Words the kernel had partly filled are
    // overwritten below.
    uint64_t State = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (Counter.fetch_add(1, std::memory_order_relaxed) << 40) ^ reinterpret_cast<uintptr_t>(&Counter);
    const uint64_t High = SplitMix64(State);
    const uint64_t Low = SplitMix64(State);
    Words[0] = static_cast<uint32_t>(High >> 32);
    Words[1] = static_cast<uint32_t>(High);
    Words[2] = static_cast<uint32_t>(Low >> 32);
    Words[3] = static_cast<uint32_t>(Low);
}

int HexValue(char Character)
{
    if (Character >= '0' && Character <= '9')
    {
        return Character - '0';
    }
    if (Character >= 'a' && Character <= 'f')
    {
        return Character - 'a' + 10;
    }
    if (Character >= 'A' && Character <= 'F')
    {
        return Character - 'A' + 10;
    }
    return -1;
}
} // namespace

FGuid FGuid::NewGuid()
{
    FGuid Result;
    // Four zero words mean an unset identifier, so such a draw is thrown away and repeated.
    do
    {
        uint32_t Words[4];
        FillRandom(Words);
        Result = FGuid(Words[0], Words[1], Words[2], Words[3]);
    } while (!Result.IsValid());
    return Result;
}

std::string FGuid::ToString(EGuidFormats Format) const
{
    // The longest form, with hyphens and braces, takes 38 characters and a NUL.
    char Buffer[48];
    switch (Format)
    {
    case EGuidFormats::DigitsLower:
        std::snprintf(Buffer, sizeof(Buffer), "%08x%08x%08x%08x", A, B, C, D);
        break;
    case EGuidFormats::DigitsWithHyphens:
        // B and C are each cut into two groups, and the low half of C shares the last group with
        // D. A B of 0x12345678 prints as "1234-5678".
        std::snprintf(Buffer, sizeof(Buffer), "%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFFu, C >> 16,
                      C & 0xFFFFu, D);
        break;
    case EGuidFormats::DigitsWithHyphensInBraces:
        std::snprintf(Buffer, sizeof(Buffer), "{%08X-%04X-%04X-%04X-%04X%08X}", A, B >> 16, B & 0xFFFFu, C >> 16,
                      C & 0xFFFFu, D);
        break;
    case EGuidFormats::Digits:
    default:
        std::snprintf(Buffer, sizeof(Buffer), "%08X%08X%08X%08X", A, B, C, D);
        break;
    }
    return Buffer;
}

std::optional<FGuid> FGuid::Parse(std::string_view Text)
{
    // Without its braces the text goes on to the 36-character case. Braces around 32 plain digits
    // make 34 characters and are refused.
    if (Text.size() == 38)
    {
        if (Text.front() != '{' || Text.back() != '}')
        {
            return std::nullopt;
        }
        Text = Text.substr(1, 36);
    }
    std::string Digits;
    if (Text.size() == 36)
    {
        for (size_t Index = 0; Index < Text.size(); ++Index)
        {
            const bool bHyphenPlace = Index == 8 || Index == 13 || Index == 18 || Index == 23;
            // Hyphens must stand at exactly these four places, which leaves 32 characters in
            // Digits.
            if (bHyphenPlace != (Text[Index] == '-'))
            {
                return std::nullopt;
            }
            if (!bHyphenPlace)
            {
                Digits.push_back(Text[Index]);
            }
        }
    }
    else if (Text.size() == 32)
    {
        Digits.assign(Text);
    }
    else
    {
        return std::nullopt;
    }
    uint32_t Words[4] = {0, 0, 0, 0};
    for (size_t Index = 0; Index < 32; ++Index)
    {
        const int Value = HexValue(Digits[Index]);
        if (Value < 0)
        {
            return std::nullopt;
        }
        // Eight digits go into each word, the most significant first: "0000001F" ends as 0x1F.
        Words[Index / 8] = (Words[Index / 8] << 4) | static_cast<uint32_t>(Value);
    }
    return FGuid(Words[0], Words[1], Words[2], Words[3]);
}

uint32_t GetTypeHash(const FGuid& Guid)
{
    uint64_t State = (static_cast<uint64_t>(Guid.A) << 32) | Guid.B;
    const uint64_t First = SplitMix64(State);
    // The result for A and B is mixed with C and D before the second round, so the hash depends on
    // all four words and on their order.
    State = First ^ ((static_cast<uint64_t>(Guid.C) << 32) | Guid.D);
    const uint64_t Second = SplitMix64(State);
    // Folds the upper half into the lower, so that the bits cut off by the cast still count.
    return static_cast<uint32_t>(Second ^ (Second >> 32));
}
