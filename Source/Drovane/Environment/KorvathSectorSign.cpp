#include "Drovane/Environment/KorvathSectorSign.h"

std::int32_t ParseSectorSignSection(std::string_view SourceText, std::int32_t SectionCount)
{
    std::size_t Digits = 0;
    while (Digits < SourceText.size() && SourceText[Digits] >= '0' && SourceText[Digits] <= '9')
    {
        ++Digits;
    }
    if (Digits == 0 || SourceText.substr(Digits, 3) != " / ")
    {
        return -1;
    }
    // Any number beyond the section count is refused, so reading stops before it could overflow.
    std::int64_t Number = 0;
    for (std::size_t I = 0; I < Digits; ++I)
    {
        Number = Number * 10 + (SourceText[I] - '0');
        if (Number > SectionCount)
        {
            return -1;
        }
    }
    return Number < 1 ? -1 : static_cast<std::int32_t>(Number - 1);
}
