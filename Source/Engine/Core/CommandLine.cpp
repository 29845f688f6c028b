/*
 * Turns the program's arguments or one command line text into a list of switches and answers
 * lookups by name. Both Set overloads build a complete FParsedCommandLine off to the side and
 * publish it through Install; queries take a snapshot with Current and scan it in order.
 * MakeSwitch splits the tokens of either input form, so both follow the same naming rules. The
 * typed lookups fetch the string value first and leave its conversion to FParse.
 */
#include "Engine/Core/CommandLine.h"

#include "Engine/Core/Parse.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace
{
struct FSwitch
{
    std::string Token; // as given, quotes removed
    std::string Name;  // without the leading '-' and without "=value"
    bool bHasValue = false;
    std::string Value;
};

struct FParsedCommandLine
{
    std::string Text;
    std::vector<FSwitch> Switches;
};

// Readers copy the shared pointer under a shared lock, so a concurrent Set never changes what a query looks at.
std::shared_mutex StateMutex;
// Starts as an empty command line, so it is never null and queries before the first Set simply
// find nothing. The object is const: a change replaces the pointer, never the contents.
std::shared_ptr<const FParsedCommandLine> State = std::make_shared<const FParsedCommandLine>();

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// "-Map=a=b" gives Name "Map" and Value "a=b"; "-Map" gives a flag with an empty Value. Only one
// dash is dropped, so "--Map" is named "-Map".
FSwitch MakeSwitch(std::string Token)
{
    FSwitch Result;
    std::string_view Body = Token;
    if (!Body.empty() && Body.front() == '-')
    {
        Body.remove_prefix(1);
    }
    const std::size_t Equals = Body.find('=');
    if (Equals == std::string_view::npos)
    {
        Result.Name = std::string(Body);
    }
    else
    {
        Result.Name = std::string(Body.substr(0, Equals));
        Result.bHasValue = true;
        Result.Value = std::string(Body.substr(Equals + 1));
    }
    // Moved last, because Body is a view into Token and the name and value are copied out of it
    // above.
    Result.Token = std::move(Token);
    return Result;
}

// A reader that still holds the previous pointer keeps that command line alive until it is done.
void Install(std::shared_ptr<const FParsedCommandLine> Parsed)
{
    std::unique_lock Lock(StateMutex);
    State = std::move(Parsed);
}

// Returns a counted copy. Callers that iterate keep it in a local, since their references into
// Switches are valid only while it lives.
std::shared_ptr<const FParsedCommandLine> Current()
{
    std::shared_lock Lock(StateMutex);
    return State;
}

// Reduces a query such as "-Map=" to "Map", the form MakeSwitch stores. The result is a view into
// the caller's characters. "=", "-" and "-=" all end up empty, which the lookups treat as not
// found.
std::string_view WithoutTrailingEquals(std::string_view Name)
{
    if (!Name.empty() && Name.back() == '=')
    {
        Name.remove_suffix(1);
    }
    if (!Name.empty() && Name.front() == '-')
    {
        Name.remove_prefix(1);
    }
    return Name;
}
} // namespace

void FCommandLine::Set(int Argc, const char* const* Argv)
{
    auto Parsed = std::make_shared<FParsedCommandLine>();
    for (int Index = 1; Index < Argc; ++Index)
    {
        // Empty arguments are left out of both Text and Switches, just as the text overload drops
        // empty tokens.
        if (Argv[Index] == nullptr || Argv[Index][0] == '\0')
        {
            continue;
        }
        std::string Token(Argv[Index]);
        if (!Parsed->Text.empty())
        {
            Parsed->Text += ' ';
        }
        bool bNeedsQuotes = false;
        for (const char C : Token)
        {
            bNeedsQuotes = bNeedsQuotes || IsBlank(C);
        }
        // The quotes go around the whole argument: Map=a b is written as "Map=a b", which the text
        // overload reads back as one token.
        Parsed->Text += bNeedsQuotes ? '"' + Token + '"' : Token;
        Parsed->Switches.push_back(MakeSwitch(std::move(Token)));
    }
    Install(std::move(Parsed));
}

