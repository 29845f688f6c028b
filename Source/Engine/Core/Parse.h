// Strict text-to-number and text-to-bool conversion shared by the command line, console variables and JSON, so
// that every place that reads a number from text accepts exactly the same spellings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The accepted forms, independent of the C library's locale ('.' is always the decimal point):
// - number: optional '+' or '-', decimal digits with an optional fraction and exponent ("12", "-0.5", "1e-07",
//   ".5", "5."); no surrounding blanks, no hexadecimal, no "inf"/"nan"; a value outside the double range (too
//   large, or so small that it would round to zero) is refused.
// - integer: optional '+' or '-' and decimal digits only; a value beyond the target type saturates at its limit.
// - bool: "true"/"false", "yes"/"no", "on"/"off", "1"/"0", letters in any case.
struct FParse
{
    static std::optional<double> Number(std::string_view Text);
    static std::optional<std::int32_t> Int32(std::string_view Text);
    static std::optional<std::int64_t> Int64(std::string_view Text);
    static std::optional<bool> Bool(std::string_view Text);

    // Converts a finite double to int32 by truncation toward zero, saturating outside the int32 range; NaN gives
    // nullopt so that the caller keeps its default.
    static std::optional<std::int32_t> SaturateToInt32(double Value);
    static std::optional<std::int64_t> SaturateToInt64(double Value);

    // ASCII case-insensitive equality (switch and variable names are ASCII).
    static bool EqualsIgnoreCase(std::string_view A, std::string_view B);
};
