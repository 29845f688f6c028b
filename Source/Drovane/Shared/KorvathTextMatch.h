// ASCII case-insensitive tests of names: map names, test profiles and component names.
#pragma once

#include <string_view>

namespace KorvathText
{
// Shifts only A to Z, whatever the locale; bytes of non-ASCII UTF-8 characters pass unchanged and
// so must match exactly.
inline char LowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

inline bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        if (LowerAscii(A[I]) != LowerAscii(B[I]))
        {
            return false;
        }
    }
    return true;
}

inline bool StartsWithIgnoreCase(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && EqualsIgnoreCase(Text.substr(0, Prefix.size()), Prefix);
}

inline bool ContainsIgnoreCase(std::string_view Text, std::string_view Part)
{
    if (Part.empty())
    {
        return true;
    }
    // Written as a sum because Text.size() - Part.size() would wrap round when Part is longer.
    // With sizes 3 and 5 the test 5 <= 3 fails at once and the result is false.
    for (std::size_t I = 0; I + Part.size() <= Text.size(); ++I)
    {
        if (EqualsIgnoreCase(Text.substr(I, Part.size()), Part))
        {
            return true;
        }
    }
    return false;
}
} // namespace KorvathText
