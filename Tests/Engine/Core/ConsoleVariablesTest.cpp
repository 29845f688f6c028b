/*
 * Drives console variables from text and typed setters and checks what reads give back. The first
 * test builds bare variables and shows how each type parses, converts or refuses text. The other
 * two go through a registry, which creates variables by name, hands out pointers to them and finds
 * them again whatever the letter case. Change callbacks hang on a variable, run while a set or
 * reset is under way, and are taken off with the handle given at registration.
 */
#include "Engine/Core/ConsoleVariables.h"

#include <gtest/gtest.h>
#include <limits>

TEST(ConsoleVariables, SetFromTextFollowsTheType)
{
    struct FCase
    {
        EConsoleVariableType Type;
        const char* Default;
        const char* Text;
        bool bAccepted;
        std::int32_t Int; // the reads after the set
        float Float;
        const char* String;
    };
    constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
    // A refused text must leave the default readable, so those rows expect the Default column
    // again. An Int drops the fraction towards zero (-2.9 gives -2) and clamps what does not fit
    // (-1e12 gives the 32-bit minimum). A Float refuses 1e39 because the largest float is about
    // 3.4e38. A Bool takes numbers too, with 2 read as true and shown as "true".
    const FCase Cases[] = {
        {EConsoleVariableType::Int, "4", "2", true, 2, 2.0f, "2"},
        {EConsoleVariableType::Int, "4", "2.9", true, 2, 2.0f, "2"},
        {EConsoleVariableType::Int, "4", "-2.9", true, -2, -2.0f, "-2"},
        {EConsoleVariableType::Int, "4", "-1e12", true, Int32Min, -2147483648.0f, "-2147483648"},
        {EConsoleVariableType::Int, "4", "abc", false, 4, 4.0f, "4"},
        {EConsoleVariableType::Int, "4", "", false, 4, 4.0f, "4"},
        {EConsoleVariableType::Float, "1", "0.5", true, 0, 0.5f, "0.5"},
        {EConsoleVariableType::Float, "1", "66.7", true, 66, 66.7f, "66.7"},
        {EConsoleVariableType::Float, "1", "-3", true, -3, -3.0f, "-3"},
        {EConsoleVariableType::Float, "1", "1e39", false, 1, 1.0f, "1"},
        {EConsoleVariableType::Float, "1", "nan", false, 1, 1.0f, "1"},
        {EConsoleVariableType::Bool, "false", "true", true, 1, 1.0f, "true"},
        {EConsoleVariableType::Bool, "true", "0", true, 0, 0.0f, "false"},
        {EConsoleVariableType::Bool, "false", "2", true, 1, 1.0f, "true"},
        {EConsoleVariableType::Bool, "false", "maybe", false, 0, 0.0f, "false"},
        {EConsoleVariableType::String, "", "12", true, 12, 12.0f, "12"},
        {EConsoleVariableType::String, "", "2.5", true, 2, 2.5f, "2.5"},
        {EConsoleVariableType::String, "x", "TSR", true, 0, 0.0f, "TSR"},
    };
    for (const FCase& Case : Cases)
    {
        // A new variable for every row keeps an earlier set from hiding a refused one.
        FConsoleVariable Variable("r.Test", Case.Type, Case.Default, "");
        const std::string Label = std::string(Case.Default) + " <- \"" + Case.Text + '"';
        EXPECT_EQ(Variable.Set(Case.Text), Case.bAccepted) << Label;
        EXPECT_EQ(Variable.GetInt(), Case.Int) << Label;
        EXPECT_EQ(Variable.GetFloat(), Case.Float) << Label;
        EXPECT_EQ(Variable.GetString(), Case.String) << Label;
    }
}

TEST(ConsoleVariables, RegistryFindsNamesIgnoringCase)
{
    FConsoleVariables Registry;
    FConsoleVariable* Method = Registry.RegisterInt("r.AntiAliasingMethod", 4, "anti-aliasing method");
    ASSERT_NE(Method, nullptr);
    EXPECT_EQ(Registry.Find("R.ANTIALIASINGMETHOD"), Method);
    EXPECT_EQ(Registry.Find("r.AntiAliasing"), nullptr);
    EXPECT_EQ(Registry.Find("r.AntiAliasingMethodX"), nullptr);

    ASSERT_TRUE(Method->Set("2"));
    // Registering again with the same type hands back the variable and keeps its value; another type is refused.
    EXPECT_EQ(Registry.RegisterInt("r.antialiasingmethod", 7), Method);
    // The value 2 was set before the second registration, whose default of 7 must not overwrite
    // it.
    EXPECT_EQ(Method->GetInt(), 2);
    EXPECT_EQ(Registry.RegisterFloat("r.AntiAliasingMethod", 1.0f), nullptr);
    EXPECT_EQ(Registry.RegisterBool("", true), nullptr);

    ASSERT_NE(Registry.RegisterFloat("r.ScreenPercentage", 100.0f), nullptr);
    ASSERT_NE(Registry.RegisterBool("r.VolumetricFog", true), nullptr);
    std::vector<std::string> Names;
    for (const FConsoleVariable* Variable : Registry.GetAll())
    {
        Names.push_back(Variable->GetName());
    }
    // The comparison depends on order as well as content. The first name keeps the spelling of its
    // first registration, although it was registered again in lower case.
    EXPECT_EQ(Names, (std::vector<std::string>{"r.AntiAliasingMethod", "r.ScreenPercentage", "r.VolumetricFog"}));

    Method->ResetToDefault();
    EXPECT_EQ(Method->GetInt(), 4);
    EXPECT_EQ(Method->GetDefaultText(), "4");
    EXPECT_EQ(Registry.Find("r.VolumetricFog")->GetString(), "true");
}

TEST(ConsoleVariables, CallbacksRunOncePerChange)
{
    FConsoleVariables Registry;
    FConsoleVariable* Grid = Registry.RegisterInt("r.VolumetricFog.GridPixelSize", 16);
    FConsoleVariable* Mirror = Registry.RegisterInt("r.Mirror", 0);
    ASSERT_NE(Grid, nullptr);
    ASSERT_NE(Mirror, nullptr);
    std::vector<std::int32_t> Seen;
    // A callback may read its variable and set another one without deadlocking.
    const std::uint64_t Handle = Grid->AddOnChanged(
        [&](FConsoleVariable& Changed)
        {
            // Reads the variable from inside its own callback, so the new value must already be
            // stored when callbacks run.
            Seen.push_back(Changed.GetInt());
            Mirror->SetInt(Changed.GetInt());
        });

    ASSERT_TRUE(Grid->Set("6"));
    ASSERT_TRUE(Grid->Set("6"));     // unchanged: no call
    ASSERT_FALSE(Grid->Set("fine")); // refused: no call
    // Setting through another type counts as a change as well: 6 becomes 4 here, and the reset
    // then takes 4 back to 16, which gives the last two entries in Seen.
    Grid->SetFloat(4.0f);
    Grid->ResetToDefault();
    EXPECT_EQ(Seen, (std::vector<std::int32_t>{6, 4, 16}));
    EXPECT_EQ(Mirror->GetInt(), 16);

    Grid->RemoveOnChanged(Handle);
    ASSERT_TRUE(Grid->Set("8"));
    // The set to 8 succeeds, but with the handle removed the count stays at three.
    EXPECT_EQ(Seen.size(), 3u);
}
