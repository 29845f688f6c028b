/*
 * Fills printf-like directives from a list of typed values in one pass over the format. The
 * scanner recognises the directives itself and hands snprintf only its own fixed format, so a
 * value's type always fits. The localised variants translate first and fill second, so both
 * language texts must take their values in the same order.
 */
#include "Drovane/Shared/KorvathLocalizedFormat.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace
{
std::string FormatNumber(double Value, int Decimals)
{
    char Buffer[64];
    // snprintf returns the length the whole text needs, even when it was cut. 1e70 with 6 decimals
    // needs 78 characters, so it is printed again into a string of that size.
    const int Length = std::snprintf(Buffer, sizeof(Buffer), "%.*f", Decimals, Value);
    if (Length <= 0)
    {
        return std::string();
    }
    if (static_cast<std::size_t>(Length) < sizeof(Buffer))
    {
        return std::string(Buffer, static_cast<std::size_t>(Length));
    }
    std::string Text(static_cast<std::size_t>(Length) + 1, '\0');
    std::snprintf(Text.data(), Text.size(), "%.*f", Decimals, Value);
    Text.resize(static_cast<std::size_t>(Length));
    return Text;
}

std::string FormatInteger(double Value)
{
    // std::round takes halves away from zero, so 2.5 gives "3".
    return FormatNumber(std::isfinite(Value) ? std::round(Value) : Value, 0);
}

bool IsDigit(char Character)
{
    return Character >= '0' && Character <= '9';
}
} // namespace

std::string FormatWithValues(std::string_view Format, std::initializer_list<FKorvathFormatValue> Values)
{
    std::string Out;
    Out.reserve(Format.size() + 16);
    const FKorvathFormatValue* Next = Values.begin();
    // A value of the wrong kind is not skipped but waits for its directive: "%d %s" with the
    // values "a" and 5 gives "%d a".
    const auto HasNumber = [&] { return Next != Values.end() && !Next->bText; };
    for (std::size_t Index = 0; Index < Format.size(); ++Index)
    {
        const char Character = Format[Index];
        if (Character != '%' || Index + 1 >= Format.size())
        {
            Out += Character;
            continue;
        }
        const char Directive = Format[Index + 1];
        if (Directive == '%')
        {
            Out += '%';
            ++Index;
        }
        else if (Directive == 's' && Next != Values.end() && Next->bText)
        {
            Out += (Next++)->Text;
            ++Index;
        }
        else if (Directive == 'd' && HasNumber())
        {
            Out += FormatInteger((Next++)->Number);
            ++Index;
        }
        else if (Directive == 'f' && HasNumber())
        {
            Out += FormatNumber((Next++)->Number, 6);
            ++Index;
        }
        else if (Directive == '.' && Index + 3 < Format.size() && IsDigit(Format[Index + 2]) &&
                 Format[Index + 3] == 'f' && HasNumber())
        {
            Out += FormatNumber((Next++)->Number, Format[Index + 2] - '0');
            // Stops on the 'f'; the loop's own increment then moves past it.
            Index += 3;
        }
        else
        {
            // Copies just the '%' and uses up no value; the following characters are then copied
            // as plain text.
            Out += Character;
        }
    }
    return Out;
}

std::string FormatLocalized(std::string_view Format, std::initializer_list<FKorvathFormatValue> Values)
{
    return FormatWithValues(Localize(Format), Values);
}

std::string FormatLocalizedNumber(std::string_view Format, double Number)
{
    return FormatLocalized(Format, {Number});
}

std::string FormatLocalizedTextAndNumber(std::string_view Format, std::string_view Text, double Number)
{
    return FormatLocalized(Format, {Text, Number});
}
