/*
 * Runs tables of text and numeric input through FParse and compares the optional results.
 * Malformed text has to give an empty optional, never a partial value. Range is handled
 * differently by type: integers clamp to the nearest limit, while a decimal too large for a double
 * is rejected. The last test applies the same clamping to doubles that are already parsed.
 */
#include "Engine/Core/Parse.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
} // namespace

TEST(Parse, NumberAcceptsDecimalTextOnly)
{
    struct FCase
    {
        const char* Text;
        std::optional<double> Expected;
    };
    // The whole text must be a number, so surrounding spaces, units and a second sign are refused.
    // Hexadecimal, infinity and NaN spellings are refused too, although the C library's strtod
    // accepts them.
    const FCase Cases[] = {
        {"12", 12.0},
        {"-0.5", -0.5},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-07", 1e-07},
        {"2.5E3", 2500.0},
        {"-0", -0.0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5.2", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"loud", std::nullopt},
        {"3m", std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<double> Parsed = FParse::Number(Case.Text);
        // This must be an ASSERT: if only one side held a value, the comparison below would
        // dereference an empty optional.
        ASSERT_EQ(Parsed.has_value(), Case.Expected.has_value()) << '"' << Case.Text << '"';
        if (Parsed)
        {
            EXPECT_EQ(*Parsed, *Case.Expected) << '"' << Case.Text << '"';
            // -0.0 equals 0.0, so the check above cannot see that "-0" lost its sign.
            EXPECT_EQ(std::signbit(*Parsed), std::signbit(*Case.Expected)) << '"' << Case.Text << '"';
        }
    }
}

TEST(Parse, IntegerTakesWholeNumbersAndSaturates)
{
    struct FCase
    {
        const char* Text;
        std::optional<std::int32_t> Expected;
    };
    // The form is checked apart from the range: "4.0" is refused though its value is whole, while
    // 2147483648, one past the maximum, clamps. The 20-digit row exceeds 64 bits as well, so going
    // through a wider integer would not be enough.
    const FCase Cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"007", 7},
        {"2147483647", Int32Max},
        {"2147483648", Int32Max},
        {"-2147483648", Int32Min},
        {"-99999999999999999999", Int32Min},
        {"4.5", std::nullopt},
        {"4.0", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FParse::Int32(Case.Text), Case.Expected) << '"' << Case.Text << '"';
    }
    EXPECT_EQ(FParse::Int64("9223372036854775808"), std::numeric_limits<std::int64_t>::max());
    // This is -(2^53 + 1), which a double cannot hold. Parsing through one would give a value
    // ending in 992.
    EXPECT_EQ(FParse::Int64("-9007199254740993"), -9007199254740993LL);
}

TEST(Parse, BoolWordsInAnyCase)
{
    struct FCase
    {
        const char* Text;
        std::optional<bool> Expected;
    };
    // Whole words must match, so "truth" fails, and the only numbers accepted are 1 and 0.
    const FCase Cases[] = {
        {"true", true},     {"TRUE", true},          {"Yes", true},        {"on", true}, {"1", true},
        {"false", false},   {"No", false},           {"OFF", false},       {"0", false}, {"2", std::nullopt},
        {"", std::nullopt}, {"truth", std::nullopt}, {"-1", std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FParse::Bool(Case.Text), Case.Expected) << '"' << Case.Text << '"';
    }
}

TEST(Parse, SaturatingConversionTruncatesTowardZero)
{
    struct FCase
    {
        double Value;
        std::optional<std::int32_t> Expected;
    };
    // Truncation comes before the range matters: 2147483647.9 becomes exactly the maximum and
    // -2147483648.9 exactly the minimum. Infinities clamp by sign, but NaN has no nearest limit
    // and gives no value.
    const FCase Cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {2147483647.9, Int32Max},
        {2147483648.0, Int32Max},
        {-2147483648.9, Int32Min},
        {1e12, Int32Max},
        {-1e12, Int32Min},
        {std::numeric_limits<double>::infinity(), Int32Max},
        {-std::numeric_limits<double>::infinity(), Int32Min},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FParse::SaturateToInt32(Case.Value), Case.Expected) << Case.Value;
    }
    // The 64-bit limits lie near 9.22e18 on either side, so both inputs are out of range.
    EXPECT_EQ(FParse::SaturateToInt64(1e19), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FParse::SaturateToInt64(-9.3e18), std::numeric_limits<std::int64_t>::min());
}