void FCommandLine::Set(std::string_view Text)
{
    auto Parsed = std::make_shared<FParsedCommandLine>();
    Parsed->Text = std::string(Text);
    std::string Token;
    bool bInToken = false;
    bool bQuoted = false;
    // A quote only toggles bQuoted and is not copied, so it may open in the middle of a token:
    // -Map="a b" -Fast yields the tokens -Map=a b and -Fast.
    for (const char C : Text)
    {
        if (C == '"')
        {
            bQuoted = !bQuoted;
            bInToken = true; // "" is an empty token, dropped below like any other
        }
        else if (IsBlank(C) && !bQuoted)
        {
            if (bInToken && !Token.empty())
            {
                Parsed->Switches.push_back(MakeSwitch(std::move(Token)));
            }
            // Also gives the moved-from string a known empty state before the next token is
            // collected.
            Token.clear();
            bInToken = false;
        }
        else
        {
            Token += C;
            bInToken = true;
        }
    }
    // The last token usually has no blank after it to end it, and an unterminated quote also
    // finishes here.
    if (bInToken && !Token.empty())
    {
        Parsed->Switches.push_back(MakeSwitch(std::move(Token)));
    }
    Install(std::move(Parsed));
}

std::string FCommandLine::Get()
{
    return Current()->Text;
}

std::vector<std::string> FCommandLine::GetTokens()
{
    const auto Parsed = Current();
    std::vector<std::string> Tokens;
    Tokens.reserve(Parsed->Switches.size());
    for (const FSwitch& Switch : Parsed->Switches)
    {
        Tokens.push_back(Switch.Token);
    }
    return Tokens;
}

bool FCommandLine::HasFlag(std::string_view Name)
{
    const std::string_view Wanted = WithoutTrailingEquals(Name);
    if (Wanted.empty())
    {
        return false;
    }
    const auto Parsed = Current();
    for (const FSwitch& Switch : Parsed->Switches)
    {
        // Value switches are passed over, so "Fast=1" does not count as the flag "Fast".
        if (!Switch.bHasValue && FParse::EqualsIgnoreCase(Switch.Name, Wanted))
        {
            return true;
        }
    }
    return false;
}

std::optional<std::string> FCommandLine::Value(std::string_view Name)
{
    const std::string_view Wanted = WithoutTrailingEquals(Name);
    if (Wanted.empty())
    {
        return std::nullopt;
    }
    const auto Parsed = Current();
    for (const FSwitch& Switch : Parsed->Switches)
    {
        if (Switch.bHasValue && FParse::EqualsIgnoreCase(Switch.Name, Wanted))
        {
            return Switch.Value;
        }
    }
    return std::nullopt;
}

template <> std::optional<double> FCommandLine::Value<double>(std::string_view Name)
{
    // T cannot be deduced from the argument, so this plain call picks the string overload rather
    // than a template.
    const std::optional<std::string> Text = Value(Name);
    return Text ? FParse::Number(*Text) : std::nullopt;
}

template <> std::optional<float> FCommandLine::Value<float>(std::string_view Name)
{
    const std::optional<double> Number = Value<double>(Name);
    // Checked before the cast, because converting a double beyond the float range is undefined.
    if (!Number || std::fabs(*Number) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        return std::nullopt;
    }
    return static_cast<float>(*Number);
}

template <> std::optional<std::int32_t> FCommandLine::Value<std::int32_t>(std::string_view Name)
{
    const std::optional<std::string> Text = Value(Name);
    return Text ? FParse::Int32(*Text) : std::nullopt;
}

template <> std::optional<std::int64_t> FCommandLine::Value<std::int64_t>(std::string_view Name)
{
    const std::optional<std::string> Text = Value(Name);
    return Text ? FParse::Int64(*Text) : std::nullopt;
}

template <> std::optional<bool> FCommandLine::Value<bool>(std::string_view Name)
{
    const std::optional<std::string> Text = Value(Name);
    return Text ? FParse::Bool(*Text) : std::nullopt;
}
