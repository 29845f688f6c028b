/*
 * Decodes in one pass over the bytes. The lead byte sets the sequence length, its payload bits and
 * the smallest value that length may encode; continuation bytes add six bits each, and the result
 * is checked before it is stored. After a failure the index moves on by one byte, so the next byte
 * is tried as a new lead.
 */
#include "Engine/Slate/Utf8.h"

#include <cstdint>

std::u32string DecodeUtf8(std::string_view Text)
{
    constexpr char32_t Replacement = 0xFFFD;
    std::u32string Result;
    Result.reserve(Text.size());
    std::size_t Index = 0;
    while (Index < Text.size())
    {
        const auto Lead = static_cast<std::uint8_t>(Text[Index]);
        std::size_t Length = 0;
        char32_t CodePoint = 0;
        char32_t Minimum = 0;
        if (Lead < 0x80)
        {
            Result.push_back(Lead);
            ++Index;
            continue;
        }
        if ((Lead & 0xE0) == 0xC0)
        {
            Length = 2;
            CodePoint = Lead & 0x1F;
            Minimum = 0x80;
        }
        else if ((Lead & 0xF0) == 0xE0)
        {
            Length = 3;
            CodePoint = Lead & 0x0F;
            Minimum = 0x800;
        }
        else if ((Lead & 0xF8) == 0xF0)
        {
            Length = 4;
            CodePoint = Lead & 0x07;
            Minimum = 0x10000;
        }
        // Length is still 0 for a stray continuation byte or a lead from 0xF8 up. The size test
        // prevents reading past a truncated end.
        bool bValid = Length != 0 && Index + Length <= Text.size();
        for (std::size_t Offset = 1; bValid && Offset < Length; ++Offset)
        {
            const auto Continuation = static_cast<std::uint8_t>(Text[Index + Offset]);
            bValid = (Continuation & 0xC0) == 0x80;
            // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
            CodePoint = (CodePoint << 6) | (Continuation & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are malformed too.
        bValid = bValid && CodePoint >= Minimum && CodePoint <= 0x10FFFF && (CodePoint < 0xD800 || CodePoint > 0xDFFF);
        if (bValid)
        {
            Result.push_back(CodePoint);
            Index += Length;
        }
        else
        {
            Result.push_back(Replacement);
            ++Index;
        }
    }
    return Result;
}
