// FGuid: a 128-bit identifier made of four 32-bit words, all zero when unset; new ones come from the operating
// system's random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class EGuidFormats : uint8_t
{
    // 32 upper-case hex digits: "00000000000000000000000000000000".
    Digits,
    // 32 lower-case hex digits.
    DigitsLower,
    // 8-4-4-4-12 upper-case hex digits: "00000000-0000-0000-0000-000000000000".
    DigitsWithHyphens,
    // The same in braces: "{00000000-0000-0000-0000-000000000000}".
    DigitsWithHyphensInBraces,
};

struct FGuid
{
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t C = 0;
    uint32_t D = 0;

    constexpr FGuid() = default;
    constexpr FGuid(uint32_t InA, uint32_t InB, uint32_t InC, uint32_t InD) : A(InA), B(InB), C(InC), D(InD) {}

    // 128 random bits, never all zero.
    static FGuid NewGuid();

    // Any word non-zero.
    constexpr bool IsValid() const { return (A | B | C | D) != 0; }
    void Invalidate() { A = B = C = D = 0; }

    // The words in order A, B, C, D, each as 8 hex digits (most significant first).
    std::string ToString(EGuidFormats Format = EGuidFormats::Digits) const;
    // Reads any of the formats above (hex digits in either case); nothing for other text.
    static std::optional<FGuid> Parse(std::string_view Text);

    constexpr bool operator==(const FGuid& G) const { return A == G.A && B == G.B && C == G.C && D == G.D; }
    constexpr bool operator!=(const FGuid& G) const { return !(*this == G); }
    // Lexicographic on A, B, C, D.
    constexpr bool operator<(const FGuid& G) const
    {
        return A != G.A ? A < G.A : (B != G.B ? B < G.B : (C != G.C ? C < G.C : D < G.D));
    }
};

// A hash mixing all 128 bits, for unordered containers.
uint32_t GetTypeHash(const FGuid& Guid);

template <> struct std::hash<FGuid>
{
    std::size_t operator()(const FGuid& Guid) const noexcept { return GetTypeHash(Guid); }
};
