/*
 * Checks the text forms, parsing, creation, ordering and hashing of a four-word identifier.
 * Formatting and parsing are tested as inverses on one known value, and malformed texts must give
 * an empty optional. New values are checked for validity and for repeats in a hash set, which uses
 * the type's hash and equality together.
 */
#include "Engine/Core/Guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(Guid, TextFormsOfAKnownValue)
{
    // The hyphens do not follow the word borders: 4567EF01 is split in two, and the last group
    // joins CDEF with the fourth word. That word's leading zeros show that padding is kept.
    const FGuid Guid(0x0123ABCDu, 0x4567EF01u, 0x89ABCDEFu, 0x00000FEDu);
    struct FCase
    {
        EGuidFormats Format;
        const char* Expected;
    };
    const FCase Cases[] = {
        {EGuidFormats::Digits, "0123ABCD4567EF0189ABCDEF00000FED"},
        {EGuidFormats::DigitsLower, "0123abcd4567ef0189abcdef00000fed"},
        {EGuidFormats::DigitsWithHyphens, "0123ABCD-4567-EF01-89AB-CDEF00000FED"},
        {EGuidFormats::DigitsWithHyphensInBraces, "{0123ABCD-4567-EF01-89AB-CDEF00000FED}"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Guid.ToString(Case.Format), Case.Expected);
        const std::optional<FGuid> Parsed = FGuid::Parse(Case.Expected);
        ASSERT_TRUE(Parsed.has_value()) << Case.Expected;
        EXPECT_EQ(*Parsed, Guid) << Case.Expected;
    }
    EXPECT_EQ(Guid.ToString(), Guid.ToString(EGuidFormats::Digits));
    EXPECT_EQ(FGuid().ToString(), "00000000000000000000000000000000");
}

TEST(Guid, ParseRejectsMalformedText)
{
    // The rows include 31 and 33 digits, a letter past F, a hyphen one place late, a wrong closing
    // bracket and braces around digits without hyphens.
    const char* Cases[] = {
        "",
        "0123ABCD4567EF0189ABCDEF00000FE",
        "0123ABCD4567EF0189ABCDEF00000FEDD",
        "0123ABCD4567EF0189ABCDEF00000FEG",
        "0123ABCD-4567-EF01-89ABC-DEF00000FED",
        "{0123ABCD-4567-EF01-89AB-CDEF00000FED)",
        "0123ABCD+4567-EF01-89AB-CDEF00000FED",
        "{0123ABCD4567EF0189ABCDEF00000FED}",
    };
    for (const char* Text : Cases)
    {
        EXPECT_FALSE(FGuid::Parse(Text).has_value()) << '"' << Text << '"';
    }
}

TEST(Guid, NewGuidsAreValidAndDistinct)
{
    std::unordered_set<FGuid> Seen;
    std::unordered_set<std::string> Tags;
    for (int Index = 0; Index < 1000; ++Index)
    {
        const FGuid Guid = FGuid::NewGuid();
        ASSERT_TRUE(Guid.IsValid());
        EXPECT_TRUE(Seen.insert(Guid).second);
        Tags.insert(Guid.ToString().substr(0, 8));
    }
    // Leaves room for a few chance repeats, as eight hex digits hold only 32 bits.
    EXPECT_GT(Tags.size(), 990u) << "the first eight digits alone tell recordings apart";
    FGuid Guid = FGuid::NewGuid();
    Guid.Invalidate();
    EXPECT_FALSE(Guid.IsValid());
}

TEST(Guid, OrderingAndHashUseAllWords)
{
    const FGuid Low(1, 2, 3, 4);
    EXPECT_LT(Low, FGuid(1, 2, 3, 5));
    EXPECT_LT(Low, FGuid(2, 0, 0, 0));
    // The third word decides, 4 against 3, although the last word is smaller.
    EXPECT_FALSE(FGuid(1, 2, 4, 0) < Low);
    EXPECT_NE(GetTypeHash(Low), GetTypeHash(FGuid(1, 2, 3, 5)));
    // The same words in reverse order would collide if the hash merely added or xored them.
    EXPECT_NE(GetTypeHash(Low), GetTypeHash(FGuid(4, 3, 2, 1)));
    EXPECT_EQ(GetTypeHash(Low), GetTypeHash(FGuid(1, 2, 3, 4)));
}
