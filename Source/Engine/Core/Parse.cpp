/*
 * Turns text into numbers and booleans, and doubles into integers, returning an empty optional for
 * refused input. The number and integer paths both strip a leading plus and check what follows the
 * sign before handing the text to std::from_chars, which must then consume all of it. An integer
 * beyond its type is clamped to the nearer limit, while a floating-point number out of range is
 * refused. No state is kept between calls.
 */
#include "Engine/Core/Parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace
{
// Removes one leading '+', which from_chars does not take; a second sign is then left to fail.
std::string_view DropPlus(std::string_view Text)
{
    if (!Text.empty() && Text.front() == '+')
    {
        Text.remove_prefix(1);
        if (!Text.empty() && (Text.front() == '+' || Text.front() == '-'))
        {
            // Without this, "+-5" would reach from_chars as "-5" and pass. Both callers refuse the
            // empty view.
            return {};
        }
    }
    return Text;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

char ToLowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

template <typename T> std::optional<T> ParseInteger(std::string_view Text)
{
    Text = DropPlus(Text);
    const bool bNegative = !Text.empty() && Text.front() == '-';
    const std::string_view Digits = bNegative ? Text.substr(1) : Text;
    if (Digits.empty())
    {
        return std::nullopt;
    }
    for (const char C : Digits)
    {
        if (!IsDigit(C))
        {
            return std::nullopt;
        }
    }
    T Value{};
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 10);
    if (Error == std::errc::result_out_of_range)
    {
        // Only digits got this far, so the sign alone tells which limit was passed: "-3000000000"
        // as int32 gives -2147483648.
        return bNegative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    if (Error != std::errc() || End != Text.data() + Text.size())
    {
        return std::nullopt;
    }
    return Value;
}

template <typename T> std::optional<T> Saturate(double Value)
{
    if (std::isnan(Value))
    {
        return std::nullopt;
    }
    // Truncating before the range checks keeps -2147483648.5 in range for int32, as it becomes
    // exactly the lower limit.
    const double Truncated = std::trunc(Value);
    // Both limits of a signed type are exact in a double as powers of two (the upper one as its successor).
    const double Lower = static_cast<double>(std::numeric_limits<T>::min());
    const double UpperExclusive = -Lower;
    if (Truncated < Lower)
    {
        return std::numeric_limits<T>::min();
    }
    // Casting a double outside the target range is undefined, so the bound itself must saturate:
    // for int32, 2147483647.9 has become 2147483647 and passes, while 2147483648.0 stops here, as
    // does positive infinity.
    if (Truncated >= UpperExclusive)
    {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(Truncated);
}
} // namespace

std::optional<double> FParse::Number(std::string_view Text)
{
    Text = DropPlus(Text);
    const std::string_view Body = (!Text.empty() && Text.front() == '-') ? Text.substr(1) : Text;
    // from_chars would also take "inf", "nan" and "infinity"; a number here starts with a digit or a point.
    if (Body.empty() || !(IsDigit(Body.front()) || Body.front() == '.'))
    {
        return std::nullopt;
    }
    double Value = 0.0;
    const auto [End, Error] =
        std::from_chars(Text.data(), Text.data() + Text.size(), Value, std::chars_format::general);
    // The end check refuses trailing text such as "12abc", where from_chars succeeds after reading
    // only "12".
    if (Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(Value))
    {
        return std::nullopt;
    }
    return Value;
}

std::optional<std::int32_t> FParse::Int32(std::string_view Text)
{
    return ParseInteger<std::int32_t>(Text);
}

std::optional<std::int64_t> FParse::Int64(std::string_view Text)
{
    return ParseInteger<std::int64_t>(Text);
}

std::optional<bool> FParse::Bool(std::string_view Text)
{
    static constexpr std::string_view TrueWords[] = {"true", "yes", "on", "1"};
    static constexpr std::string_view FalseWords[] = {"false", "no", "off", "0"};
    for (const std::string_view Word : TrueWords)
    {
        if (EqualsIgnoreCase(Text, Word))
        {
            return true;
        }
    }
    for (const std::string_view Word : FalseWords)
    {
        if (EqualsIgnoreCase(Text, Word))
        {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> FParse::SaturateToInt32(double Value)
{
    return Saturate<std::int32_t>(Value);
}

std::optional<std::int64_t> FParse::SaturateToInt64(double Value)
{
    return Saturate<std::int64_t>(Value);
}

bool FParse::EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    // Equal lengths also make the shared index below valid for both views.
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t Index = 0; Index < A.size(); ++Index)
    {
        if (ToLowerAscii(A[Index]) != ToLowerAscii(B[Index]))
        {
            return false;
        }
    }
    return true;
}
